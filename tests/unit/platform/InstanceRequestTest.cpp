#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/InstanceFrames.h"
#include "platform/x11/LocalInstance.h"
#include "support/TestSupport.h"

namespace {

using platform::InstanceAnswer;
using platform::InstanceRequest;
using platform::frames::AnswerReader;
using platform::frames::RequestReader;
using Result = platform::IInstance::RequestResult;

const QString kName = "Hoardwell_Single_Instance";

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QTest::qWait(10);
    }
    return done();
}

TEST(InstanceFrames, RequestsAreReadWhateverTheirPieces) {
    const InstanceRequest sent{"{\"argv\":[\"add\"]}", QByteArray("text\n\0with a zero", 17)};
    const QByteArray frame = platform::frames::EncodeRequest(sent);
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(7), frame.size()}) {
        SCOPED_TRACE(piece);
        RequestReader reader;
        for (qsizetype at = 0; at < frame.size(); at += piece) {
            ASSERT_EQ(reader.Current(), RequestReader::State::NeedMore);
            reader.Feed(QByteArrayView(frame).sliced(at, std::min(piece, frame.size() - at)));
        }
        ASSERT_EQ(reader.Current(), RequestReader::State::Request);
        EXPECT_EQ(reader.Request().head, sent.head);
        EXPECT_EQ(reader.Request().body, sent.body);
    }
}

TEST(InstanceFrames, MalformedRequestsAreNamedNotTaken) {
    struct Case {
        QByteArray bytes;
        RequestReader::State state;
        const char* problem;
    };
    const Case cases[] = {
        {"Hoardwell_Activate_Message\n", RequestReader::State::OneWay, ""},
        {"HW", RequestReader::State::NeedMore, ""},
        {"HWQ1 5 0\nab", RequestReader::State::NeedMore, ""},
        {"HWQ1 2 0\n{}", RequestReader::State::Request, ""},
        {"HWQ1 2 0\n{}x", RequestReader::State::Malformed, "more bytes"},
        {"HWQ1 0 0\n", RequestReader::State::Malformed, "empty"},
        {"HWQ1 2\n", RequestReader::State::Malformed, "HWQ1 <head> <body>"},
        {"HWQ1 2 0 0\n", RequestReader::State::Malformed, "HWQ1 <head> <body>"},
        {"HWQ1 -2 0\n", RequestReader::State::Malformed, "HWQ1 <head> <body>"},
        {"HWQ1 +2 0\n", RequestReader::State::Malformed, "HWQ1 <head> <body>"},
        {"HWQ1 2 0x10\n", RequestReader::State::Malformed, "HWQ1 <head> <body>"},
        {"HWQ1 65537 0\n", RequestReader::State::Malformed, "longer than 65536"},
        {"HWQ1 2 33554433\n", RequestReader::State::Malformed, "32 MB"},
        {"HWQ1 2 99999999999999999999\n", RequestReader::State::Malformed, "32 MB"},
        {"HWQ1 " + QByteArray(100, '1'), RequestReader::State::Malformed, "longer than 64"},
        {QByteArray(300, 'A'), RequestReader::State::Malformed, "longer than 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.left(40).toStdString());
        RequestReader reader;
        EXPECT_EQ(reader.Feed(c.bytes), c.state);
        EXPECT_TRUE(reader.Problem().contains(QString::fromUtf8(c.problem)))
            << reader.Problem().toStdString();
    }
    // The largest text a command may carry is taken.
    RequestReader reader;
    const InstanceRequest big{"{}", QByteArray(platform::frames::kMaxBodyBytes, 'x')};
    EXPECT_EQ(reader.Feed(platform::frames::EncodeRequest(big)), RequestReader::State::Request);
}

TEST(InstanceFrames, AnswersRoundTripAndBadOnesAreRefused) {
    const InstanceAnswer sent{1, "out\n", "hoardwell: no\n"};
    AnswerReader reader;
    for (const char c : platform::frames::EncodeAnswer(sent)) {
        reader.Feed(QByteArrayView(&c, 1));
    }
    ASSERT_EQ(reader.Current(), AnswerReader::State::Answer);
    EXPECT_EQ(reader.Answer().exitCode, 1);
    EXPECT_EQ(reader.Answer().out, sent.out);
    EXPECT_EQ(reader.Answer().err, sent.err);
    for (const QByteArray& bad :
         {QByteArray("HWA1 3 0 0\n"), QByteArray("HWA1 0 1\n"), QByteArray("HWQ1 0 0 0\n"),
          QByteArray("HWA1 0 0 0\nx"), QByteArray("HWA1 0 99999999999 0\n")}) {
        SCOPED_TRACE(bad.toStdString());
        AnswerReader r;
        EXPECT_EQ(r.Feed(bad), AnswerReader::State::Malformed);
    }
}

// A command sent from another thread, as from another process: the client waits without an
// event loop, the running copy answers from its own.
class InstanceRequestTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.Acquire(kName)); }

    // Sends `request` on a thread and lets events run until it is answered.
    Result Send(const InstanceRequest& request, InstanceAnswer& answer, int answerMs = 5000) {
        std::atomic<bool> done = false;
        Result result = Result::NoAnswer;
        std::thread client([&] {
            platform::LocalInstance instance(dir.Path());
            result = instance.Request(kName, request, answerMs, answer, problem);
            done = true;
        });
        WaitFor([&] { return done.load(); }, answerMs + 15000);
        client.join();
        return result;
    }

    testsupport::TempDir dir;
    platform::LocalInstance server{dir.Path()};
    QString problem;
};

TEST_F(InstanceRequestTest, OneRequestOneAnswer) {
    QList<InstanceRequest> seen;
    server.SetRequestHandler([&](const InstanceRequest& r, platform::IInstance::Reply reply) {
        seen << r;
        reply({r.body.size() > 10 ? 1 : 0, r.body.right(3), r.head});
    });
    InstanceAnswer answer;
    ASSERT_EQ(Send({"head", "short"}, answer), Result::Answered) << problem.toStdString();
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_EQ(answer.out, "ort");
    EXPECT_EQ(answer.err, "head");
    // A text of megabytes arrives whole.
    QByteArray big(5 * 1024 * 1024, 'a');
    big[3 * 1024 * 1024] = 'b';
    ASSERT_EQ(Send({"h", big}, answer), Result::Answered) << problem.toStdString();
    EXPECT_EQ(answer.exitCode, 1);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].body, big);
    EXPECT_EQ(server.OpenConnections(), 0);
}

TEST_F(InstanceRequestTest, AnswersMayComeLaterAndRequestsWaitForTheHandler) {
    InstanceAnswer answer;
    std::atomic<bool> done = false;
    Result result = Result::NoAnswer;
    std::thread client([&] {
        platform::LocalInstance instance(dir.Path());
        result = instance.Request(kName, {"early", {}}, 10000, answer, problem);
        done = true;
    });
    // Nobody handles requests yet: the request waits.
    QTest::qWait(300);
    EXPECT_FALSE(done.load());
    platform::IInstance::Reply later;
    server.SetRequestHandler(
        [&](const InstanceRequest&, platform::IInstance::Reply reply) { later = reply; });
    ASSERT_TRUE(WaitFor([&] { return bool(later); }));
    QTest::qWait(100);
    EXPECT_FALSE(done.load());
    later({0, "late", {}});
    later({1, "twice", {}});  // a second reply goes nowhere
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    client.join();
    EXPECT_EQ(result, Result::Answered);
    EXPECT_EQ(answer.out, "late");
}

TEST_F(InstanceRequestTest, MalformedRequestsGetAUsageAnswerFromTheSocket) {
    bool called = false;
    server.SetRequestHandler([&](const InstanceRequest&, platform::IInstance::Reply reply) {
        called = true;
        reply({});
    });
    // Sent raw: the client's own encoder never makes these.
    std::atomic<bool> done = false;
    QByteArray received;
    std::thread peer([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(dir.File(kName + ".sock"));
        std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            const QByteArray bad = "HWQ1 2 40000000\n{}";
            ::send(fd, bad.constData(), size_t(bad.size()), MSG_NOSIGNAL);
            char buffer[1024];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                received.append(buffer, n);
            }
        }
        ::close(fd);
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    peer.join();
    EXPECT_TRUE(received.startsWith("HWA1 2 0 ")) << received.toStdString();
    EXPECT_TRUE(received.contains("32 MB")) << received.toStdString();
    EXPECT_FALSE(called);
}

TEST_F(InstanceRequestTest, AStalledPeerHoldsNothingUp) {
    server.SetRequestHandler([&](const InstanceRequest& r, platform::IInstance::Reply reply) {
        reply({0, r.head, {}});
    });
    // Announces a request and sends only part of it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(dir.File(kName + ".sock"));
    std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const QByteArray part = "HWQ1 50 0\n{\"ar";
    ASSERT_EQ(::send(fd, part.constData(), size_t(part.size()), MSG_NOSIGNAL), part.size());
    ASSERT_TRUE(WaitFor([&] { return server.OpenConnections() == 1; }));
    // Others are answered meanwhile ...
    InstanceAnswer answer;
    ASSERT_EQ(Send({"other", {}}, answer), Result::Answered);
    EXPECT_EQ(answer.out, "other");
    // ... and the stalled one is let go.
    EXPECT_TRUE(WaitFor([&] { return server.OpenConnections() == 0; },
                        platform::LocalInstance::kIdleMs + 3000));
    ::close(fd);
}

TEST_F(InstanceRequestTest, TheClientTellsNotRunningFromNoAnswer) {
    InstanceAnswer answer;
    // No handler ever answers: the client gives up in its time.
    server.SetRequestHandler([](const InstanceRequest&, platform::IInstance::Reply) {});
    EXPECT_EQ(Send({"x", {}}, answer, 300), Result::NoAnswer);
    EXPECT_TRUE(problem.contains("in time")) << problem.toStdString();

    server.Release();
    EXPECT_EQ(Send({"x", {}}, answer), Result::NotRunning);

    // A copy that holds the name but does not listen is running, not answering.
    QLockFile lock(dir.File(kName + ".lock"));
    ASSERT_TRUE(lock.tryLock(0));
    std::atomic<bool> done = false;
    Result result = Result::Answered;
    std::thread other([&] {  // another process, as far as the lock can tell
        platform::LocalInstance instance(dir.Path());
        result = instance.Request(kName, {"x", {}}, 1000, answer, problem);
        done = true;
    });
    other.join();
    EXPECT_TRUE(done.load());
    // The same process holds the lock: QLockFile sees its own pid alive and answers held.
    EXPECT_EQ(result, Result::NoAnswer);
}

}  // namespace
