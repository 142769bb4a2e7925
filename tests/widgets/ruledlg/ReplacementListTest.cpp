// The replacement list: how the editor's two texts become rows and back, and row editing.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "rules/SrchRepAdvDialog.h"

namespace {

using Pairs = QList<TReplacementPair>;

TEST(ReplacementPairs, SplitFromTheEditorsTexts) {
    struct Case {
        const char* what;
        QString search;
        QString replace;
        Pairs rows;
    };
    const std::vector<Case> cases = {
        {"bare pair", QStringLiteral("a"), QStringLiteral("b"), {{"a", "b"}}},
        {"both empty", QString(), QString(), {{"", ""}}},
        {"CR list", QStringLiteral("a\rb\r"), QStringLiteral("x\ry\r"), {{"a", "x"}, {"b", "y"}}},
        {"text after the last CR is not taken",
         QStringLiteral("a\rb\rtail"),
         QStringLiteral("x\ry\rz"),
         {{"a", "x"}, {"b", "y"}}},
        {"missing replacement stays empty",
         QStringLiteral("a\rb\r"),
         QStringLiteral("x\r"),
         {{"a", "x"}, {"b", ""}}},
        {"replacement without CR is no entry",
         QStringLiteral("a\r"),
         QStringLiteral("x"),
         {{"a", ""}}},
        {"extra replacements dropped",
         QStringLiteral("a\r"),
         QStringLiteral("x\ry\rz\r"),
         {{"a", "x"}}},
        {"empty entries kept",
         QStringLiteral("\ra\r"),
         QStringLiteral("x\r\r"),
         {{"", "x"}, {"a", ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitReplacementPairs(c.search, c.replace), c.rows) << c.what;
    }
}

TEST(ReplacementPairs, JoinEndsEveryTextWithCr) {
    EXPECT_EQ(JoinReplacementPairs({{"a", "x"}, {"b", ""}}),
              (QPair<QString, QString>{QStringLiteral("a\rb\r"), QStringLiteral("x\r\r")}));
    EXPECT_EQ(JoinReplacementPairs({}), (QPair<QString, QString>{}));
    // A list survives the round trip through the editor's texts.
    const Pairs rows = {{"(\\d+)", "#$1"}, {"", "z"}, {"q", ""}};
    const auto texts = JoinReplacementPairs(rows);
    EXPECT_EQ(SplitReplacementPairs(texts.first, texts.second), rows);
}

TEST(ReplacementList, AddEditUpdateDeleteAndSave) {
    TfrmSrchRepAdv dialog(QStringLiteral("a\rb\r"), QStringLiteral("x\ry\r"), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Advanced String Replacement"));
    EXPECT_EQ(dialog.lstSrchRep()->headerItem()->text(0), QStringLiteral("Search for:"));
    EXPECT_EQ(dialog.lstSrchRep()->headerItem()->text(1), QStringLiteral("Replace with:"));
    ASSERT_EQ(dialog.Pairs(), (Pairs{{"a", "x"}, {"b", "y"}}));

    // Add appends; the edits keep their text.
    dialog.txtSearch()->setText(QStringLiteral("c"));
    dialog.txtReplace()->setText(QStringLiteral("z"));
    dialog.btnAdd()->click();
    EXPECT_EQ(dialog.Pairs(), (Pairs{{"a", "x"}, {"b", "y"}, {"c", "z"}}));
    EXPECT_EQ(dialog.txtSearch()->text(), QStringLiteral("c"));

    // Edit without a selection does nothing.
    dialog.btnEdit()->click();
    EXPECT_EQ(dialog.btnAdd()->text(), QStringLiteral("Add"));

    dialog.lstSrchRep()->setCurrentItem(dialog.lstSrchRep()->topLevelItem(1));
    dialog.btnEdit()->click();
    EXPECT_EQ(dialog.txtSearch()->text(), QStringLiteral("b"));
    EXPECT_EQ(dialog.txtReplace()->text(), QStringLiteral("y"));
    EXPECT_EQ(dialog.btnAdd()->text(), QStringLiteral("Update"));
    EXPECT_FALSE(dialog.btnDel()->isEnabled());
    dialog.txtSearch()->setText(QStringLiteral("B+"));
    dialog.btnAdd()->click();
    EXPECT_EQ(dialog.Pairs(), (Pairs{{"a", "x"}, {"B+", "y"}, {"c", "z"}}));
    EXPECT_EQ(dialog.btnAdd()->text(), QStringLiteral("Add"));
    EXPECT_TRUE(dialog.btnDel()->isEnabled());

    dialog.lstSrchRep()->setCurrentItem(dialog.lstSrchRep()->topLevelItem(0));
    dialog.btnDel()->click();
    EXPECT_EQ(dialog.Pairs(), (Pairs{{"B+", "y"}, {"c", "z"}}));

    dialog.btnSave()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SearchText(), QStringLiteral("B+\rc\r"));
    EXPECT_EQ(dialog.ReplaceText(), QStringLiteral("y\rz\r"));
}

TEST(ReplacementList, SavingAnEmptyListClearsBothTexts) {
    TfrmSrchRepAdv dialog(QString(), QString(), nullptr);
    dialog.show();
    ASSERT_EQ(dialog.Pairs().size(), 1);  // the one row the two empty edits make
    dialog.lstSrchRep()->setCurrentItem(dialog.lstSrchRep()->topLevelItem(0));
    dialog.btnDel()->click();
    dialog.btnSave()->click();
    EXPECT_EQ(dialog.SearchText(), QString());
    EXPECT_EQ(dialog.ReplaceText(), QString());
}

}  // namespace
