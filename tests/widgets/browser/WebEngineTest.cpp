// The browser tab on the real page engine: a local page and an HTML text, with their
// addresses, titles and history. Built only with Qt WebEngine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include "FakeBrowserEngine.h"
#include "support/TestSupport.h"
#include "ui/BrowserLogic.h"
#include "ui/WebBrowser.h"

namespace {

// Without a GPU the engine draws in software; the browser process inherits this.
const bool kPrepared = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    return true;
}();

constexpr int kPageWaitMs = 60000;

// A web server on loopback that remembers every path asked of it; "/page" is a page whose
// script renames it.
class TLoopbackServer : public QObject {
  public:
    TLoopbackServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool Listening() const { return server_.isListening(); }
    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

    QStringList requests;

  private:
    void Answer(QTcpSocket* socket) {
        QByteArray& got = pending_[socket];
        got += socket->readAll();
        if (!got.contains("\r\n\r\n")) {
            return;
        }
        const QByteArray path = got.split(' ').value(1);
        pending_.remove(socket);
        requests << QString::fromLatin1(path);
        const QByteArray body = path == "/page"
                                    ? QByteArray(
                                          "<html><head><title>page</title><script>"
                                          "document.title = 'script ran';</script></head>"
                                          "<body>page</body></html>")
                                    : QByteArray();
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
            "Content-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

class WebEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kPrepared);
        host.dataDir = dir.Path();
        browser.reset(CreateWebBrowser(host, nullptr));
        ASSERT_NE(browser, nullptr);
        browser->resize(640, 480);
        browser->SetLoadWaitLimit(kPageWaitMs);
    }

    // Waits for the next completed navigation.
    bool WaitForPage() {
        QSignalSpy spy(browser->Engine(), &TBrowserEngine::NavigateComplete);
        return spy.wait(kPageWaitMs);
    }

    testsupport::TempDir dir;
    TRecordingBrowserHost host;
    std::unique_ptr<TWebBrowser> browser;
};

TEST_F(WebEngineTest, StartPageOpensWhenTheTabIsFirstShown) {
    const QString index = dir.File(QStringLiteral("index.html"));
    QFile f(index);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><head><title>Start here</title></head><body><p>hello</p></body></html>");
    f.close();

    browser->LoadHistory();
    browser->OpenStartPage();
    EXPECT_FALSE(browser->EngineCreated());
    browser->show();
    ASSERT_TRUE(browser->EngineCreated());
    QSignalSpy spy(browser->Engine(), &TBrowserEngine::NavigateComplete);
    ASSERT_TRUE(spy.count() > 0 || spy.wait(kPageWaitMs));
    EXPECT_TRUE(spy.at(0).at(1).toBool());

    const QString address = QUrl::fromLocalFile(index).toString();
    EXPECT_EQ(browser->CurrentURL(), address);
    EXPECT_EQ(browser->CurrentTitle(), QStringLiteral("Start here"));
    EXPECT_EQ(browser->cboURL->currentText(), address);
    EXPECT_EQ(browser::ReadHistory(browser::HistoryPath(dir.Path())), QStringList{address});
    EXPECT_FALSE(browser->Busy());
    EXPECT_EQ(browser->WebStatus->currentMessage(), QStringLiteral("Done"));
}

TEST_F(WebEngineTest, HtmlTextBecomesTheDocument) {
    browser->show();
    ASSERT_TRUE(browser->LoadHtmlAndWait(QStringLiteral(
        "<html><head><title>Clip as page</title></head><body><b>clip</b></body></html>")));
    EXPECT_EQ(browser->CurrentTitle(), QStringLiteral("Clip as page"));
    EXPECT_EQ(browser->CurrentURL(), QStringLiteral("about:blank"));

    // Text beyond what the engine takes as a document is refused, not half shown.
    const QString huge(2 * 1024 * 1024, QLatin1Char('x'));
    EXPECT_FALSE(browser->LoadHtmlAndWait(huge));
    EXPECT_EQ(browser->CurrentTitle(), QStringLiteral("Clip as page"));
}

// A clip's HTML comes from any program: shown, it runs no script and fetches nothing, while
// ordinary pages keep both.
TEST_F(WebEngineTest, AClipsHtmlRunsNoScriptAndLoadsNothingWhileBrowsingDoes) {
    TLoopbackServer server;
    ASSERT_TRUE(server.Listening());
    const QString clip = QStringLiteral(
                             "<html><head><title>clip</title><script>document.title = 'script ran';"
                             "</script><link rel=stylesheet href='%1'>"
                             "<meta http-equiv=refresh content='0; url=%2'></head>"
                             "<body><img src='%3'><iframe src='%4'></iframe></body></html>")
                             .arg(server.Url("/style.css"), server.Url("/refreshed"),
                                  server.Url("/picture.png"), server.Url("/frame"));
    browser->show();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first clip" : "a clip after browsing");
        server.requests.clear();
        ASSERT_TRUE(browser->LoadHtmlAndWait(clip));
        QTest::qWait(500);
        EXPECT_EQ(browser->CurrentTitle().toStdString(), "clip");
        EXPECT_EQ(browser->CurrentURL().toStdString(), "about:blank");
        EXPECT_TRUE(server.requests.isEmpty()) << server.requests.join(' ').toStdString();

        browser->Navigate(server.Url("/page"));
        ASSERT_TRUE(WaitForPage());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return browser->CurrentTitle() == QStringLiteral("script ran"); }, 5000));
        EXPECT_TRUE(server.requests.contains(QStringLiteral("/page")));
    }
}

TEST_F(WebEngineTest, AMissingPageIsShownButNotRemembered) {
    browser->Navigate(dir.File(QStringLiteral("no-such-page.html")));
    ASSERT_TRUE(browser->EngineCreated());
    ASSERT_TRUE(WaitForPage());
    EXPECT_EQ(browser->WebStatus->currentMessage(),
              QStringLiteral("The page could not be loaded."));
    EXPECT_FALSE(QFile::exists(browser::HistoryPath(dir.Path())));
}

}  // namespace
