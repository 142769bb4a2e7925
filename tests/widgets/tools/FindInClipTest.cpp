#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include "dialogs/MessageBox.h"
#include "tools/FindInClip.h"

namespace {

class FindInClipTest : public ::testing::Test {
  protected:
    QTextEdit editor;
    int shown = 0;
    tools::TFindInClip finder{editor, [this] { ++shown; }, nullptr};
    hwui::TScriptedMessages messages;
};

TEST_F(FindInClipTest, FindsForwardThenWrapsAfterTheMessage) {
    editor.setPlainText(QStringLiteral("one Two two"));
    EXPECT_TRUE(finder.FindNext(QStringLiteral("two"), {}));
    EXPECT_EQ(editor.textCursor().selectionStart(), 4);
    EXPECT_TRUE(finder.FindNext(QStringLiteral("two"), {}));
    EXPECT_EQ(editor.textCursor().selectionStart(), 8);
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(finder.FindNext(QStringLiteral("two"), {}));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("End of document reached.")});
    EXPECT_EQ(editor.textCursor().position(), 0);
    EXPECT_TRUE(finder.FindNext(QStringLiteral("two"), QTextDocument::FindCaseSensitively));
    EXPECT_EQ(editor.textCursor().selectionStart(), 8);
}

TEST_F(FindInClipTest, OverlappingMatchesAndWholeWords) {
    editor.setPlainText(QStringLiteral("aaa cat concat"));
    ASSERT_TRUE(finder.FindNext(QStringLiteral("aa"), {}));
    ASSERT_TRUE(finder.FindNext(QStringLiteral("aa"), {}));
    EXPECT_EQ(editor.textCursor().selectionStart(), 1);
    QTextCursor start(editor.document());
    editor.setTextCursor(start);
    ASSERT_TRUE(finder.FindNext(QStringLiteral("cat"), QTextDocument::FindWholeWords));
    EXPECT_FALSE(finder.FindNext(QStringLiteral("cat"), QTextDocument::FindWholeWords));
}

TEST_F(FindInClipTest, ReplaceAllBananaReportsTheEndOnce) {
    editor.setPlainText(QStringLiteral("banana"));
    const int n =
        finder.ReplaceAll(QStringLiteral("a"), QStringLiteral("b"), {}, [] { return true; });
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("bbnbnb"));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("End of document reached.")});
}

TEST_F(FindInClipTest, ReplaceAllStopsWhenTheDialogCloses) {
    editor.setPlainText(QStringLiteral("a a a a"));
    int calls = 0;
    finder.ReplaceAll(QStringLiteral("a"), QStringLiteral("b"), {}, [&] { return ++calls < 2; });
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("b a a a"));
}

TEST_F(FindInClipTest, ReplaceDialogDrivesTheFinder) {
    editor.setPlainText(QStringLiteral("Cat cat"));
    tools::TFindReplaceDialog dialog(true, finder);
    dialog.Open(QStringLiteral("cat"));
    EXPECT_EQ(dialog.FindText()->text(), QStringLiteral("cat"));
    dialog.ReplaceText()->setText(QStringLiteral("dog"));
    dialog.MatchCase()->setChecked(true);
    dialog.ReplaceAllButton()->click();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Cat dog"));
    dialog.FindText()->clear();
    EXPECT_FALSE(dialog.FindNextButton()->isEnabled());
    dialog.close();
}

}  // namespace
