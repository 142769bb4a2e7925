#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "dialogs/MessageBox.h"
#include "platform/fake/FakePlatform.h"
#include "store/Clips.h"
#include "store/ImageCache.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "ui/AboutDialog.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"

namespace {

class MainMenusTest : public TMainWindowFixture {
  protected:
    static QAction* Cmd(TfrmMain& w, const char* name) {
        QAction* a = w.Command(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    static qint64 AddTextClip(TfrmMain& w, const QString& name, const QString& hotkey = {}) {
        const qint64 cat = w.Store().GetSetting("DefCat40").toLongLong();
        w.Store().Execute(
            "INSERT INTO CLIPDATA (Name, Size, Date, Window, Type, URL, CatID, "
            "HotkeyChars, HotkeyAction) VALUES (?, '4', '2026-12-01 10:00:00', '', "
            "'Text', '', ?, ?, 0)",
            {name, cat, hotkey});
        return w.Store().LastInsertRowId(TConnection::Statement);
    }

    static qint64 AddStoredClip(TfrmMain& w, const QString& name, const QString& text) {
        return TMainWindowFixture::AddStoredClip(w, name, text, DefaultCategory(w));
    }
};

struct TCommandRow {
    const char* name;
    const char* caption;
    const char* shortcut;
    bool enabled;
    bool checked;
};

// Captions, shortcuts and start states of every main-menu command.
const TCommandRow kMainMenu[] = {
    {"File1", "&File", "", true, false},
    {"mnuNew", "&New (Manual Entry)", "Ctrl+N", true, false},
    {"Save1", "&Save", "", true, false},
    {"SaveAs1", "Save &As ...", "", false, false},
    {"PageSetup1", "Page Set&up ...", "", true, false},
    {"PrintPreview1", "Print Pre&view ...", "", true, false},
    {"Print1", "&Print ...", "Ctrl+P", false, false},
    {"PrintSelectedClips1", "P&rint Selected Clips", "", false, false},
    {"MergeClips1", "&Merge Clips", "", false, false},
    {"ToNewClip1", "To New &Clip", "", true, false},
    {"ToFile1", "To &File", "", true, false},
    {"BackupDatabase1", "&Backup Database", "", true, false},
    {"ExportCategoryList1", "&Export Category List", "", true, false},
    {"mnuSMTP", "Send Clip by Emai&l...", "", false, false},
    {"mnuHide", "&Hide Hoardwell", "", true, false},
    {"mnuExit", "E&xit", "", true, false},
    {"mnuEdit", "&Edit", "", true, false},
    {"mnuUndo", "&Undo", "Ctrl+Z", true, false},
    {"mnuCut", "Cu&t", "", false, false},
    {"mnuCopy", "&Copy", "Ctrl+C", false, false},
    {"mnuPaste", "&Paste", "Ctrl+V", true, false},
    {"mnuDel", "&Delete", "Shift+Del", false, false},
    {"SelectAll1", "Se&lect All", "Ctrl+A", true, false},
    {"Find2", "&Find", "", true, false},
    {"Find1", "&Search Clips...", "Ctrl+Alt+F", true, false},
    {"mnuFindInClip", "Find Within Clip...", "Ctrl+F", false, false},
    {"mnuReplace", "Replace Within Clip...", "Ctrl+R", false, false},
    {"mnuFont", "Clip F&ont...", "", true, false},
    {"mnuView", "&View", "", true, false},
    {"Refresh1", "&Refresh", "F5", true, false},
    {"mnuHKs", "&HotKey Items Only", "", true, false},
    {"ToggleClipComments1", "&Toggle Clip/Comments", "Ctrl+T", true, false},
    {"FullPaneView1", "&Full Pane View", "F11", true, false},
    {"Categories1", "&Categories", "", true, false},
    {"SetasDefault1", "&Set as Default", "", true, false},
    {"Properties1", "Category &Properties", "", true, false},
    {"mnuCategory", "New &Category", "Ctrl+Ins", true, false},
    {"RenameCategory1", "&Rename Category", "", true, false},
    {"DeleteCategory1", "&Delete Category", "Ctrl+Del", true, false},
    {"mnuTools", "&Tools", "", true, false},
    {"mnuProp", "&Item Properties", "", false, false},
    {"Filters1", "&Filters / Rules", "", true, false},
    {"EmptyTrash1", "&Empty Trash", "", false, false},
    {"mnuLaunchURL", "&Launch URL", "Ctrl+L", false, false},
    {"mnuViewHTML", "View as &HTML", "", false, false},
    {"ReformatClip1", "Reforma&t Clip", "", false, false},
    {"mnuChangeCase", "Change Ca&se...", "", false, false},
    {"SpellcheckClip1", "&Spell Check Clip", "", false, false},
    {"mnuProcessRules", "Filte&r Selected Clips", "", false, false},
    {"mnuCapOn", "Capture O&n", "", true, true},
    {"mnuRulesOn", "&Rules Enabled", "", true, true},
    {"mnuMagicPaste", "&MagicPaste On", "", true, false},
    {"mnuAppend", "&Append Clips", "", true, false},
    {"mnuURLOnSelect", "Launch &URL on Select", "", true, false},
    {"ScreenCapture1", "Capture Screen", "Shift+F12", true, false},
    {"CaptureScreenArea2", "Capture Screen Area", "Ctrl+Shift+F12", true, false},
    {"Options2", "&Options ...", "", true, false},
    {"mnuHelp", "&Help", "", true, false},
    {"HelpContents1", "&Contents", "", true, false},
    {"ReconnecttoClipboardChain1", "&Reconnect to Clipboard Chain", "", true, false},
    {"About1", "&About Hoardwell", "", true, false},
};

TEST_F(MainMenusTest, EveryMainMenuCommandHasItsCaptionShortcutAndStartState) {
    TfrmMain w(platform, TStartupOptions{"hoardwell", {}});  // as created, before start-up
    for (const TCommandRow& row : kMainMenu) {
        QAction* a = Cmd(w, row.name);
        if (!a) {
            continue;
        }
        SCOPED_TRACE(row.name);
        EXPECT_EQ(a->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString(row.shortcut));
        // A hidden action reports itself disabled.
        EXPECT_EQ(a->isEnabled(), row.enabled && a->isVisible());
        EXPECT_EQ(a->isChecked(), row.checked);
    }
    // The chain item exists only where capture works through a viewer chain.
    EXPECT_FALSE(Cmd(w, "ReconnecttoClipboardChain1")->isVisible());
    // Hints go to the first status panel, without the bar.
    EXPECT_EQ(Cmd(w, "mnuDel")->statusTip(), "Delete selected clip");
    EXPECT_EQ(Cmd(w, "mnuMagicPaste")->statusTip(), "Allow copy to paste into active app");
}

TEST_F(MainMenusTest, ToolbarButtonsFollowTheirOwnStatesAndRunTheirMenuCommand) {
    auto w = Start();
    ASSERT_TRUE(w->CreationComplete()) << errors.join("|").toStdString();
    w->show();
    // The welcome clip is shown: the selection enabled the row commands and their buttons.
    ASSERT_GE(w->List().RowCount(), 1);
    w->List().SelectRow(0);
    for (const char* name : {"mnuDel", "tbDelete", "mnuProp", "tbProperties", "mnuCopy", "tbCopy",
                             "SaveAs1", "mnuSMTP", "tbSMTP", "mnuProcessRules"}) {
        EXPECT_TRUE(Cmd(*w, name)->isEnabled()) << name;
    }
    w->List().clearSelection();
    for (const char* name : {"mnuDel", "tbDelete", "mnuProp", "tbProperties"}) {
        EXPECT_FALSE(Cmd(*w, name)->isEnabled()) << name;
    }

    // Delete through the toolbar button: the clip goes to the Trash, Empty Trash comes on.
    w->List().SelectRow(0);
    const int before = w->List().RowCount();
    Cmd(*w, "tbDelete")->trigger();
    EXPECT_EQ(w->List().RowCount(), before - 1);
    EXPECT_TRUE(Cmd(*w, "EmptyTrash1")->isEnabled());
    EXPECT_TRUE(Cmd(*w, "ToolbarButton979")->isEnabled());

    // Empty Trash asks first; No keeps the clip, Yes removes it and switches both off.
    const QString trash = w->Store().GetSetting("TrashCat40");
    auto trashCount = [&] {
        auto c = w->Store().Query("SELECT COUNT(*) FROM CLIPDATA WHERE CatID = ?", {trash});
        return c.Step() ? c.ColumnInt(0) : -1;
    };
    hwui::TScriptedMessages boxes;
    boxes.QueueAnswer(hwui::Answer::No);
    Cmd(*w, "ToolbarButton979")->trigger();
    EXPECT_EQ(trashCount(), 1);
    boxes.QueueAnswer(hwui::Answer::Yes);
    Cmd(*w, "EmptyTrash1")->trigger();
    EXPECT_EQ(trashCount(), 0);
    EXPECT_FALSE(Cmd(*w, "EmptyTrash1")->isEnabled());
    EXPECT_FALSE(Cmd(*w, "ToolbarButton979")->isEnabled());
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].text,
              "Are you sure you want to permanently remove all items from the trash.");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

// Every pop-up item that runs a menu command, with that command.
const std::pair<const char*, const char*> kPopupItems[] = {
    {"popCopy", "mnuCopy"},       {"popDetDel", "mnuDel"},
    {"popEdit", "mnuProp"},       {"Print2", "PrintSelectedClips1"},
    {"SaveAs2", "SaveAs1"},       {"SendClipbyEmail1", "mnuSMTP"},
    {"SelectAll2", "SelectAll1"}, {"Paste1", "mnuPaste"},
    {"Format1", "ReformatClip1"}, {"ConvertCase1", "mnuChangeCase"},
    {"SaveAs3", "SaveAs1"},       {"popViewasHTML", "mnuViewHTML"},
};

TEST_F(MainMenusTest, PopupItemsFollowTheStatesOfTheirMenuItems) {
    auto w = Start();
    ASSERT_TRUE(w->CreationComplete()) << errors.join("|").toStdString();
    w->show();
    const qint64 cat = DefaultCategory(*w);
    TImageCache images;
    TClips clips(w->Store(), w->EditCache(), images);
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    images.SetBitmap(picture);
    const qint64 pictureId =
        clips.AddClip("a picture", "100", false, {}, cat, {}, "Bitmap", "paint").ClipId;
    const qint64 textId = AddStoredClip(*w, "a text", "some words");
    Cmd(*w, "Refresh1")->trigger();
    TClipList& list = w->List();
    ASSERT_GE(list.RowCount(), 3);

    struct TSelection {
        const char* what;
        std::function<void()> select;
        bool rowCommandsOn;  // expected state of Print2, SendClipbyEmail1 and SaveAs3
    };
    const TSelection selections[] = {
        {"text clip", [&] { list.SelectRow(list.Model().RowOfClip(textId)); }, true},
        {"picture clip", [&] { list.SelectRow(list.Model().RowOfClip(pictureId)); }, true},
        {"nothing", [&] { list.clearSelection(); }, false},
        {"text clip again", [&] { list.SelectRow(list.Model().RowOfClip(textId)); }, true},
    };
    for (const TSelection& sel : selections) {
        SCOPED_TRACE(sel.what);
        sel.select();
        QCoreApplication::processEvents();
        for (const auto& [popup, menu] : kPopupItems) {
            EXPECT_EQ(Cmd(*w, popup)->isEnabled(), Cmd(*w, menu)->isEnabled())
                << popup << " as " << menu;
        }
        for (const char* name : {"Print2", "SendClipbyEmail1", "SaveAs3"}) {
            EXPECT_EQ(Cmd(*w, name)->isEnabled(), sel.rowCommandsOn) << name;
        }
    }
    // The list's Copy Clip follows the list, not the editor's empty selection.
    w->List().SelectRow(w->List().Model().RowOfClip(textId));
    EXPECT_TRUE(Cmd(*w, "popCopy")->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

// Capture minimises the window for the grab; afterwards Hide and minimising work as before.
TEST_F(MainMenusTest, AfterAScreenCaptureHideAndMinimiseGoToTheTrayAgain) {
    auto w = Start();
    ASSERT_TRUE(w->CreationComplete()) << errors.join("|").toStdString();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    hwui::TScriptedMessages boxes;  // where the offscreen screen gives no picture
    Cmd(*w, "ScreenCapture1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
    EXPECT_FALSE(w->HiddenToTray());

    Cmd(*w, "mnuHide")->trigger();
    EXPECT_TRUE(w->HiddenToTray());
    EXPECT_FALSE(w->isVisible());
    w->ShowFromTray(true);
    EXPECT_TRUE(w->isVisible());

    w->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->HiddenToTray());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainMenusTest, ReformatKeepsAPrivateBackupInTheDataFolderThatUndoRestores) {
    auto w = Start();
    ASSERT_TRUE(w->CreationComplete()) << errors.join("|").toStdString();
    w->show();
    const qint64 id = AddStoredClip(*w, "spaced", "one   two\n   three");
    Cmd(*w, "Refresh1")->trigger();
    w->List().SelectRow(w->List().Model().RowOfClip(id));
    QTextEdit& editor = *w->Viewer().EditView;
    const QString before = editor.toPlainText();
    ASSERT_TRUE(before.startsWith("one   two"));

    Cmd(*w, "ReformatClip1")->trigger();
    EXPECT_NE(editor.toPlainText(), before);
    const QString bak = w->DataDir() + "/bak.tmp";
    ASSERT_TRUE(QFileInfo::exists(bak));
    EXPECT_FALSE(QFileInfo::exists(platform.shell.programFolder + "/bak.tmp"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(bak).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The viewer's Undo loads the backup back and deletes it.
    Cmd(*w, "Undo1")->trigger();
    EXPECT_EQ(editor.toPlainText(), before);
    EXPECT_FALSE(QFileInfo::exists(bak));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

// Without its pages the help says so and opens nothing (the pages themselves are opened by
// the end-to-end test: showing one starts the page engine, which this process cannot host).
TEST_F(MainMenusTest, HelpWithoutItsPagesSaysSo) {
    auto w = Start();
    ASSERT_TRUE(w->CreationComplete()) << errors.join("|").toStdString();
    hwui::TScriptedMessages boxes;
    Cmd(*w, "HelpContents1")->trigger();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, "The help pages were not found with the program.");
    EXPECT_TRUE(platform.shell.opened.isEmpty());
    EXPECT_NE(w->Viewer().ActiveTab(), TClipViewer::kWebTab);
}

TEST_F(MainMenusTest, HidingToTheTrayAndTheTrayMenusFirstItem) {
    auto w = Start();
    w->show();
    QMenu* tray = w->TrayMenu();
    ASSERT_NE(tray, nullptr);
    QAction* first = tray->actions().value(0);
    ASSERT_NE(first, nullptr);

    emit tray->aboutToShow();
    EXPECT_EQ(first->text(), "Hide Hoardwell");
    Cmd(*w, "mnuHide")->trigger();
    EXPECT_TRUE(w->HiddenToTray());
    EXPECT_FALSE(w->isVisible());
    emit tray->aboutToShow();
    EXPECT_EQ(first->text(), "Show Hoardwell");
    Cmd(*w, "mnuHide")->trigger();  // already hidden: nothing happens
    EXPECT_TRUE(w->HiddenToTray());

    first->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->HiddenToTray());

    // Without a notification area nothing could bring a hidden window back: it minimises.
    platform.tray.available = false;
    Cmd(*w, "mnuHide")->trigger();
    EXPECT_FALSE(w->HiddenToTray());
    EXPECT_TRUE(w->isMinimized() || w->windowState().testFlag(Qt::WindowMinimized));
}

// Qt still calls the window active for a moment after the desktop moved the focus on (as
// right after MagicPaste); a copy made in the other window then must not count as our own.
TEST_F(MainMenusTest, TheMainWindowIsInFrontOnlyWhenTheDesktopSaysSo) {
    auto w = Start();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    const auto self = platform::WinId(w->winId());

    platform.windows.foreground = self + 1;
    EXPECT_FALSE(w->MainWindowInFront());
    platform.windows.foreground = self;
    EXPECT_TRUE(w->MainWindowInFront());
    w->hide();
    EXPECT_FALSE(w->MainWindowInFront());
}

// The About box names the version the build sets, and the browser engine when there is one.
TEST_F(MainMenusTest, AboutNamesTheProgramsVersionAndTheBrowserEngine) {
    auto w = Start();
    QString version;
    QStringList lines;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        version = about->findChild<QLabel*>(QStringLiteral("lblVersion"))->text();
        lines = about->SystemInfoLines();
        about->reject();
    });
    Cmd(*w, "About1")->trigger();

    EXPECT_EQ(version, QStringLiteral("Version " HOARDWELL_VERSION));
    EXPECT_FALSE(QStringLiteral(HOARDWELL_VERSION).isEmpty());
    const QStringList browser = lines.filter(QStringLiteral("Browser Version : "));
    if (w->WebBrowser() != nullptr) {
        ASSERT_EQ(browser.size(), 1);
        EXPECT_TRUE(browser[0].startsWith(QStringLiteral("Browser Version : Qt WebEngine 6.")))
            << browser[0].toStdString();
    } else {
        EXPECT_TRUE(browser.isEmpty());
    }
}

TEST_F(MainMenusTest, HotkeyItemsOnlyListsJustTheClipsWithAHotkey) {
    auto w = Start();
    AddTextClip(*w, "plain one");
    const qint64 withKey = AddTextClip(*w, "with a key", "1A");
    Cmd(*w, "Refresh1")->trigger();
    const int all = w->List().RowCount();
    ASSERT_GE(all, 3);

    Cmd(*w, "mnuHKs")->trigger();
    EXPECT_TRUE(Cmd(*w, "mnuHKs")->isChecked());
    ASSERT_EQ(w->List().RowCount(), 1);
    EXPECT_EQ(w->List().Model().Row(0).Id, withKey);

    // The filter holds while its mark shows: over F5 and a category chosen again.
    Cmd(*w, "Refresh1")->trigger();
    EXPECT_EQ(w->List().RowCount(), 1);
    w->Tree().SelectDefaultCategory();
    EXPECT_EQ(w->List().RowCount(), 1);

    Cmd(*w, "mnuHKs")->trigger();
    EXPECT_EQ(w->List().RowCount(), all);
    Cmd(*w, "Refresh1")->trigger();
    EXPECT_EQ(w->List().RowCount(), all);
}

TEST_F(MainMenusTest, ToggleClipCommentsAndTheCopyClipTraySubmenu) {
    auto w = Start();
    w->show();
    ASSERT_EQ(w->Viewer().ActiveTab(), TClipViewer::kClipTab);
    Cmd(*w, "ToggleClipComments1")->trigger();
    EXPECT_EQ(w->Viewer().ActiveTab(), TClipViewer::kCommentsTab);
    Cmd(*w, "ToggleClipComments1")->trigger();
    EXPECT_EQ(w->Viewer().ActiveTab(), TClipViewer::kClipTab);

    AddStoredClip(*w, "newest clip", "the newest text");
    QAction* recent = Cmd(*w, "RecentClips1");
    ASSERT_NE(recent->menu(), nullptr);
    emit recent->menu()->aboutToShow();
    QList<QAction*> entries;
    for (QAction* a : recent->menu()->findChildren<QAction*>()) {
        if (a->text() == "newest clip") {
            entries << a;
        }
    }
    ASSERT_EQ(entries.size(), 1);
    entries[0]->trigger();
    EXPECT_EQ(platform.clipboard.content.text.value_or(QString()), "the newest text");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(MainMenusTest, OptionsCancelledStillWritesTheRulesBackAndReloadsSettings) {
    auto w = Start();
    w->Store().PutSetting("MagicPaste", "1");  // changed behind the window's back
    hwui::TScriptedDialogs dialogs([](QDialog&) { return int(QDialog::Rejected); });
    Cmd(*w, "Options2")->trigger();
    EXPECT_EQ(dialogs.Runs(), 1);
    // LoadSettings ran after the dialog: the window shows the stored state.
    EXPECT_TRUE(Cmd(*w, "mnuMagicPaste")->isChecked());
    EXPECT_TRUE(Cmd(*w, "popMagicPaste")->isChecked());
    EXPECT_EQ(w->StatusPanelText(1), "MagicPaste On");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

}  // namespace
