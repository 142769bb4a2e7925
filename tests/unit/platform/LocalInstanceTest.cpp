#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/x11/LocalInstance.h"
#include "support/TestSupport.h"

namespace {

const QString kName = "Hoardwell_Single_Instance";
const QByteArray kActivate = "Hoardwell_Activate_Message";

// Waits, letting events run, until `done` holds or a generous time has passed.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QTest::qWait(10);
    }
    return done();
}

// A peer on the socket. Its descriptor is made at once, so that it can still connect after
// the process has run out of them.
class RawPeer {
  public:
    RawPeer() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~RawPeer() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool Connect(const QString& path) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    bool Send(const QByteArray& data) {
        return ::send(fd_, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == data.size();
    }
    // The other end has closed the connection.
    bool Closed() const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) {
            return false;
        }
        char c;
        const ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

  private:
    int fd_;
};

// Uses up every free file descriptor of the process while it exists.
class NoDescriptorsLeft {
  public:
    NoDescriptorsLeft() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 1024);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            fds_.push_back(fd);
        }
        exhausted_ = errno == EMFILE;
    }
    ~NoDescriptorsLeft() {
        for (int fd : fds_) {
            ::close(fd);
        }
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    bool Exhausted() const { return exhausted_; }

  private:
    rlimit saved_{};
    std::vector<int> fds_;
    bool exhausted_ = false;
};

TEST(LocalInstance, SecondCopyIsRefusedAndItsMessageReachesTheFirst) {
    testsupport::TempDir dir;
    platform::LocalInstance first(dir.Path());
    ASSERT_TRUE(first.Acquire(kName));
    QStringList received;
    first.SetMessageHandler([&](const QString& m) { received << m; });

    platform::LocalInstance second(dir.Path());
    EXPECT_FALSE(second.Acquire(kName));
    second.Broadcast(kName, "Hoardwell_Activate_Message");
    ASSERT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{"Hoardwell_Activate_Message"});

    // the socket is reachable by its owner only
    EXPECT_EQ(testsupport::UnixMode(dir.File(kName + ".sock")) & 077, 0);

    first.Release();
    platform::LocalInstance third(dir.Path());
    EXPECT_TRUE(third.Acquire(kName));
}

TEST(LocalInstance, OversizedOrUnterminatedInputNeverReachesTheHandler) {
    testsupport::TempDir dir;
    platform::LocalInstance first(dir.Path());
    ASSERT_TRUE(first.Acquire(kName));
    QStringList received;
    first.SetMessageHandler([&](const QString& m) { received << m; });

    {
        QLocalSocket s;
        s.connectToServer(dir.File(kName + ".sock"));
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(QByteArray(4096, 'A') + "\n");
        s.waitForBytesWritten(2000);
        QTest::qWait(200);
    }
    {
        QLocalSocket s;
        s.connectToServer(dir.File(kName + ".sock"));
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write("Hoardwell_Activate_Message");  // no end of line: never complete
        s.waitForBytesWritten(2000);
        s.disconnectFromServer();
        QTest::qWait(200);
    }
    EXPECT_TRUE(received.isEmpty());
    // the server still works afterwards
    platform::LocalInstance second(dir.Path());
    EXPECT_TRUE(second.Broadcast(kName, "Hoardwell_Activate_Message"));
    EXPECT_TRUE(WaitFor([&] { return received.size() == 1; }));
}

TEST(LocalInstance, StaleSocketOfACrashedCopyDoesNotBlockStartUp) {
    testsupport::TempDir dir;
    QFile stale(dir.File(kName + ".sock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    platform::LocalInstance first(dir.Path());
    EXPECT_TRUE(first.Acquire(kName));
    QStringList received;
    first.SetMessageHandler([&](const QString& m) { received << m; });
    platform::LocalInstance second(dir.Path());
    second.Broadcast(kName, "Hoardwell_Activate_Message");
    EXPECT_TRUE(WaitFor([&] { return received.size() == 1; }));
}

TEST(LocalInstance, KeepsListeningWhenTheProcessRunsOutOfDescriptors) {
    testsupport::TempDir dir;
    platform::LocalInstance first(dir.Path());
    ASSERT_TRUE(first.Acquire(kName));
    QStringList received;
    first.SetMessageHandler([&](const QString& m) { received << m; });
    const QString socket = dir.File(kName + ".sock");

    RawPeer a, quiet, b;
    {
        NoDescriptorsLeft full;
        ASSERT_TRUE(full.Exhausted());
        ASSERT_TRUE(a.Connect(socket));
        ASSERT_TRUE(a.Send(kActivate + "\n"));
        EXPECT_TRUE(WaitFor([&] { return received.size() == 1; }));
        // one connection holds the only descriptor there is; the next waits its turn and is
        // taken when the quiet one is dropped
        ASSERT_TRUE(quiet.Connect(socket));
        QTest::qWait(100);
        ASSERT_TRUE(b.Connect(socket));
        ASSERT_TRUE(b.Send(kActivate + "\n"));
        EXPECT_TRUE(
            WaitFor([&] { return received.size() == 2; }, platform::LocalInstance::kIdleMs + 3000));
        EXPECT_TRUE(first.Listening());
        EXPECT_TRUE(QFileInfo::exists(socket));
    }
    platform::LocalInstance second(dir.Path());
    EXPECT_TRUE(second.Broadcast(kName, kActivate));
    EXPECT_TRUE(WaitFor([&] { return received.size() == 3; }));
}

TEST(LocalInstance, QuietConnectionsAreFewAndShortLived) {
    testsupport::TempDir dir;
    platform::LocalInstance first(dir.Path());
    ASSERT_TRUE(first.Acquire(kName));
    QStringList received;
    first.SetMessageHandler([&](const QString& m) { received << m; });

    std::vector<std::unique_ptr<RawPeer>> flood;
    for (int i = 0; i < 4 * platform::LocalInstance::kMaxConnections; ++i) {
        flood.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(flood.back()->Connect(dir.File(kName + ".sock")));
        QTest::qWait(1);  // a full queue would hold the next connect until the server accepts
    }
    QTest::qWait(300);
    EXPECT_LE(first.OpenConnections(), platform::LocalInstance::kMaxConnections);
    // a real second start still gets through
    platform::LocalInstance second(dir.Path());
    EXPECT_TRUE(second.Broadcast(kName, kActivate));
    EXPECT_TRUE(WaitFor([&] { return received.size() == 1; }));
    // and every quiet one is closed after a short time
    EXPECT_TRUE(WaitFor(
        [&] {
            return std::all_of(flood.begin(), flood.end(), [](auto& p) { return p->Closed(); });
        },
        platform::LocalInstance::kIdleMs + 3000));
    EXPECT_EQ(first.OpenConnections(), 0);
}

TEST(LocalInstance, AMessageBeforeTheHandlerWaitsForIt) {
    testsupport::TempDir dir;
    platform::LocalInstance first(dir.Path());
    ASSERT_TRUE(first.Acquire(kName));
    platform::LocalInstance second(dir.Path());
    EXPECT_TRUE(second.Broadcast(kName, kActivate));
    QTest::qWait(200);
    QStringList received;
    first.SetMessageHandler([&](const QString& m) { received << m; });
    EXPECT_TRUE(WaitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received.join('|').toStdString(), kActivate.toStdString());
}

TEST(LocalInstance, ASecondStartKnowsWhenTheFirstCannotBeReached) {
    testsupport::TempDir dir;
    platform::LocalInstance first(dir.Path());
    ASSERT_TRUE(first.Acquire(kName));
    ASSERT_TRUE(QFile::remove(dir.File(kName + ".sock")));
    platform::LocalInstance second(dir.Path());
    EXPECT_FALSE(second.Acquire(kName));
    EXPECT_FALSE(second.Broadcast(kName, kActivate));
}

// The folder without XDG_RUNTIME_DIR: the name in the temporary folder only when it is ours.
TEST(LocalInstance, FallbackFolderIsUsedOnlyWhenItIsOursAndPrivate) {
    testsupport::TempDir dir;
    const QString tmp = dir.File("tmp"), cache = dir.File("cache");
    QDir().mkpath(tmp);
    const QString name = QStringLiteral("hoardwell-%1").arg(::geteuid());
    const QString shared = tmp + "/" + name, own = cache + "/" + name;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedTmp = qgetenv("TMPDIR"),
                     savedCache = qgetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

    struct Case {
        const char* what;
        std::function<bool()> prepare;  // false: cannot be set up here
        QString expected;
    };
    const QString elsewhere = dir.File("elsewhere");
    const std::vector<Case> cases = {
        {"missing", [] { return true; }, shared},
        {"ours, 0700", [&] { return ::mkdir(QFile::encodeName(shared), 0700) == 0; }, shared},
        {"ours, 0755",
         [&] {
             return ::mkdir(QFile::encodeName(shared), 0700) == 0 &&
                    ::chmod(QFile::encodeName(shared), 0755) == 0;
         },
         own},
        {"another user's",
         [&] {
             return ::geteuid() == 0 && ::mkdir(QFile::encodeName(shared), 0700) == 0 &&
                    ::chown(QFile::encodeName(shared), 65534, 65534) == 0;
         },
         own},
        {"a link to a folder of ours",
         [&] {
             return ::mkdir(QFile::encodeName(elsewhere), 0700) == 0 &&
                    ::symlink(QFile::encodeName(elsewhere), QFile::encodeName(shared)) == 0;
         },
         own},
        {"a file", [&] { return QFile(shared).open(QIODevice::WriteOnly); }, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::rmdir(QFile::encodeName(own));
        ::unlink(QFile::encodeName(shared));
        ::rmdir(QFile::encodeName(shared));
        ::rmdir(QFile::encodeName(elsewhere));
        if (!c.prepare()) {
            std::printf("skipped \"%s\": cannot be set up as this user\n", c.what);
            continue;
        }
        const QString folder = platform::LocalInstance::DefaultFolder();
        EXPECT_EQ(folder.toStdString(), c.expected.toStdString());
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.Path()));
    EXPECT_EQ(platform::LocalInstance::DefaultFolder().toStdString(), dir.Path().toStdString());

    auto restore = [](const char* name, const QByteArray& value) {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    };
    restore("XDG_RUNTIME_DIR", savedRuntime);
    restore("TMPDIR", savedTmp);
    restore("XDG_CACHE_HOME", savedCache);
}

}  // namespace
