// The browser tab over a recording engine: toolbar, address box, history, status line, the
// bounded wait of LoadHTMLIntoBrowser and when the engine gets made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "FakeBrowserEngine.h"
#include "support/TestSupport.h"
#include "ui/BrowserLogic.h"
#include "ui/WebBrowser.h"

namespace {

class WebBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.dataDir = dir.Path();
        browser = std::make_unique<TWebBrowser>(host, engines.Factory());
        browser->resize(600, 400);
    }

    void WriteHistory(const QByteArray& bytes) {
        QFile f(browser::HistoryPath(dir.Path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray HistoryBytes() const {
        QFile f(browser::HistoryPath(dir.Path()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QLineEdit* Edit() const { return browser->cboURL->lineEdit(); }
    // The box holds the keyboard focus; typing goes to it, as it does for a user.
    QWidget* Box() const { return browser->cboURL; }

    // Shows the tab and puts the focus in the address box.
    void FocusAddressBox() {
        browser->show();
        QApplication::setActiveWindow(browser.get());
        Box()->setFocus();
        QApplication::processEvents();
    }

    testsupport::TempDir dir;
    TRecordingBrowserHost host;
    TFakeEngineFactory engines;
    std::unique_ptr<TWebBrowser> browser;
};

TEST_F(WebBrowserTest, ToolbarHoldsTheControlsInOrderWithTheirHints) {
    QStringList names;
    for (QAction* a : browser->webbar->actions()) {
        if (a->isSeparator()) {
            names << QStringLiteral("|");
        } else if (QWidget* w = browser->webbar->widgetForAction(a); w == browser->cboURL) {
            names << QStringLiteral("cboURL");
        } else {
            names << a->objectName();
        }
    }
    EXPECT_EQ(
        names.join(QLatin1Char(' ')),
        QStringLiteral("LaunchLocal tbWBBack tbWBForward | cboURL | tbStop tbWBReload | tbFS"));

    const struct {
        QAction* action;
        const char* tip;
        const char* status;
    } hints[] = {
        {browser->LaunchLocal, "Launch Clip URL", "Launch Clip URL"},
        {browser->tbWBBack, "Back", "Previous Page"},
        {browser->tbWBForward, "Forward", "Next Page"},
        {browser->tbStop, "Stop", "Stop Loading page"},
        {browser->tbWBReload, "Refresh", "Refresh page"},
        {browser->tbFS, "Toggle full view", "Zoom to full view"},
    };
    for (const auto& h : hints) {
        EXPECT_EQ(h.action->toolTip(), QString::fromLatin1(h.tip));
        EXPECT_EQ(h.action->statusTip(), QString::fromLatin1(h.status));
    }
    browser->show();
    for (const auto& h : hints) {
        EXPECT_FALSE(h.action->icon().isNull()) << h.tip;
    }
    EXPECT_FALSE(browser->LaunchLocal->isEnabled());
    EXPECT_EQ(browser->cboURL->maxVisibleItems(), 8);
    EXPECT_EQ(browser->cboURL->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(browser->WebStatus->objectName(), QStringLiteral("WebStatus"));
}

TEST_F(WebBrowserTest, EngineIsMadeOnlyWhenShownOrWhenAnAddressOpens) {
    browser->LoadHistory();
    browser->OpenStartPage();
    EXPECT_FALSE(browser->EngineCreated());
    EXPECT_TRUE(browser->CurrentURL().isEmpty());
    EXPECT_FALSE(browser->Busy());
    // Toolbar commands before that make no engine either.
    browser->tbWBBack->trigger();
    browser->tbWBReload->trigger();
    browser->CopySelection();
    EXPECT_EQ(engines.made, 0);

    browser->show();
    ASSERT_EQ(engines.made, 1);
    const QString start = browser::StartPageUrl(dir.Path()).toString();
    EXPECT_EQ(engines.last->calls, QStringList({QStringLiteral("navigate ") + start}));
    EXPECT_TRUE(browser->Busy());
    EXPECT_EQ(browser->CurrentURL(), start);

    browser->hide();
    browser->show();
    EXPECT_EQ(engines.made, 1);
}

TEST_F(WebBrowserTest, NavigatingWhileHiddenMakesTheEngineAndOpensThatAddress) {
    browser->OpenStartPage();
    browser->Navigate(QStringLiteral("example.org/page"));
    ASSERT_EQ(engines.made, 1);
    EXPECT_EQ(engines.last->calls,
              QStringList({QStringLiteral("navigate http://example.org/page")}));
    EXPECT_TRUE(browser->isHidden());

    browser->Navigate(QStringLiteral("   "));
    EXPECT_EQ(engines.last->calls.size(), 1);
}

TEST_F(WebBrowserTest, EngineThatCannotBeMadeLeavesAQuietTab) {
    engines.fail = true;
    browser->show();
    browser->Navigate(QStringLiteral("http://example.org/"));
    EXPECT_FALSE(browser->EngineCreated());
    EXPECT_FALSE(browser->Busy());
    EXPECT_FALSE(browser->LoadHtmlAndWait(QStringLiteral("<p>x</p>")));
    EXPECT_EQ(browser->WebStatus->currentMessage(),
              QStringLiteral("The web browser could not be started."));
}

TEST_F(WebBrowserTest, VisitsEnterTheHistoryOnceAndSurviveARestart) {
    browser->show();
    auto* engine = engines.last;
    browser->Navigate(QStringLiteral("http://b.example/"));
    engine->Complete(true);
    EXPECT_EQ(browser->cboURL->currentText(), QStringLiteral("http://b.example/"));
    browser->Navigate(QStringLiteral("http://a.example/"));
    engine->Complete(true);
    browser->Navigate(QStringLiteral("http://b.example/"));
    engine->Complete(true);
    EXPECT_EQ(HistoryBytes(), QByteArray("http://b.example/\r\nhttp://a.example/\r\n"));
    EXPECT_EQ(browser->cboURL->Addresses(), QStringList({QStringLiteral("http://a.example/"),
                                                         QStringLiteral("http://b.example/")}));

    // A page that fails to load shows its address but is not remembered.
    browser->Navigate(QStringLiteral("http://typo.example/"));
    engine->Complete(false);
    EXPECT_EQ(browser->cboURL->currentText(), QStringLiteral("http://typo.example/"));
    EXPECT_EQ(browser->cboURL->count(), 2);

    // Next run: the list comes from the file, and a known address adds no line.
    browser.reset();
    browser = std::make_unique<TWebBrowser>(host, engines.Factory());
    browser->LoadHistory();
    EXPECT_EQ(browser->cboURL->count(), 2);
    browser->Navigate(QStringLiteral("http://a.example/"));
    engines.last->Complete(true);
    EXPECT_EQ(HistoryBytes(), QByteArray("http://b.example/\r\nhttp://a.example/\r\n"));

    browser->ClearHistoryList();
    EXPECT_EQ(browser->cboURL->count(), 0);
}

TEST_F(WebBrowserTest, EveryStatusTextReachesTheStatusLine) {
    browser->show();
    engines.last->SayStatus(QStringLiteral("http://hovered.example/"));
    EXPECT_EQ(browser->WebStatus->currentMessage(), QStringLiteral("http://hovered.example/"));
    engines.last->SayStatus(QStringLiteral("Done"));
    EXPECT_EQ(browser->WebStatus->currentMessage(), QStringLiteral("Done"));
}

TEST_F(WebBrowserTest, ToolbarButtonsDriveTheEngine) {
    browser->show();
    auto* engine = engines.last;
    engine->calls.clear();
    browser->tbWBBack->trigger();
    browser->tbWBForward->trigger();
    browser->tbStop->trigger();
    browser->tbWBReload->trigger();
    EXPECT_EQ(engine->calls, QStringList({QStringLiteral("back"), QStringLiteral("forward"),
                                          QStringLiteral("stop"), QStringLiteral("reload")}));
    browser->tbFS->trigger();
    EXPECT_EQ(host.fullPane, 1);
}

TEST_F(WebBrowserTest, LaunchLocalOpensTheSelectedClipsAddress) {
    browser->SetLaunchLocalEnabled(true);
    browser->LaunchLocal->trigger();  // no clip selected
    EXPECT_EQ(engines.made, 0);
    host.selectedUrl = QString();
    browser->LaunchLocal->trigger();  // a clip without an address
    EXPECT_EQ(engines.made, 0);
    // An address from outside that is no web page opens nothing.
    for (const char* other : {"file:///etc/passwd", "javascript:alert(1)"}) {
        host.selectedUrl = QString::fromLatin1(other);
        browser->LaunchLocal->trigger();
    }
    EXPECT_EQ(engines.made, 0);
    host.selectedUrl = QStringLiteral("www.source.example/article");
    browser->LaunchLocal->trigger();
    ASSERT_EQ(engines.made, 1);
    EXPECT_EQ(engines.last->calls,
              QStringList({QStringLiteral("navigate http://www.source.example/article")}));
}

TEST_F(WebBrowserTest, TypingWwwDotExpandsWithTheCaretAtTheEnd) {
    FocusAddressBox();
    QTest::keyClicks(Box(), QStringLiteral("www."));
    EXPECT_EQ(Edit()->text(), QStringLiteral("http://www."));
    EXPECT_EQ(Edit()->cursorPosition(), 11);
    EXPECT_FALSE(Edit()->hasSelectedText());
    QTest::keyClicks(Box(), QStringLiteral("x.org"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("http://www.x.org"));
}

TEST_F(WebBrowserTest, TypingCompletesFromTheListButDeletingDoesNot) {
    WriteHistory("http://www.example.org/b\r\nhttp://www.example.org/a\r\n");
    browser->LoadHistory();
    FocusAddressBox();
    QTest::keyClicks(Box(), QStringLiteral("HTTP://WWW.EX"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("HTTP://WWW.EXample.org/a"));
    EXPECT_EQ(Edit()->selectedText(), QStringLiteral("ample.org/a"));
    EXPECT_EQ(Edit()->cursorPosition(), 13);

    // Backspace removes the completed part and completes nothing again.
    QTest::keyClick(Box(), Qt::Key_Backspace);
    EXPECT_EQ(Edit()->text(), QStringLiteral("HTTP://WWW.EX"));
    QTest::keyClick(Box(), Qt::Key_Backspace);
    EXPECT_EQ(Edit()->text(), QStringLiteral("HTTP://WWW.E"));
    // Typing over a completion keeps going.
    QTest::keyClicks(Box(), QStringLiteral("xample.org/b"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("HTTP://WWW.Example.org/b"));
    EXPECT_TRUE(engines.last->calls.isEmpty());  // typing alone opens nothing
}

TEST_F(WebBrowserTest, EnterNavigatesToTheTextAndIsSwallowed) {
    FocusAddressBox();
    auto* engine = engines.last;
    engine->calls.clear();
    QTest::keyClicks(Box(), QStringLiteral("example.net"));
    QTest::keyClick(Box(), Qt::Key_Return);
    EXPECT_EQ(engine->calls, QStringList({QStringLiteral("navigate http://example.net")}));
    // The combo box did not take the key: nothing was added to its list.
    EXPECT_EQ(browser->cboURL->count(), 0);
    EXPECT_EQ(Edit()->text(), QStringLiteral("example.net"));
}

TEST_F(WebBrowserTest, EscapePutsBackTheTextOfWhenTheBoxGotTheFocus) {
    browser->show();
    browser->cboURL->ShowAddress(QStringLiteral("http://before.example/"));
    FocusAddressBox();
    Edit()->selectAll();
    QTest::keyClicks(Box(), QStringLiteral("other"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("other"));
    QTest::keyClick(Box(), Qt::Key_Escape);
    EXPECT_EQ(Edit()->text(), QStringLiteral("http://before.example/"));
}

TEST_F(WebBrowserTest, AChoiceFromTheDropDownListNavigates) {
    WriteHistory("http://one.example/\r\nhttp://two.example/\r\n");
    browser->LoadHistory();
    browser->show();
    auto* engine = engines.last;
    engine->calls.clear();

    // Moving through the closed list does not navigate.
    browser->cboURL->setCurrentIndex(0);
    EXPECT_TRUE(engine->calls.isEmpty());

    browser->cboURL->showPopup();
    EXPECT_TRUE(browser->cboURL->DropDownFlag());
    browser->cboURL->setCurrentIndex(1);
    EXPECT_EQ(engine->calls, QStringList({QStringLiteral("navigate http://two.example/")}));
    EXPECT_FALSE(browser->cboURL->DropDownFlag());
    browser->cboURL->hidePopup();

    // A list closed without a choice leaves the next keystroke alone.
    engine->calls.clear();
    browser->cboURL->showPopup();
    browser->cboURL->hidePopup();
    QApplication::processEvents();
    FocusAddressBox();
    QTest::keyClicks(Box(), QStringLiteral("q"));
    EXPECT_TRUE(engine->calls.isEmpty());
}

TEST_F(WebBrowserTest, LoadHtmlWaitsForTheDocumentWithinALimit) {
    browser->show();
    auto* engine = engines.last;
    EXPECT_TRUE(browser->LoadHtmlAndWait(QStringLiteral("<h1>clip</h1>")));
    EXPECT_EQ(engine->html_, QStringLiteral("<h1>clip</h1>"));
    EXPECT_EQ(browser->CurrentURL(), QStringLiteral("about:blank"));

    // An engine that never reports completion: the wait ends at its limit.
    engine->htmlCompletion = TFakeBrowserEngine::THtmlCompletion::Never;
    browser->SetLoadWaitLimit(50);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(browser->LoadHtmlAndWait(QStringLiteral("<p>stuck</p>")));
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(WebBrowserTest, ALoadDuringTheWaitDoesNotWaitAgain) {
    browser->show();
    auto* engine = engines.last;
    engine->htmlCompletion = TFakeBrowserEngine::THtmlCompletion::Never;
    browser->SetLoadWaitLimit(200);
    bool innerResult = true;
    QTimer::singleShot(10, browser.get(), [&] {
        innerResult = browser->LoadHtmlAndWait(QStringLiteral("<p>second</p>"));
        engine->Complete(true);
    });
    EXPECT_TRUE(browser->LoadHtmlAndWait(QStringLiteral("<p>first</p>")));
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(engine->html_, QStringLiteral("<p>second</p>"));
}

TEST_F(WebBrowserTest, ViewerPopupGoesToTheEngineWhenItIsMade) {
    QMenu menu;
    browser->SetViewerPopup(&menu);
    browser->show();
    EXPECT_EQ(engines.last->menu_, &menu);
    EXPECT_EQ(engines.last->View()->statusTip(), QStringLiteral("Press F1 for Help"));
}

TEST(WebBrowserFactory, TheTabExistsExactlyWhenBuiltWithAPageEngine) {
    TRecordingBrowserHost host;
    const std::unique_ptr<TWebBrowser> tab(CreateWebBrowser(host, nullptr));
#ifdef HOARDWELL_HAS_WEBENGINE
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(BrowserEngineBuilt());
    EXPECT_FALSE(tab->EngineCreated());  // nothing started before it is needed
#else
    EXPECT_EQ(tab, nullptr);
    EXPECT_FALSE(BrowserEngineBuilt());
    EXPECT_EQ(CreateBrowserEngine(nullptr), nullptr);
#endif
}

}  // namespace
