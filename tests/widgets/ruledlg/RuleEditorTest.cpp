// The rule editor: what it stores, what it refuses, how it reloads and how its controls
// follow each other.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "RuleDialogFixture.h"
#include "dialogs/CategoryNameDialog.h"
#include "dialogs/CategoryTreeItems.h"
#include "dialogs/MessageBox.h"
#include "rules/SrchRepAdvDialog.h"

namespace {

const QString kCR = QStringLiteral("\r");

using RuleEditorTest = RuleDialogTest;

TEST_F(RuleEditorTest, IsImageAloneStoresTypeCodesAndDashes) {
    hwui::TScriptedMessages messages;
    TfrmNewRule editor(Context(), QString(), nullptr);
    editor.show();
    editor.txtName()->setText(QStringLiteral("Pictures"));
    editor.cboField()->setCurrentIndex(6);
    editor.etCategories()->setCurrentItem(NodeWithTag(editor.etCategories(), defaultId_));
    editor.btnSave()->click();

    EXPECT_TRUE(messages.Shown().isEmpty()) << messages.Texts().join(u'|').toStdString();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.KeyName(), QStringLiteral("Pictures"));
    const TRuleRecord r = Stored(QStringLiteral("Pictures"));
    EXPECT_EQ(r.Field1, QStringLiteral("6"));
    EXPECT_EQ(r.Op1, QStringLiteral("-"));
    EXPECT_EQ(r.Val1, QString());
    EXPECT_EQ(r.Logic, QStringLiteral("0"));
    EXPECT_EQ(r.Field2, QStringLiteral("-"));
    EXPECT_EQ(r.Op2, QStringLiteral("-"));
    EXPECT_EQ(r.FolderName, QString::number(defaultId_));
    EXPECT_EQ(r.Prompt, QStringLiteral("0"));
    EXPECT_EQ(r.PasteWin, QString());
    EXPECT_EQ(r.RepSrc, QString());
    EXPECT_EQ(r.RepNew, QString());
}

TEST_F(RuleEditorTest, IgnoreStoresNoActionsWhateverTheHiddenEditsHold) {
    hwui::TScriptedMessages messages;
    TfrmNewRule editor(Context(), QString(), nullptr);
    editor.show();
    editor.txtName()->setText(QStringLiteral("Drop secrets"));
    editor.cboField()->setCurrentIndex(1);
    editor.cboOp()->setCurrentIndex(0);
    editor.txtValue()->setText(QStringLiteral("  KeePass "));
    editor.etCategories()->setCurrentItem(NodeWithTag(editor.etCategories(), defaultId_));
    editor.chkPrompt()->setChecked(true);
    editor.chkPasteWindow()->setChecked(true);
    editor.txtPasteWindow()->setText(QStringLiteral("Notes"));
    editor.chkRep()->setChecked(true);
    editor.txtRepSrc()->setText(QStringLiteral("a") + kCR);
    editor.txtRepNew()->setText(QStringLiteral("b") + kCR);

    editor.chkIgnore()->setChecked(true);
    EXPECT_FALSE(editor.chkTransfer()->isChecked());
    EXPECT_FALSE(editor.chkPrompt()->isChecked());
    EXPECT_FALSE(editor.chkPasteWindow()->isChecked());
    EXPECT_FALSE(editor.chkRep()->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{editor.etCategories(), editor.btnNewCat(),
                                                      editor.txtPasteWindow(), editor.txtRepSrc(),
                                                      editor.txtRepNew()}) {
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
    editor.btnSave()->click();

    EXPECT_TRUE(messages.Shown().isEmpty());
    const TRuleRecord r = Stored(QStringLiteral("Drop secrets"));
    EXPECT_EQ(r.Field1, QStringLiteral("1"));
    EXPECT_EQ(r.Op1, QStringLiteral("0"));
    EXPECT_EQ(r.Val1, QStringLiteral("  KeePass "));  // as typed
    EXPECT_EQ(r.FolderName, QString());
    EXPECT_EQ(r.Prompt, QStringLiteral("0"));
    EXPECT_EQ(r.PasteWin, QString());
    EXPECT_EQ(r.RepSrc, QString());
    EXPECT_EQ(r.RepNew, QString());
}

TEST_F(RuleEditorTest, ActionBoxesFollowEachOther) {
    TfrmNewRule editor(Context(), QString(), nullptr);
    editor.show();
    EXPECT_TRUE(editor.chkTransfer()->isChecked());
    EXPECT_FALSE(editor.chkIgnore()->isChecked());

    editor.chkIgnore()->setChecked(true);
    editor.chkIgnore()->setChecked(false);  // unticking brings everything back
    EXPECT_TRUE(editor.chkTransfer()->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{editor.etCategories(), editor.btnNewCat(),
                                                      editor.txtPasteWindow(), editor.txtRepSrc(),
                                                      editor.txtRepNew()}) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    }

    editor.chkTransfer()->setChecked(false);
    EXPECT_TRUE(editor.chkIgnore()->isChecked());
    EXPECT_FALSE(editor.etCategories()->isVisible());
    EXPECT_FALSE(editor.btnNewCat()->isVisible());

    editor.chkPrompt()->setChecked(true);
    EXPECT_FALSE(editor.chkIgnore()->isChecked());
    EXPECT_TRUE(editor.chkTransfer()->isChecked());
    EXPECT_TRUE(editor.etCategories()->isVisible());

    // And / Or exclude each other and switch the second condition.
    EXPECT_FALSE(editor.cboField2()->isEnabled());
    editor.chkAnd()->setChecked(true);
    EXPECT_TRUE(editor.cboField2()->isEnabled());
    EXPECT_TRUE(editor.cboOp2()->isEnabled());
    editor.chkOr()->setChecked(true);
    EXPECT_FALSE(editor.chkAnd()->isChecked());
    EXPECT_TRUE(editor.cboField2()->isEnabled());
    editor.chkOr()->setChecked(false);
    EXPECT_FALSE(editor.cboField2()->isEnabled());
    EXPECT_FALSE(editor.txtValue2()->isEnabled());

    // A type field takes the operation and the value away; a text field gives them back.
    editor.cboField()->setCurrentIndex(0);
    editor.cboOp()->setCurrentIndex(2);
    editor.txtValue()->setText(QStringLiteral("abc"));
    editor.cboField()->setCurrentIndex(5);
    EXPECT_EQ(editor.cboOp()->currentIndex(), -1);
    EXPECT_FALSE(editor.cboOp()->isEnabled());
    EXPECT_EQ(editor.txtValue()->text(), QString());
    EXPECT_FALSE(editor.txtValue()->isEnabled());
    editor.cboField()->setCurrentIndex(3);
    EXPECT_TRUE(editor.cboOp()->isEnabled());
    EXPECT_TRUE(editor.txtValue()->isEnabled());
}

TEST_F(RuleEditorTest, SaveRefusesIncompleteRulesInOrder) {
    struct Case {
        const char* what;
        std::function<void(TfrmNewRule&)> fill;
        QString message;
        const char* focus;
    };
    const std::vector<Case> cases = {
        {"no name", [](TfrmNewRule&) {},
         QStringLiteral("Please enter a name to identify this rule."), "txtName"},
        {"no field", [](TfrmNewRule& e) { e.txtName()->setText(QStringLiteral("r")); },
         QStringLiteral("Please select a field."), "cboField"},
        {"text field without operation",
         [](TfrmNewRule& e) {
             e.txtName()->setText(QStringLiteral("r"));
             e.cboField()->setCurrentIndex(2);
         },
         QStringLiteral("Please select an operation."), "cboOp"},
        {"And without second field",
         [](TfrmNewRule& e) {
             e.txtName()->setText(QStringLiteral("r"));
             e.cboField()->setCurrentIndex(4);
             e.chkAnd()->setChecked(true);
         },
         QStringLiteral("Please select a second field."), "cboField2"},
        {"Or with a text field and no operation",
         [](TfrmNewRule& e) {
             e.txtName()->setText(QStringLiteral("r"));
             e.cboField()->setCurrentIndex(4);
             e.chkOr()->setChecked(true);
             e.cboField2()->setCurrentIndex(0);
         },
         QStringLiteral("Please select a second operation."), "cboOp2"},
        {"transfer without a folder",
         [](TfrmNewRule& e) {
             e.txtName()->setText(QStringLiteral("r"));
             e.cboField()->setCurrentIndex(7);
         },
         QStringLiteral("Please select a folder for the transfer."), "etCategories"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hwui::TScriptedMessages messages;
        TfrmNewRule editor(Context(), QString(), nullptr);
        editor.show();
        editor.activateWindow();
        c.fill(editor);
        editor.btnSave()->click();
        ASSERT_EQ(messages.Shown().size(), 1);
        EXPECT_EQ(messages.Shown().at(0).text, c.message);
        EXPECT_EQ(messages.Shown().at(0).kind, hwui::Kind::Information);
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_TRUE(editor.isVisible());
        ASSERT_NE(editor.focusWidget(), nullptr);
        EXPECT_EQ(editor.focusWidget()->objectName(), QString::fromLatin1(c.focus));
        EXPECT_EQ(RuleCount(), 0);
    }
}

TEST_F(RuleEditorTest, NewRuleWithATakenNameIsRefused) {
    PutRule({QStringLiteral("Taken"),
             QStringLiteral("4"),
             QStringLiteral("-"),
             {},
             QStringLiteral("-"),
             QStringLiteral("-"),
             {},
             QStringLiteral("0"),
             {},
             QStringLiteral("0"),
             {},
             {},
             {}});
    hwui::TScriptedMessages messages;
    TfrmNewRule editor(Context(), QString(), nullptr);
    editor.show();
    editor.txtName()->setText(QStringLiteral("Taken"));
    editor.cboField()->setCurrentIndex(6);
    editor.chkIgnore()->setChecked(true);
    editor.btnSave()->click();
    ASSERT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Error: A rule with that name may already exist.")});
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.KeyName(), QString());
    // The existing rule is untouched.
    EXPECT_EQ(Stored(QStringLiteral("Taken")).Field1, QStringLiteral("4"));
}

TEST_F(RuleEditorTest, RenamingOntoAnotherRuleKeepsTheOldName) {
    for (const char* name : {"One", "Two"}) {
        PutRule({QString::fromLatin1(name),
                 QStringLiteral("4"),
                 QStringLiteral("-"),
                 {},
                 QStringLiteral("-"),
                 QStringLiteral("-"),
                 {},
                 QStringLiteral("0"),
                 {},
                 QStringLiteral("0"),
                 {},
                 {},
                 {}});
    }
    hwui::TScriptedMessages messages;
    TfrmNewRule editor(Context(), QStringLiteral("One"), nullptr);
    editor.show();
    EXPECT_EQ(editor.txtName()->text(), QStringLiteral("One"));
    editor.txtName()->setText(QStringLiteral("Two"));
    editor.btnSave()->click();
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown().at(0).kind, hwui::Kind::Error);
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.KeyName(), QStringLiteral("One"));
    EXPECT_TRUE(ReadRule(store_, QStringLiteral("One")).has_value());
    EXPECT_EQ(RuleCount(), 2);

    // A free name renames the row.
    editor.txtName()->setText(QStringLiteral("Three"));
    editor.btnSave()->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.KeyName(), QStringLiteral("Three"));
    EXPECT_FALSE(ReadRule(store_, QStringLiteral("One")).has_value());
    EXPECT_EQ(Stored(QStringLiteral("Three")).Field1, QStringLiteral("4"));
}

TEST_F(RuleEditorTest, ReloadKeepsBothConditions) {
    // Text test first, type test second: the second operation is cleared and disabled.
    PutRule({QStringLiteral("A"),
             QStringLiteral("0"),
             QStringLiteral("1"),
             QStringLiteral(" x "),
             QStringLiteral("5"),
             QStringLiteral("-"),
             {},
             QStringLiteral("1"),
             QString::number(defaultId_),
             QStringLiteral("1"),
             {},
             {},
             {}});
    // Type test first, text test second: the second operation is chosen.
    PutRule({QStringLiteral("B"),
             QStringLiteral("6"),
             QStringLiteral("-"),
             {},
             QStringLiteral("3"),
             QStringLiteral("2"),
             QStringLiteral("img"),
             QStringLiteral("2"),
             QString::number(defaultId_),
             QStringLiteral("0"),
             {},
             {},
             {}});

    TfrmNewRule a(Context(), QStringLiteral("A"), nullptr);
    a.show();
    EXPECT_EQ(a.cboField()->currentIndex(), 0);
    EXPECT_EQ(a.cboOp()->currentIndex(), 1);
    EXPECT_EQ(a.txtValue()->text(), QStringLiteral("x"));  // trimmed
    EXPECT_TRUE(a.chkAnd()->isChecked());
    EXPECT_FALSE(a.chkOr()->isChecked());
    EXPECT_EQ(a.cboField2()->currentIndex(), 5);
    EXPECT_TRUE(a.cboField2()->isEnabled());
    EXPECT_EQ(a.cboOp2()->currentIndex(), -1);
    EXPECT_FALSE(a.cboOp2()->isEnabled());
    EXPECT_FALSE(a.txtValue2()->isEnabled());
    EXPECT_TRUE(a.chkPrompt()->isChecked());
    EXPECT_TRUE(a.chkTransfer()->isChecked());
    ASSERT_FALSE(a.etCategories()->selectedItems().isEmpty());
    EXPECT_EQ(ItemTag(a.etCategories()->selectedItems().first()), defaultId_);

    TfrmNewRule b(Context(), QStringLiteral("B"), nullptr);
    b.show();
    EXPECT_EQ(b.cboField()->currentIndex(), 6);
    EXPECT_EQ(b.cboOp()->currentIndex(), -1);
    EXPECT_FALSE(b.cboOp()->isEnabled());
    EXPECT_TRUE(b.chkOr()->isChecked());
    EXPECT_EQ(b.cboField2()->currentIndex(), 3);
    EXPECT_EQ(b.cboOp2()->currentIndex(), 2);
    EXPECT_TRUE(b.cboOp2()->isEnabled());
    EXPECT_EQ(b.txtValue2()->text(), QStringLiteral("img"));

    // Saving unchanged stores the same conditions.
    hwui::TScriptedMessages messages;
    b.btnSave()->click();
    EXPECT_TRUE(messages.Shown().isEmpty());
    const TRuleRecord r = Stored(QStringLiteral("B"));
    EXPECT_EQ(r.Field1, QStringLiteral("6"));
    EXPECT_EQ(r.Op1, QStringLiteral("-"));
    EXPECT_EQ(r.Field2, QStringLiteral("3"));
    EXPECT_EQ(r.Op2, QStringLiteral("2"));
    EXPECT_EQ(r.Val2, QStringLiteral("img"));
    EXPECT_EQ(r.Logic, QStringLiteral("2"));
}

TEST_F(RuleEditorTest, ReplacementPairsReloadCrTerminated) {
    const QString folder = QString::number(defaultId_);
    PutRule({QStringLiteral("Bare"),
             QStringLiteral("0"),
             QStringLiteral("0"),
             QStringLiteral("a"),
             QStringLiteral("-"),
             QStringLiteral("-"),
             {},
             QStringLiteral("0"),
             folder,
             QStringLiteral("0"),
             QStringLiteral(" Editor "),
             QStringLiteral("foo"),
             QStringLiteral("bar")});
    PutRule({QStringLiteral("Plain"),
             QStringLiteral("0"),
             QStringLiteral("0"),
             QStringLiteral("a"),
             QStringLiteral("-"),
             QStringLiteral("-"),
             {},
             QStringLiteral("0"),
             folder,
             QStringLiteral("0"),
             {},
             {},
             {}});
    hwui::TScriptedMessages messages;
    for (int round = 0; round < 2; ++round) {
        TfrmNewRule bare(Context(), QStringLiteral("Bare"), nullptr);
        bare.show();
        EXPECT_EQ(bare.txtRepSrc()->text(), QStringLiteral("foo") + kCR);
        EXPECT_EQ(bare.txtRepNew()->text(), QStringLiteral("bar") + kCR);
        EXPECT_TRUE(bare.chkRep()->isChecked());
        EXPECT_EQ(bare.txtPasteWindow()->text(), QStringLiteral("Editor"));
        EXPECT_TRUE(bare.chkPasteWindow()->isChecked());
        bare.btnSave()->click();
        const TRuleRecord r = Stored(QStringLiteral("Bare"));
        EXPECT_EQ(r.RepSrc, QStringLiteral("foo") + kCR);
        EXPECT_EQ(r.RepNew, QStringLiteral("bar") + kCR);
        EXPECT_EQ(r.PasteWin, QStringLiteral("Editor"));

        TfrmNewRule plain(Context(), QStringLiteral("Plain"), nullptr);
        plain.show();
        EXPECT_FALSE(plain.chkRep()->isChecked());
        EXPECT_FALSE(plain.chkPasteWindow()->isChecked());
        plain.btnSave()->click();
        EXPECT_EQ(Stored(QStringLiteral("Plain")).RepSrc, QString());
        EXPECT_EQ(Stored(QStringLiteral("Plain")).RepNew, QString());
    }
    EXPECT_TRUE(messages.Shown().isEmpty());
}

TEST_F(RuleEditorTest, IgnoreRuleReloadsWithTheActionsHidden) {
    PutRule({QStringLiteral("Ign"),
             QStringLiteral("7"),
             QStringLiteral("-"),
             {},
             QStringLiteral("-"),
             QStringLiteral("-"),
             {},
             QStringLiteral("0"),
             QStringLiteral("  "),
             QStringLiteral("0"),
             {},
             {},
             {}});
    TfrmNewRule editor(Context(), QStringLiteral("Ign"), nullptr);
    editor.show();
    EXPECT_TRUE(editor.chkIgnore()->isChecked());
    EXPECT_FALSE(editor.chkTransfer()->isChecked());
    EXPECT_FALSE(editor.etCategories()->isVisible());
    EXPECT_FALSE(editor.txtPasteWindow()->isVisible());
    EXPECT_EQ(editor.cboField2()->currentIndex(), -1);
    EXPECT_FALSE(editor.cboField2()->isEnabled());
}

TEST_F(RuleEditorTest, SpeedButtonEditsTheReplacementList) {
    TfrmNewRule editor(Context(), QString(), nullptr);
    editor.show();
    editor.txtRepSrc()->setText(QStringLiteral("a"));
    editor.txtRepNew()->setText(QStringLiteral("b"));

    hwui::TScriptedDialogs dialogs([](QDialog& d) {
        auto& list = dynamic_cast<TfrmSrchRepAdv&>(d);
        EXPECT_EQ(list.Pairs(),
                  (QList<TReplacementPair>{{QStringLiteral("a"), QStringLiteral("b")}}));
        list.txtSearch()->setText(QStringLiteral("c"));
        list.txtReplace()->setText(QStringLiteral("d"));
        list.btnAdd()->click();
        list.btnSave()->click();
        return list.result();
    });
    editor.SpeedButton1()->click();
    EXPECT_EQ(editor.txtRepSrc()->text(), QStringLiteral("a\rc\r"));
    EXPECT_EQ(editor.txtRepNew()->text(), QStringLiteral("b\rd\r"));

    dialogs.SetHandler([](QDialog& d) {
        auto& list = dynamic_cast<TfrmSrchRepAdv&>(d);
        EXPECT_EQ(list.Pairs().size(), 2);
        list.lstSrchRep()->clear();
        list.btnCancel()->click();
        return list.result();
    });
    editor.SpeedButton1()->click();
    EXPECT_EQ(editor.txtRepSrc()->text(), QStringLiteral("a\rc\r"));
    EXPECT_EQ(editor.txtRepNew()->text(), QStringLiteral("b\rd\r"));
    EXPECT_EQ(dialogs.Runs(), 2);
}

TEST_F(RuleEditorTest, NewCategoryGoesUnderTheSelectedNodeAndIntoTheMainTree) {
    TfrmNewRule editor(Context(), QString(), nullptr);
    editor.show();
    QTreeWidgetItem* parent = NodeWithTag(editor.etCategories(), defaultId_);
    ASSERT_NE(parent, nullptr);
    editor.etCategories()->setCurrentItem(parent);
    // The main tree's own selection must survive the addition.
    QTreeWidgetItem* mainRoot = mainTree_->topLevelItem(0);
    mainTree_->setCurrentItem(mainRoot);

    hwui::TScriptedDialogs dialogs([](QDialog& d) {
        auto& name = dynamic_cast<TfrmCategoryName&>(d);
        name.txtCategoryName()->setText(QStringLiteral("Work"));
        name.btnOK()->click();
        return name.result();
    });
    editor.btnNewCat()->click();

    TQueryCursor c = store_.Query(
        QStringLiteral("SELECT ROWID, ParentID, PurgeOpts FROM CATEGORIES WHERE CatName = ?"),
        {QStringLiteral("Work")});
    ASSERT_TRUE(c.Step());
    const qint64 id = c.ColumnInt64(0);
    EXPECT_EQ(c.ColumnInt64(1), defaultId_);
    EXPECT_EQ(c.ColumnText(2), QStringLiteral("N00000"));
    c.Finish();

    ASSERT_FALSE(editor.etCategories()->selectedItems().isEmpty());
    QTreeWidgetItem* added = editor.etCategories()->selectedItems().first();
    EXPECT_EQ(ItemTag(added), id);
    EXPECT_EQ(added->parent(), parent);
    EXPECT_EQ(added->text(treecols::Id), QString::number(id));
    EXPECT_EQ(added->text(treecols::Parent), QString::number(defaultId_));

    QTreeWidgetItem* inMain = NodeWithTag(mainTree_.get(), id);
    ASSERT_NE(inMain, nullptr);
    EXPECT_EQ(ItemTag(inMain->parent()), defaultId_);
    EXPECT_EQ(mainTree_->currentItem(), mainRoot);

    const std::optional<QByteArray> state = store_.LoadTreeState();
    ASSERT_TRUE(state.has_value());
    const std::optional<TTreeNodes> nodes = DecodeTreeState(*state);
    ASSERT_TRUE(nodes.has_value());
    EXPECT_EQ(*nodes, ReadTreeWidget(mainTree_.get()));

    // A new rule can transfer to it straight away.
    hwui::TScriptedMessages messages;
    editor.txtName()->setText(QStringLiteral("To work"));
    editor.cboField()->setCurrentIndex(4);
    editor.btnSave()->click();
    EXPECT_EQ(Stored(QStringLiteral("To work")).FolderName, QString::number(id));
}

TEST_F(RuleEditorTest, ListedRuleWithoutRowIsStoredOnSave) {
    hwui::TScriptedMessages messages;
    TfrmNewRule editor(Context(), QStringLiteral("Ghost"), nullptr);
    editor.show();
    EXPECT_EQ(editor.txtName()->text(), QStringLiteral("Ghost"));
    editor.cboField()->setCurrentIndex(4);
    editor.chkIgnore()->setChecked(true);
    editor.btnSave()->click();
    EXPECT_TRUE(messages.Shown().isEmpty());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(Stored(QStringLiteral("Ghost")).Field1, QStringLiteral("4"));
}

}  // namespace
