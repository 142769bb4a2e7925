// The browser tab on the real page engine: a local page and an HTML text, with their
// addresses, titles and history. Built only with Qt WebEngine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStatusBar>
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

TEST_F(WebEngineTest, AMissingPageIsShownButNotRemembered) {
    browser->Navigate(dir.File(QStringLiteral("no-such-page.html")));
    ASSERT_TRUE(browser->EngineCreated());
    ASSERT_TRUE(WaitForPage());
    EXPECT_EQ(browser->WebStatus->currentMessage(),
              QStringLiteral("The page could not be loaded."));
    EXPECT_FALSE(QFile::exists(browser::HistoryPath(dir.Path())));
}

}  // namespace
