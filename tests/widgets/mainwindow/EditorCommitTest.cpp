// The main window around the clip editor: a new manual entry is ready for typing, and what is
// typed into the editor or the comments reaches its own clip through the window's commands.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "dialogs/MessageBox.h"
#include "platform/fake/FakePlatform.h"
#include "rtf/Rtf.h"
#include "store/Clips.h"
#include "store/ImageCache.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"

namespace {

const QString kHint = QStringLiteral("Edit this item. Press the Save button above to save it.");

class EditorCommitTest : public TMainWindowFixture {
  protected:
    void SetUp() override {
        TMainWindowFixture::SetUp();
        w = Start();
        ASSERT_TRUE(w->CreationComplete()) << errors.join("|").toStdString();
        category = DefaultCategory(*w);
    }
    void TearDown() override {
        w.reset();
        TMainWindowFixture::TearDown();
    }

    qint64 AddStoredClip(const QString& text) {
        return TMainWindowFixture::AddStoredClip(*w, text, text, category);
    }
    void ShowRow(int row) {
        w->List().SelectRow(row);
        w->lstDetailsClick();
    }
    QString StoredText(qint64 id) {
        TImageCache images;
        TClips clips(w->Store(), w->EditCache(), images);
        return rtf::PlainText(clips.ReadPayload(id));
    }
    QString StoredNotes(qint64 id) {
        TQueryCursor c = w->Store().Query("SELECT Notes FROM CLIPDATA WHERE ROWID = ?", {id});
        return c.Step() ? c.ColumnText(0) : QString();
    }

    std::unique_ptr<TfrmMain> w;
    qint64 category = 0;
};

TEST_F(EditorCommitTest, ANewManualEntryIsReadyForTypingOverTheHint) {
    const qint64 older = AddStoredClip("an older clip");
    w->List().LoadClipList(category, false);
    const int rows = w->List().RowCount();
    // Append mode must not turn the entry into an addition to the older clip.
    w->Command("mnuAppend")->setChecked(true);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->List().setFocus();

    hwui::TScriptedDialogs dialogs([](QDialog& d) {
        auto& ask = dynamic_cast<QInputDialog&>(d);
        EXPECT_EQ(ask.labelText(), "Please enter a title for your new entry :");
        EXPECT_EQ(ask.textValue(), "Hoardwell Note");
        ask.setTextValue("Shopping");
        return int(QDialog::Accepted);
    });
    w->Command("mnuNew")->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(StoredText(older), "an older clip");
    ASSERT_EQ(w->List().RowCount(), rows + 1);
    const qint64 entry = w->List().Model().Row(0).Id;
    EXPECT_EQ(w->List().Model().Row(0).Name, "Shopping");
    EXPECT_EQ(w->Viewer().LoadedClipId(), entry);
    EXPECT_EQ(w->Viewer().ActiveTab(), int(TClipViewer::kClipTab));
    EXPECT_EQ(QApplication::focusWidget(), w->Viewer().EditView);
    EXPECT_EQ(w->Viewer().EditView->textCursor().selectedText(), kHint);

    QTest::keyClicks(QApplication::focusWidget(), "milk");
    w->List().setFocus();  // leaving the editor saves it
    EXPECT_EQ(StoredText(entry), "milk");
}

TEST_F(EditorCommitTest, ACancelledManualEntryAddsNothing) {
    w->List().LoadClipList(category, false);
    const int rows = w->List().RowCount();
    hwui::TScriptedDialogs dialogs([](QDialog&) { return int(QDialog::Rejected); });
    w->Command("mnuNew")->trigger();
    EXPECT_EQ(dialogs.Runs(), 1);
    EXPECT_EQ(w->List().RowCount(), rows);
    TQueryCursor c = w->Store().Query("SELECT COUNT(*) FROM CLIPDATA WHERE Name = ?",
                                      {QStringLiteral("Hoardwell Note")});
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.ColumnInt64(0), 0);
}

// The write-back the window offers its other steps (the category tree, the closing sequence):
// both panes go to the clip they were loaded from, not to the list's first selected row.
TEST_F(EditorCommitTest, CommitEditorWritesBothPanesToTheShownClip) {
    const qint64 shown = AddStoredClip("shown");
    const qint64 top = AddStoredClip("top");
    w->List().LoadClipList(category, false);
    const int row = w->List().Model().RowOfClip(shown);
    ShowRow(row);
    w->Viewer().EditView->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Viewer().EditView, " edited");
    QTest::keyClicks(w->Viewer().memoComments, "comment");
    w->Command("SelectAll1")->trigger();
    ASSERT_EQ(w->List().SelectedClipId(), top);
    w->CommitEditor();
    EXPECT_EQ(StoredText(shown), "shown edited");
    EXPECT_EQ(StoredNotes(shown), "comment");
    EXPECT_EQ(StoredText(top), "top");
    EXPECT_EQ(StoredNotes(top), "");
}

TEST_F(EditorCommitTest, ThePropertiesDialogSeesAndKeepsTypedComments) {
    const qint64 clip = AddStoredClip("clip");
    const qint64 other = AddStoredClip("other");
    w->List().LoadClipList(category, false);
    ShowRow(w->List().Model().RowOfClip(clip));
    QTest::keyClicks(w->Viewer().memoComments, "typed note");

    QString shownInDialog;
    hwui::TScriptedDialogs dialogs([&](QDialog& d) {
        auto& props = dynamic_cast<TfrmProperties&>(d);
        shownInDialog = props.memo()->toPlainText();
        props.btnOK()->click();
        return d.result();
    });
    w->Command("mnuProp")->trigger();
    EXPECT_EQ(shownInDialog, "typed note");
    EXPECT_EQ(StoredNotes(clip), "typed note");
    EXPECT_EQ(w->Viewer().memoComments->toPlainText(), "typed note");

    // The dialog of another clip (the list's first row after Select All) leaves the comments
    // of the shown clip on screen.
    w->Command("SelectAll1")->trigger();
    dialogs.SetHandler([&](QDialog& d) {
        auto& props = dynamic_cast<TfrmProperties&>(d);
        props.memo()->setPlainText("note of the other clip");
        props.btnOK()->click();
        return d.result();
    });
    w->Command("mnuProp")->trigger();
    EXPECT_EQ(StoredNotes(other), "note of the other clip");
    EXPECT_EQ(w->Viewer().memoComments->toPlainText(), "typed note");
    w->CommitEditor();
    EXPECT_EQ(StoredNotes(clip), "typed note");
}

// In append mode a copy grows the newest clip, which may be the one on screen. Here the list
// was filled by hand and is not the tree's current category, as with search results.
TEST_F(EditorCommitTest, AnAppendToTheShownClipIsShownAndKeptByLaterEdits) {
    const qint64 newest = AddStoredClip("first");
    w->List().LoadClipList(category, false);
    ShowRow(w->List().Model().RowOfClip(newest));

    TImageCache images;
    TClips clips(w->Store(), w->EditCache(), images);
    clips.SetAppendMode(true);
    w->EditCache().SetPlainText("second");
    const TAddClipResult result =
        clips.AddClip("second", "6", false, "a rule's note", category, {}, "Text", "editor");
    ASSERT_TRUE(result.Appended);
    ASSERT_EQ(result.ClipId, newest);
    w->ShowAddedClip(result, QString::number(category));
    EXPECT_TRUE(w->Viewer().EditView->toPlainText().contains("second"))
        << w->Viewer().EditView->toPlainText().toStdString();

    EXPECT_EQ(w->Viewer().memoComments->toPlainText(), "a rule's note");

    w->Viewer().EditView->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Viewer().EditView, " third");
    w->Viewer().memoComments->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Viewer().memoComments, ", seen");
    w->CommitEditor();
    EXPECT_EQ(StoredNotes(newest), "a rule's note, seen");
    const QString stored = StoredText(newest);
    EXPECT_TRUE(stored.startsWith("first")) << stored.toStdString();
    EXPECT_TRUE(stored.endsWith("second third")) << stored.toStdString();
}

// Reformat's undo puts the former text back; that is an edit like any other.
TEST_F(EditorCommitTest, UndoingAReformatIsWrittenBackToo) {
    const qint64 clip = AddStoredClip("one  two");
    w->List().LoadClipList(category, false);
    ShowRow(w->List().Model().RowOfClip(clip));
    w->Command("ReformatClip1")->trigger();
    ASSERT_EQ(w->Viewer().EditView->toPlainText(), "one two");
    w->CommitEditor();
    EXPECT_EQ(StoredText(clip), "one two");
    w->Command("Undo1")->trigger();
    ASSERT_EQ(w->Viewer().EditView->toPlainText(), "one  two");
    w->CommitEditor();
    EXPECT_EQ(StoredText(clip), "one  two");
}

// The commands that work on the clip take all of a clip shown in part: Change Case converts
// the whole clip, or the selection when there is one, and the clip is then shown whole.
TEST_F(EditorCommitTest, ChangeCaseTakesAllOfAClipShownInPart) {
    w->Viewer().SetShowLimit(1000);
    const QString text = QStringLiteral("few words\n") + QStringLiteral("abc def ").repeated(500);
    const qint64 id = AddStoredClip(text);
    w->List().LoadClipList(category, false);
    QAction* upper = w->Command("mnuChangeCase")->menu()->actions().at(0);
    struct TCase {
        const char* name;
        int selectFrom;
        int selectTo;
        QString expected;
    };
    const TCase cases[] = {
        {"no selection", 0, 0, text.toUpper()},
        {"all of the part selected", 0, 1000, text.toUpper()},
        {"a selection in the part", 4, 9, QStringLiteral("few WORDS\n") + text.mid(10)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImageCache images;
        TClips clips(w->Store(), w->EditCache(), images);
        w->EditCache().SetPlainText(text);
        clips.ReplacePayload(id, "Text", w->EditCache().Document());
        w->List().SetLastShownIndex(-1);
        ShowRow(0);
        ASSERT_TRUE(w->Viewer().PartShown());
        QTextCursor select(w->Viewer().EditView->document());
        select.setPosition(c.selectFrom);
        select.setPosition(c.selectTo, QTextCursor::KeepAnchor);
        w->Viewer().EditView->setTextCursor(select);
        upper->trigger();
        EXPECT_FALSE(w->Viewer().PartShown());
        w->Viewer().EditViewExit();
        EXPECT_EQ(StoredText(id), QString(c.expected).replace(u'\n', QLatin1String("\r\n")));
    }
}

}  // namespace
