// The browser tab on its real browser process: what happens when that process dies, misbehaves
// or is left unused, and that it only talks to the program that started it.
#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include "FakeBrowserEngine.h"
#include "support/TestSupport.h"
#include "ui/BrowserChannel.h"
#include "ui/WebBrowser.h"

namespace {

const bool kSoftware = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    return true;
}();

constexpr int kPageWaitMs = 60000;
const QString kStopped =
    QStringLiteral("The web browser stopped unexpectedly. It starts again when next used.");
const QString kCannotStart = QStringLiteral("The web browser could not be started.");

// The processes this one started whose program file has the given name.
QList<qint64> Children(const QString& program) {
    QList<qint64> out;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (pid.toLongLong() <= 0 || !status.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("\nPPid:");
        if (at < 0 || text.mid(at + 6).trimmed().split('\n').value(0) != self.toLatin1()) {
            continue;
        }
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid))
                .symLinkTarget()
                .endsWith(QLatin1Char('/') + program)) {
            out << pid.toLongLong();
        }
    }
    return out;
}

bool Gone(qint64 pid) {
    // A zombie still has its folder; its state tells.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return !status.open(QIODevice::ReadOnly) || status.readAll().contains("\nState:\tZ");
}

template <typename F>
bool WaitFor(F done, int ms = kPageWaitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

void WritePage(const QString& path, const QString& title) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<html><head><title>%1</title></head><body>%1</body></html>")
                .arg(title)
                .toUtf8());
}

class BrowserProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kSoftware);
        host.dataDir = dir.Path();
        WritePage(dir.File(QStringLiteral("index.html")), QStringLiteral("Start"));
        WritePage(dir.File(QStringLiteral("second.html")), QStringLiteral("Second"));
    }

    void Make(TBrowserEngineFactory factory) {
        browser = std::make_unique<TWebBrowser>(host, std::move(factory));
        browser->resize(640, 480);
        browser->SetLoadWaitLimit(kPageWaitMs);
    }

    QLabel* Message() { return browser->findChild<QLabel*>(QStringLiteral("WebMessage")); }
    bool Shows(const QString& title) {
        return WaitFor([&] { return browser->CurrentTitle() == title && !browser->Busy(); });
    }

    testsupport::TempDir dir;
    TRecordingBrowserHost host;
    std::unique_ptr<TWebBrowser> browser;
};

TEST_F(BrowserProcessTest, AKilledBrowserIsToldAndTheNextUseStartsAnother) {
    Make(&CreateBrowserEngine);
    browser->OpenStartPage();
    browser->show();
    ASSERT_TRUE(Shows(QStringLiteral("Start")));
    const QList<qint64> first = Children(QStringLiteral("hoardwell-browser"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_FALSE(Message()->isVisible());

    ASSERT_EQ(::kill(pid_t(first[0]), SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return !browser->EngineCreated(); }, 10000));
    EXPECT_TRUE(Message()->isVisible());
    EXPECT_EQ(Message()->text(), kStopped);
    EXPECT_EQ(browser->WebStatus->currentMessage(), kStopped);
    EXPECT_FALSE(browser->Busy());

    browser->Navigate(dir.File(QStringLiteral("second.html")));
    ASSERT_TRUE(browser->EngineCreated());
    EXPECT_FALSE(Message()->isVisible());
    ASSERT_TRUE(Shows(QStringLiteral("Second")));
    const QList<qint64> second = Children(QStringLiteral("hoardwell-browser"));
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second[0], first[0]);

    // Dying in the middle of the wait for a document ends the wait with the message. A clip's
    // document runs no script, so nothing can keep it loading: the process dies as soon as
    // the wait has begun, before it can have answered.
    QTimer::singleShot(0, [&] { ::kill(pid_t(second[0]), SIGKILL); });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(browser->LoadHtmlAndWait(QStringLiteral("<html><body>clip</body></html>")));
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_EQ(Message()->text(), kStopped);
}

TEST_F(BrowserProcessTest, AHiddenUnusedBrowserEndsAndReopensItsPageWhenShownAgain) {
    Make(&CreateBrowserEngine);
    browser->SetIdleLimit(500);
    browser->OpenStartPage();
    browser->show();
    ASSERT_TRUE(Shows(QStringLiteral("Start")));
    browser->Navigate(dir.File(QStringLiteral("second.html")));
    ASSERT_TRUE(Shows(QStringLiteral("Second")));
    const QList<qint64> first = Children(QStringLiteral("hoardwell-browser"));
    ASSERT_EQ(first.size(), 1);

    // Shown, it stays however long it is idle.
    QTest::qWait(1000);
    EXPECT_TRUE(browser->EngineCreated());
    EXPECT_FALSE(Gone(first[0]));

    browser->hide();
    ASSERT_TRUE(WaitFor([&] { return Gone(first[0]); }, 10000));
    EXPECT_FALSE(browser->EngineCreated());
    EXPECT_TRUE(Children(QStringLiteral("hoardwell-browser")).isEmpty());
    EXPECT_FALSE(Message()->isVisible());  // an ending it chose is no failure

    browser->show();
    ASSERT_TRUE(browser->EngineCreated());
    ASSERT_TRUE(Shows(QStringLiteral("Second")));
}

// Stand-ins for the browser process, each wrong in its own way.
struct TRogue {
    const char* name;
    const char* script;  // Python, given the socket path; empty: the program is /bin/false
    const QString* message;
    int waitMs = 15000;
};

TEST_F(BrowserProcessTest, AMisbehavingBrowserProcessIsEndedAndTheTabSaysSo) {
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable()) {
        GTEST_SKIP() << "python3 is needed for the stand-in processes";
    }
    const TRogue rogues[] = {
        {"exits at once", "", &kCannotStart},
        {"frame over the limit", "s.sendall(struct.pack('>I', 64 * 1024 * 1024) + b'x' * 65536)",
         &kStopped},
        {"frame that is no map", "s.sendall(struct.pack('>I', 2) + b'\\x01\\x02')", &kStopped},
        {"hangs up", "s.close()", &kStopped},
        // Connected but silent: given up after the start limit (30 s).
        {"never says it is ready", "pass", &kCannotStart, 45000},
    };
    for (const TRogue& rogue : rogues) {
        SCOPED_TRACE(rogue.name);
        QString program = QStringLiteral("/bin/false");
        if (*rogue.script) {
            program = dir.File(QString::fromLatin1(rogue.name).replace(QLatin1Char(' '), '_'));
            QFile f(program);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("#!/usr/bin/python3\nimport socket, struct, sys, time\n"
                               "s = socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[2])\n") +
                    rogue.script + "\ntime.sleep(60)\n");
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        Make([program](QWidget* parent) { return CreateChildBrowserEngine(program, parent); });
        browser->show();
        ASSERT_TRUE(WaitFor([&] { return !browser->EngineCreated(); }, rogue.waitMs));
        EXPECT_EQ(Message()->text(), *rogue.message);
        EXPECT_EQ(browser->WebStatus->currentMessage(), *rogue.message);
        // The stand-in does not live on.
        EXPECT_TRUE(
            WaitFor([&] { return Children(QFileInfo(program).fileName()).isEmpty(); }, 10000));
        browser.reset();
    }
}

// The browser process serves only the program that started it.
TEST_F(BrowserProcessTest, TheBrowserProcessRefusesASocketNotOfItsParent) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/hoardwell-browser");
    if (!QFileInfo(program).isExecutable()) {
        GTEST_SKIP() << "hoardwell-browser is not beside the test";
    }
    QLocalServer server;
    ASSERT_TRUE(server.listen(dir.File(QStringLiteral("line"))));
    // Through a shell that stays, the socket's owner is not the browser's parent.
    QProcess stranger;
    stranger.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("\"$0\" --socket \"$1\"; exit $?"),
                    program, server.fullServerName()});
    ASSERT_TRUE(stranger.waitForFinished(30000));
    EXPECT_EQ(stranger.exitCode(), 2);

    // Without the socket argument it does not start either.
    QProcess bare;
    bare.start(program, {});
    ASSERT_TRUE(bare.waitForFinished(30000));
    EXPECT_EQ(bare.exitCode(), 2);
}

}  // namespace
