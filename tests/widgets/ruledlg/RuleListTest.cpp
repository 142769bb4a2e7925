// The rule list: filling from RuleSeq, new/edit/delete through the editor, ordering, and the
// order stored on every close.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "RuleDialogFixture.h"
#include "dialogs/MessageBox.h"
#include "rules/RulesDialog.h"

namespace {

class RuleListTest : public RuleDialogTest {
  protected:
    void AddRules(const QStringList& names) {
        for (const QString& name : names) {
            PutRule({name,
                     QStringLiteral("4"),
                     QStringLiteral("-"),
                     {},
                     QStringLiteral("-"),
                     QStringLiteral("-"),
                     {},
                     QStringLiteral("0"),
                     QString::number(defaultId_),
                     QStringLiteral("0"),
                     {},
                     {},
                     {}});
        }
        WriteListSetting(store_, QStringLiteral("RuleSeq"), names);
    }
    QString RuleSeq() { return store_.GetSetting(QStringLiteral("RuleSeq")); }
};

TEST_F(RuleListTest, ShowsRuleSeqInOrder) {
    AddRules({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
    TfrmRules dialog(Context(), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rules / Filters"));
    EXPECT_EQ(dialog.RuleNames(),
              (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
}

TEST_F(RuleListTest, UpAndDownMoveTheSelectionAndStopAtTheEnds) {
    AddRules({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    TfrmRules dialog(Context(), nullptr);
    dialog.show();
    QListWidget* list = dialog.lstRules();

    list->setCurrentRow(0);
    dialog.btnUp()->click();  // first stays first
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"a", "b", "c"}));
    dialog.btnDown()->click();
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->currentItem()->isSelected());
    dialog.btnDown()->click();
    dialog.btnDown()->click();  // last stays last
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(list->currentRow(), 2);
    dialog.btnUp()->click();
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"b", "a", "c"}));

    // Nothing selected: nothing moves.
    list->clearSelection();
    dialog.btnUp()->click();
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(RuleSeq(), QStringLiteral("a\r\nb\r\nc\r\n"));  // not stored before closing
}

TEST_F(RuleListTest, EveryWayOfClosingStoresTheOrder) {
    struct Case {
        const char* how;
        std::function<void(TfrmRules&)> close;
    };
    const std::vector<Case> cases = {
        {"OK", [](TfrmRules& d) { d.btnOK()->click(); }},
        {"Esc", [](TfrmRules& d) { QTest::keyClick(d.lstRules(), Qt::Key_Escape); }},
        {"close button", [](TfrmRules& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        store_.Execute(QStringLiteral("DELETE FROM RULES"));
        AddRules({QStringLiteral("a"), QStringLiteral("b")});
        TfrmRules dialog(Context(), nullptr);
        dialog.show();
        dialog.lstRules()->setCurrentRow(1);
        dialog.btnUp()->click();
        c.close(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(RuleSeq(), QStringLiteral("b\r\na\r\n"));
    }
}

TEST_F(RuleListTest, NewEditAndDeleteGoThroughTheStore) {
    AddRules({QStringLiteral("first")});
    TfrmRules dialog(Context(), nullptr);
    dialog.show();

    // New: the editor stores the rule and the list appends its name.
    hwui::TScriptedMessages messages;
    hwui::TScriptedDialogs dialogs([this](QDialog& d) {
        auto& editor = dynamic_cast<TfrmNewRule&>(d);
        EXPECT_EQ(editor.txtName()->text(), QString());
        editor.txtName()->setText(QStringLiteral("second"));
        editor.cboField()->setCurrentIndex(5);
        editor.etCategories()->setCurrentItem(NodeWithTag(editor.etCategories(), defaultId_));
        editor.btnSave()->click();
        return editor.result();
    });
    dialog.btnNew()->click();
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"first", "second"}));
    EXPECT_EQ(Stored(QStringLiteral("second")).Field1, QStringLiteral("5"));

    // New, cancelled: nothing added.
    dialogs.SetHandler([](QDialog& d) {
        auto& editor = dynamic_cast<TfrmNewRule&>(d);
        editor.txtName()->setText(QStringLiteral("abandoned"));
        editor.btnCancel()->click();
        return editor.result();
    });
    dialog.btnNew()->click();
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"first", "second"}));
    EXPECT_EQ(RuleCount(), 2);

    // Edit with a new name replaces the entry in place.
    dialog.lstRules()->setCurrentRow(0);
    dialogs.SetHandler([](QDialog& d) {
        auto& editor = dynamic_cast<TfrmNewRule&>(d);
        EXPECT_EQ(editor.txtName()->text(), QStringLiteral("first"));
        editor.txtName()->setText(QStringLiteral("renamed"));
        editor.btnSave()->click();
        return editor.result();
    });
    dialog.Button2()->click();
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"renamed", "second"}));
    EXPECT_EQ(dialog.lstRules()->currentRow(), 0);
    EXPECT_FALSE(ReadRule(store_, QStringLiteral("first")).has_value());
    EXPECT_TRUE(ReadRule(store_, QStringLiteral("renamed")).has_value());

    // Edit, cancelled: the entry keeps its name.
    dialogs.SetHandler([](QDialog& d) {
        auto& editor = dynamic_cast<TfrmNewRule&>(d);
        editor.txtName()->setText(QStringLiteral("not kept"));
        editor.btnCancel()->click();
        return editor.result();
    });
    dialog.Button2()->click();
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"renamed", "second"}));

    // Delete removes the row at once.
    dialog.lstRules()->setCurrentRow(1);
    dialog.Button3()->click();
    EXPECT_EQ(dialog.RuleNames(), (QStringList{"renamed"}));
    EXPECT_FALSE(ReadRule(store_, QStringLiteral("second")).has_value());
    EXPECT_EQ(dialogs.Runs(), 4);
    EXPECT_TRUE(messages.Shown().isEmpty()) << messages.Texts().join(u'|').toStdString();

    dialog.btnOK()->click();
    EXPECT_EQ(RuleSeq(), QStringLiteral("renamed\r\n"));
}

TEST_F(RuleListTest, DoubleClickEdits) {
    AddRules({QStringLiteral("only")});
    TfrmRules dialog(Context(), nullptr);
    dialog.show();
    QString seen;
    hwui::TScriptedDialogs dialogs([&seen](QDialog& d) {
        auto& editor = dynamic_cast<TfrmNewRule&>(d);
        seen = editor.txtName()->text();
        editor.btnCancel()->click();
        return editor.result();
    });
    dialog.lstRules()->setCurrentRow(0);
    emit dialog.lstRules()->itemDoubleClicked(dialog.lstRules()->item(0));
    EXPECT_EQ(dialogs.Runs(), 1);
    EXPECT_EQ(seen, QStringLiteral("only"));
}

}  // namespace
