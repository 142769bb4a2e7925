// The viewer's third tab: which panes each tab shows, staying on the browser while moving
// through the list, the busy browser, copying from the page, and View as HTML.
#include <QSignalSpy>
#include <QTabBar>

#include "FakeBrowserEngine.h"
#include "ui/EditorToolbar.h"
#include "widgets/listview/ListViewFixture.h"

namespace {

class ViewerBrowserTabTest : public ListViewFixture {
  protected:
    void SetUp() override {
        ListViewFixture::SetUp();
        browserHost.dataDir = dir.Path();
        browser = new TWebBrowser(browserHost, engines.Factory(), viewer.get());
    }

    void Show(int row) {
        list->SelectRow(row);
        viewer->lstDetailsClick();
    }

    void ClickTab(int tab) {
        viewer->tc1->setCurrentIndex(tab);
        viewer->tc1Change(true);
    }

    // The merged command states the viewer announced while `step` ran.
    TCommandStates StatesOf(const std::function<void()>& step) {
        QSignalSpy spy(viewer.get(), &TClipViewer::CommandStatesChanged);
        step();
        TCommandStates merged;
        for (const QList<QVariant>& args : spy) {
            const TCommandStates s = args.at(0).value<TCommandStates>();
            for (auto it = s.begin(); it != s.end(); ++it) {
                merged.insert(it.key(), it.value());
            }
        }
        return merged;
    }

    bool Shown(QWidget* w) const { return !w->isHidden(); }

    TRecordingBrowserHost browserHost;
    TFakeEngineFactory engines;
    TWebBrowser* browser = nullptr;  // owned by the viewer
};

TEST_F(ViewerBrowserTabTest, WithoutABrowserTheViewerHasTwoTabsAndNoHtmlView) {
    AddText(QStringLiteral("text"), category);
    list->LoadClipList(category, false);
    EXPECT_EQ(viewer->tc1->count(), 2);
    EXPECT_FALSE(viewer->BrowserAvailable());
    const TCommandStates states = StatesOf([&] { Show(0); });
    EXPECT_FALSE(states.value(QStringLiteral("mnuViewHTML"), true));
    EXPECT_FALSE(states.value(QStringLiteral("popViewasHTML"), true));

    host.calls.clear();
    viewer->mnuViewHTMLClick();
    EXPECT_EQ(viewer->ActiveTab(), int(TClipViewer::kClipTab));
    EXPECT_FALSE(viewer->BrowserShown());
}

TEST_F(ViewerBrowserTabTest, EachTabShowsItsOwnPanes) {
    AddBitmap(QSize(5, 5), category);
    AddText(QStringLiteral("text"), category);
    viewer->SetBrowserPane(browser);
    list->LoadClipList(category, false);
    viewer->show();
    ASSERT_EQ(viewer->tc1->count(), 3);
    EXPECT_EQ(viewer->tc1->tabText(2), QStringLiteral("Web Browser"));
    Show(0);
    EXPECT_FALSE(Shown(browser));
    EXPECT_EQ(engines.made, 0);  // the page engine waits for the tab

    const TCommandStates web = StatesOf([&] { ClickTab(TClipViewer::kWebTab); });
    EXPECT_TRUE(Shown(browser));
    EXPECT_TRUE(viewer->BrowserShown());
    EXPECT_EQ(engines.made, 1);
    for (QWidget* w :
         {static_cast<QWidget*>(viewer->EditView), static_cast<QWidget*>(viewer->ImageView),
          static_cast<QWidget*>(viewer->memoComments), static_cast<QWidget*>(viewer->EditBar)}) {
        EXPECT_FALSE(Shown(w)) << w->objectName().toStdString();
    }
    EXPECT_FALSE(web.value(QStringLiteral("tbReformat"), true));

    ClickTab(TClipViewer::kCommentsTab);
    EXPECT_FALSE(Shown(browser));
    EXPECT_TRUE(Shown(viewer->memoComments));

    ClickTab(TClipViewer::kWebTab);
    ClickTab(TClipViewer::kClipTab);
    EXPECT_FALSE(Shown(browser));
    EXPECT_TRUE(Shown(viewer->EditView));
    EXPECT_TRUE(Shown(viewer->EditBar));

    Show(1);  // the picture
    ClickTab(TClipViewer::kWebTab);
    ClickTab(TClipViewer::kClipTab);
    EXPECT_FALSE(Shown(browser));
    EXPECT_TRUE(Shown(viewer->ImageView));

    // Ctrl+T from the browser goes to the Clip tab.
    ClickTab(TClipViewer::kWebTab);
    viewer->ToggleClipComments();
    EXPECT_EQ(viewer->ActiveTab(), int(TClipViewer::kClipTab));
    EXPECT_FALSE(Shown(browser));
}

TEST_F(ViewerBrowserTabTest, MovingThroughTheListKeepsTheBrowserTab) {
    AddText(QStringLiteral("a"), category);
    AddText(QStringLiteral("b"), category);
    viewer->SetBrowserPane(browser);
    list->LoadClipList(category, false);
    viewer->show();
    Show(0);
    ClickTab(TClipViewer::kWebTab);
    Show(1);
    EXPECT_EQ(viewer->ActiveTab(), int(TClipViewer::kWebTab));
    EXPECT_TRUE(viewer->BrowserShown());
    EXPECT_FALSE(Shown(viewer->EditView));
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("a"));  // still loaded
}

// Rows are newest first: row 0 is "b", row 1 is "a".
TEST_F(ViewerBrowserTabTest, OnlyAPageLoadingInSightHoldsListClicksBack) {
    AddText(QStringLiteral("a"), category);
    AddText(QStringLiteral("b"), category);
    viewer->SetBrowserPane(browser);
    list->LoadClipList(category, false);
    viewer->show();
    Show(0);

    // Loading behind the Clip tab: the list answers.
    browser->Navigate(QStringLiteral("http://slow.example/"));
    ASSERT_TRUE(browser->Busy());
    Show(1);
    EXPECT_EQ(list->LastShownIndex(), 1);
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("a"));

    // Loading on the Web Browser tab: clicks wait for the page.
    ClickTab(TClipViewer::kWebTab);
    ASSERT_TRUE(browser->Busy());
    Show(0);
    EXPECT_EQ(list->LastShownIndex(), 1);
    engines.last->Complete(true);
    Show(0);
    EXPECT_EQ(list->LastShownIndex(), 0);
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("b"));
}

TEST_F(ViewerBrowserTabTest, CopyFromThePopupTakesThePagesSelectionOnTheBrowserTab) {
    const qint64 id = AddText(QStringLiteral("a"), category);
    viewer->SetBrowserPane(browser);
    list->LoadClipList(category, false);
    viewer->show();
    Show(0);
    ClickTab(TClipViewer::kWebTab);
    engines.last->calls.clear();
    viewer->vpCopyClick();
    EXPECT_EQ(engines.last->calls, QStringList{QStringLiteral("copy")});
    EXPECT_TRUE(host.copied.isEmpty());

    ClickTab(TClipViewer::kClipTab);
    viewer->vpCopyClick();
    EXPECT_EQ(host.copied, QList<qint64>{id});
    EXPECT_EQ(engines.last->calls, QStringList{QStringLiteral("copy")});
}

TEST_F(ViewerBrowserTabTest, ViewAsHtmlRendersCommentsOrTextAndSwitchesTab) {
    const qint64 a = AddText(QStringLiteral("<b>editor</b>"), category);
    AddText(QStringLiteral("plain"), category);
    clips.SetClipNotes(a, QStringLiteral("<i>notes in HtMl</i>"));
    viewer->SetBrowserPane(browser);
    list->LoadClipList(category, false);
    viewer->show();

    // Row 1 is clip a, whose notes mention html.
    const TCommandStates states = StatesOf([&] { Show(1); });
    EXPECT_TRUE(states.value(QStringLiteral("mnuViewHTML")));
    EXPECT_TRUE(states.value(QStringLiteral("popViewasHTML")));

    viewer->mnuViewHTMLClick();
    ASSERT_NE(engines.last, nullptr);
    EXPECT_EQ(engines.last->html_, QStringLiteral("<i>notes in HtMl</i>"));
    EXPECT_EQ(viewer->ActiveTab(), int(TClipViewer::kWebTab));
    EXPECT_TRUE(viewer->BrowserShown());

    Show(0);  // no notes: the editor's text
    viewer->mnuViewHTMLClick();
    EXPECT_EQ(engines.last->html_, QStringLiteral("plain"));
}

TEST_F(ViewerBrowserTabTest, PicturesOfferNoHtmlView) {
    AddBitmap(QSize(4, 4), category);
    viewer->SetBrowserPane(browser);
    list->LoadClipList(category, false);
    const TCommandStates states = StatesOf([&] { Show(0); });
    EXPECT_FALSE(states.value(QStringLiteral("mnuViewHTML"), true));
    EXPECT_FALSE(states.value(QStringLiteral("popViewasHTML"), true));
}

}  // namespace
