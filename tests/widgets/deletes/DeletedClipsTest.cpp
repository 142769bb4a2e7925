// Clips that go away while the program runs: their hotkeys, the skip flag of capture, and the
// category the window works on afterwards.
#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/CategoryNameDialog.h"
#include "dialogs/MessageBox.h"
#include "platform/fake/FakePlatform.h"
#include "store/Categories.h"
#include "store/Clips.h"
#include "store/ImageCache.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"

namespace {

class DeletedClipsTest : public TMainWindowFixture {
  protected:
    // A start reads the clip hotkeys from the store.
    void Start() {
        w.reset();
        w = TMainWindowFixture::Start();
        ASSERT_TRUE(w->CreationComplete());
    }

    qint64 DefaultCategory() { return TMainWindowFixture::DefaultCategory(*w); }

    // A text clip stored the way capture stores one, with a hotkey when `keys` is given.
    qint64 AddClip(const QString& text, qint64 category, const QString& keys = {}) {
        const qint64 id = AddStoredClip(*w, text, text, category);
        if (!keys.isEmpty()) {
            w->Store().Execute(
                "UPDATE CLIPDATA SET HotkeyChars = ?, HotkeyAction = 1 "
                "WHERE ROWID = ?",
                {keys, id});
        }
        return id;
    }

    // Removed behind the window's back, as another program holding the file could.
    void DeleteBehindTheWindow(qint64 clip) {
        TImageCache images;
        TClips(w->Store(), w->EditCache(), images).DeleteClipForever(clip);
    }

    // Another program's copy reaches the window; true when it was stored.
    bool UserCopies(const QString& text) {
        platform.clipboard.content = {};
        platform.clipboard.content.text = text;
        platform.clipboard.ownedByUs = false;
        platform.watch.Change();
        TQueryCursor c = w->Store().Query("SELECT COUNT(*) FROM CLIPDATA WHERE Name = ?", {text});
        return c.Step() && c.ColumnInt64(0) == 1;
    }

    // A category made through the tree's command under `parent`; its id.
    qint64 NewCategory(qint64 parent, const QString& name) {
        TCategoryTree& tree = w->Tree();
        tree.setCurrentItem(tree.FindNode(parent));
        hwui::TScriptedDialogs dialogs([&](QDialog& d) {
            auto& dialog = dynamic_cast<TfrmCategoryName&>(d);
            dialog.txtCategoryName()->setText(name);
            dialog.btnOK()->click();
            return dialog.result();
        });
        tree.mnuCategoryClick();
        TQueryCursor c = w->Store().Query("SELECT MAX(ROWID) FROM CATEGORIES");
        return c.Step() ? c.ColumnInt64(0) : -1;
    }

    // The id a press of `keys` arrives with, or 0 when nothing is registered for it.
    quint16 Registered(const QString& keys) {
        const quint16 id = platform.hotkeys.atoms.Find(keys);
        return id != 0 && platform.hotkeys.registered.count(id) != 0 ? id : 0;
    }

    qint64 Count(const QString& sql) {
        TQueryCursor c = w->Store().Query(sql);
        return c.Step() ? c.ColumnInt64(0) : -1;
    }

    std::unique_ptr<TfrmMain> w;
};

TEST_F(DeletedClipsTest, AHotkeyOrListHotkeyForAVanishedClipLeavesTheSkipFlagClear) {
    Start();
    AddClip("kept", DefaultCategory(), "1K");
    const qint64 gone = AddClip("gone", DefaultCategory(), "1G");
    Start();
    const quint16 goneKey = Registered("1G");
    ASSERT_NE(Registered("1K"), 0);
    ASSERT_NE(goneKey, 0);
    w->Tree().SelectDefaultCategory();
    ASSERT_GE(w->List().RowCount(), 2);
    w->List().SelectRow(0);
    ASSERT_EQ(w->List().Model().Row(0).Id, gone);

    DeleteBehindTheWindow(gone);
    platform.hotkeys.Press(platform.hotkeys.atoms.Find("HPPrevClip"));  // Alt+Up on that row
    EXPECT_EQ(platform.clipboard.writes, 0);
    EXPECT_TRUE(UserCopies("the user's copy after Alt+Up on a dead row"));
    // That copy may have been given the deleted clip's ROWID: the key must not deliver it.
    platform.hotkeys.Press(goneKey);
    EXPECT_EQ(platform.clipboard.writes, 0);
    EXPECT_EQ(Registered("1G"), 0) << "the table was rebuilt";
    EXPECT_NE(Registered("1K"), 0);
    EXPECT_TRUE(UserCopies("the user's copy after a dead clip hotkey"));

    // A clip that is there still goes out, and its own notification is skipped.
    platform.hotkeys.Press(Registered("1K"));
    EXPECT_EQ(platform.clipboard.writes, 1);
    EXPECT_EQ(platform.clipboard.content.text.value_or(QString()), "kept");
    EXPECT_TRUE(w->Monitor().SkipNextCapture());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(DeletedClipsTest, DeletingACategoryTakesTheClipsOfItsSubtreeAndTheirHotkeys) {
    Start();
    const qint64 work = NewCategory(0, "Work");
    const qint64 sub = NewCategory(work, "Sub");
    const qint64 deeper = NewCategory(sub, "Deeper");
    AddClip("in sub", sub, "1S");
    AddClip("deeper still", deeper, "1D");
    AddClip("stays", DefaultCategory(), "1T");
    Start();
    ASSERT_NE(Registered("1S"), 0);
    ASSERT_NE(Registered("1D"), 0);
    const quint16 deeperKey = Registered("1D");

    w->Tree().setCurrentItem(w->Tree().FindNode(work));
    ASSERT_EQ(w->List().RowCount(), 0) << "the parent's own list is empty";
    hwui::TScriptedMessages messages;
    messages.QueueAnswer(hwui::Answer::Yes);
    w->Tree().mnuDeleteClick();

    ASSERT_EQ(messages.Texts(),
              QStringList({"Warning - All items within this category and its 2 sub-categories "
                           "will be deleted (2 clips).\r\nAre you sure you want to continue?"}));
    // Nothing of the subtree is left for search, the picker or the recent-clips menu, and
    // its keys are free again.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA WHERE CatID NOT IN "
                    "(SELECT ROWID FROM CATEGORIES)"),
              0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BLOBS WHERE ClipID NOT IN "
                    "(SELECT ROWID FROM CLIPDATA)"),
              0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA WHERE Name = 'stays'"), 1);
    EXPECT_EQ(Registered("1S"), 0);
    EXPECT_EQ(Registered("1D"), 0);
    EXPECT_NE(Registered("1T"), 0);
    platform.hotkeys.Press(deeperKey);
    EXPECT_TRUE(UserCopies("the user's copy after the delete"));

    // Manual entry and Category Properties act on the current category: a live one.
    const qint64 current = w->Tree().CurrentCategory();
    EXPECT_TRUE(CategoryExists(w->Store(), current)) << current;
    EXPECT_EQ(current, DefaultCategory());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(DeletedClipsTest, EmptyingTheTrashFreesTheHotkeysOfItsClips) {
    Start();
    const qint64 trash = w->Store().GetSetting("TrashCat40").toLongLong();
    AddClip("thrown away", trash, "1W");
    Start();
    ASSERT_NE(Registered("1W"), 0);
    hwui::TScriptedMessages messages;
    messages.QueueAnswer(hwui::Answer::Yes);
    w->EmptyTrash1Click();
    EXPECT_EQ(Registered("1W"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA WHERE Name = 'thrown away'"), 0);
}

}  // namespace
