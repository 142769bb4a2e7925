#include "NewRuleDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <limits>

#include "dialogs/CategoryNameDialog.h"
#include "dialogs/MessageBox.h"
#include "rules/RuleModel.h"
#include "rules/SrchRepAdvDialog.h"
#include "store/Categories.h"
#include "store/ClipStore.h"

namespace {

const QStringList kFieldItems = {QStringLiteral("Text"),     QStringLiteral("Window"),
                                 QStringLiteral("URL"),      QStringLiteral("Name"),
                                 QStringLiteral("Is Text"),  QStringLiteral("Is RTF"),
                                 QStringLiteral("Is Image"), QStringLiteral("Is DropFile")};
const QStringList kOpItems = {QStringLiteral("contains"), QStringLiteral("does not contain"),
                              QStringLiteral("is equal to"), QStringLiteral("does not equal")};
constexpr int kFirstTypeField = 4;
const QString kNone = QStringLiteral("-");
const QChar kCR = QLatin1Char('\r');

bool IsTypeField(int index) {
    return index >= kFirstTypeField;
}

// A stored one-digit code as a list position; -1 when it names no item.
int CodeIndex(const QString& code, int count) {
    if (code.size() != 1 || !code.at(0).isDigit()) {
        return -1;
    }
    const int index = code.at(0).digitValue();
    return index < count ? index : -1;
}

QString IndexCode(const QComboBox* list) {
    return list->currentIndex() < 0 ? kNone : QString::number(list->currentIndex());
}

QLineEdit* LongEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Lists of replacements can outgrow the default limit, which would cut them silently.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

QComboBox* List(QWidget* parent, const char* name, const QStringList& items) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    list->setCurrentIndex(-1);
    return list;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Each text ends with one CR, the form lists of pairs are kept in.
QString CrTerminated(const QString& text) {
    return text.isEmpty() || text.endsWith(kCR) ? text : text + kCR;
}

QTreeWidgetItem* FindByTag(QTreeWidget* tree, qint64 tag) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (ItemTag(*it) == tag) {
            return *it;
        }
    }
    return nullptr;
}

}  // namespace

TfrmNewRule::TfrmNewRule(TRuleDialogContext context, const QString& keyName, QWidget* owner)
    : QDialog(owner), context_(std::move(context)), keyName_(keyName) {
    setObjectName(QStringLiteral("frmNewRule"));
    setWindowTitle(QStringLiteral("Edit Rule"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    BuildControls();
}

void TfrmNewRule::BuildControls() {
    auto* lblName = new QLabel(QStringLiteral("Rule Name : "), this);
    txtName_ = LongEdit(this, "txtName");
    lblName->setBuddy(txtName_);

    grpRule_ = new QGroupBox(QStringLiteral("Rule : "), this);
    cboField_ = List(grpRule_, "cboField", kFieldItems);
    cboOp_ = List(grpRule_, "cboOp", kOpItems);
    txtValue_ = LongEdit(grpRule_, "txtValue");
    chkAnd_ = Check(grpRule_, "chkAnd", QStringLiteral("And"));
    chkOr_ = Check(grpRule_, "chkOr", QStringLiteral("Or"));
    cboField2_ = List(grpRule_, "cboField2", kFieldItems);
    cboOp2_ = List(grpRule_, "cboOp2", kOpItems);
    txtValue2_ = LongEdit(grpRule_, "txtValue2");
    auto* ruleLayout = new QGridLayout(grpRule_);
    ruleLayout->addWidget(cboField_, 0, 0);
    ruleLayout->addWidget(cboOp_, 0, 1);
    ruleLayout->addWidget(txtValue_, 0, 2);
    auto* logic = new QHBoxLayout;
    logic->addWidget(chkAnd_);
    logic->addWidget(chkOr_);
    logic->addStretch();
    ruleLayout->addLayout(logic, 1, 0, 1, 3);
    ruleLayout->addWidget(cboField2_, 2, 0);
    ruleLayout->addWidget(cboOp2_, 2, 1);
    ruleLayout->addWidget(txtValue2_, 2, 2);
    ruleLayout->setColumnStretch(2, 1);

    grpActions_ = new QGroupBox(QStringLiteral("Actions : "), this);
    chkIgnore_ = Check(grpActions_, "chkIgnore", QStringLiteral("Ignore clip altogether."));
    chkTransfer_ = Check(grpActions_, "chkTransfer", QStringLiteral("Transfer to category ..."));
    chkTransfer_->setChecked(true);
    etCategories_ = new QTreeWidget(grpActions_);
    etCategories_->setObjectName(QStringLiteral("etCategories"));
    SetUpCategoryColumns(etCategories_);
    etCategories_->header()->hide();
    etCategories_->setSelectionMode(QAbstractItemView::SingleSelection);
    etCategories_->setMinimumHeight(140);
    btnNewCat_ = new QPushButton(QStringLiteral("&New Category"), grpActions_);
    btnNewCat_->setObjectName(QStringLiteral("btnNewCat"));
    chkPrompt_ = Check(grpActions_, "chkPrompt", QStringLiteral("Prompt for comments."));
    chkPasteWindow_ =
        Check(grpActions_, "chkPasteWindow", QStringLiteral("Paste into this window:"));
    txtPasteWindow_ = LongEdit(grpActions_, "txtPasteWindow");
    chkRep_ = Check(grpActions_, "chkRep", QStringLiteral("Replace all occurences of"));
    txtRepSrc_ = LongEdit(grpActions_, "txtRepSrc");
    lblWith_ = new QLabel(QStringLiteral("with"), grpActions_);
    txtRepNew_ = LongEdit(grpActions_, "txtRepNew");
    SpeedButton1_ = new QToolButton(grpActions_);
    SpeedButton1_->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1_->setText(QStringLiteral(">>"));
    SpeedButton1_->setToolTip(QStringLiteral("Expand..."));

    auto* actions = new QGridLayout(grpActions_);
    actions->addWidget(chkIgnore_, 0, 0, 1, 4);
    actions->addWidget(chkTransfer_, 1, 0, 1, 4);
    actions->addWidget(etCategories_, 2, 0, 1, 3);
    actions->addWidget(btnNewCat_, 2, 3, Qt::AlignTop);
    actions->addWidget(chkPrompt_, 3, 0, 1, 4);
    actions->addWidget(chkPasteWindow_, 4, 0);
    actions->addWidget(txtPasteWindow_, 4, 1, 1, 3);
    actions->addWidget(chkRep_, 5, 0);
    actions->addWidget(txtRepSrc_, 5, 1);
    actions->addWidget(lblWith_, 5, 2);
    actions->addWidget(txtRepNew_, 5, 3);
    actions->addWidget(SpeedButton1_, 5, 4);

    btnSave_ = new QPushButton(QStringLiteral("Save"), this);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnSave_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(lblName);
    nameRow->addWidget(txtName_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(grpRule_);
    layout->addWidget(grpActions_);
    layout->addLayout(buttons);

    connect(chkAnd_, &QCheckBox::toggled, this, &TfrmNewRule::chkAndClick);
    connect(chkOr_, &QCheckBox::toggled, this, &TfrmNewRule::chkOrClick);
    connect(chkIgnore_, &QCheckBox::toggled, this, &TfrmNewRule::chkIgnoreClick);
    connect(chkTransfer_, &QCheckBox::toggled, this, &TfrmNewRule::chkTransferClick);
    connect(chkPrompt_, &QCheckBox::toggled, this, &TfrmNewRule::chkPromptClick);
    connect(cboField_, &QComboBox::currentIndexChanged, this,
            [this] { cboFieldChange(cboField_, cboOp_, txtValue_); });
    connect(cboField2_, &QComboBox::currentIndexChanged, this,
            [this] { cboFieldChange(cboField2_, cboOp2_, txtValue2_); });
    connect(btnNewCat_, &QPushButton::clicked, this, &TfrmNewRule::btnNewCatClick);
    connect(SpeedButton1_, &QToolButton::clicked, this, &TfrmNewRule::SpeedButton1Click);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmNewRule::btnSaveClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmNewRule::Execute(TRuleDialogContext context, const QString& keyName, QWidget* owner) {
    TfrmNewRule dialog(std::move(context), keyName, owner);
    hwui::ExecDialog(dialog);
    return dialog.KeyName();
}

void TfrmNewRule::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void TfrmNewRule::FormShow() {
    CentreOnOwner(this, parentWidget());
    if (context_.categoryTree) {
        FillTreeWidget(etCategories_, ReadTreeWidget(context_.categoryTree), context_.icons);
    }
    if (QTreeWidgetItem* root = etCategories_->topLevelItem(0)) {
        root->setExpanded(true);
    }
    LoadRule();
    UpdateSecondCondition();
    txtName_->setFocus();
}

void TfrmNewRule::LoadRule() {
    loading_ = true;
    txtName_->clear();
    for (QComboBox* list : {cboField_, cboOp_, cboField2_, cboOp2_}) {
        list->setCurrentIndex(-1);
    }
    txtValue_->clear();
    txtValue2_->clear();
    for (QCheckBox* box : {chkIgnore_, chkPrompt_, chkAnd_, chkOr_}) {
        box->setChecked(false);
    }
    chkTransfer_->setChecked(true);
    loading_ = false;
    if (keyName_.isEmpty()) {
        return;
    }

    txtName_->setText(keyName_);
    const std::optional<TRuleRecord> rule = ReadRule(context_.store, keyName_);
    if (!rule) {
        return;  // listed but not stored: Save stores it afresh
    }
    loading_ = true;
    txtValue_->setText(rule->Val1.trimmed());
    txtValue2_->setText(rule->Val2.trimmed());

    const int field = CodeIndex(rule->Field1, kFieldItems.size());
    cboField_->setCurrentIndex(field);
    if (field >= 0 && !IsTypeField(field)) {
        cboOp_->setCurrentIndex(CodeIndex(rule->Op1, kOpItems.size()));
    }
    const bool typeField = IsTypeField(field);
    cboOp_->setEnabled(!typeField);
    txtValue_->setEnabled(!typeField);

    if (rule->Logic != u"0") {
        const int field2 = CodeIndex(rule->Field2, kFieldItems.size());
        cboField2_->setCurrentIndex(field2);
        if (field2 >= 0 && !IsTypeField(field2)) {
            cboOp2_->setCurrentIndex(CodeIndex(rule->Op2, kOpItems.size()));
        }
    }
    chkAnd_->setChecked(rule->Logic == u"1");
    chkOr_->setChecked(rule->Logic == u"2");
    loading_ = false;

    chkPrompt_->setChecked(rule->Prompt == u"1");
    const QString folder = TrimControls(rule->FolderName);
    if (!folder.isEmpty()) {
        chkTransfer_->setChecked(true);
        chkIgnore_->setChecked(false);
        ShowTransferTree(true);
        bool isId = false;
        const qint64 id = folder.toLongLong(&isId);
        QTreeWidgetItem* node = isId ? FindByTag(etCategories_, id) : nullptr;
        if (!node) {
            // Older rules may name their category.
            const QList<QTreeWidgetItem*> named =
                etCategories_->findItems(folder, Qt::MatchExactly | Qt::MatchRecursive);
            node = named.isEmpty() ? nullptr : named.first();
        }
        if (node) {
            etCategories_->setCurrentItem(node);
            etCategories_->scrollToItem(node);
        }
        txtPasteWindow_->setText(rule->PasteWin.trimmed());
        chkPasteWindow_->setChecked(!txtPasteWindow_->text().isEmpty());
        txtRepSrc_->setText(CrTerminated(rule->RepSrc));
        txtRepNew_->setText(CrTerminated(rule->RepNew));
        chkRep_->setChecked(!rule->RepSrc.isEmpty() && !rule->RepNew.isEmpty());
    } else {
        chkTransfer_->setChecked(false);
        chkIgnore_->setChecked(true);
        ShowTransferTree(false);
        chkPasteWindow_->setChecked(false);
        txtPasteWindow_->hide();
    }
}

void TfrmNewRule::UpdateSecondCondition() {
    const bool on = chkAnd_->isChecked() || chkOr_->isChecked();
    cboField2_->setEnabled(on);
    const bool textField = !IsTypeField(cboField2_->currentIndex());
    cboOp2_->setEnabled(on && textField);
    txtValue2_->setEnabled(on && textField);
}

void TfrmNewRule::chkAndClick(bool checked) {
    if (checked) {
        chkOr_->setChecked(false);
    }
    UpdateSecondCondition();
}

void TfrmNewRule::chkOrClick(bool checked) {
    if (checked) {
        chkAnd_->setChecked(false);
    }
    UpdateSecondCondition();
}

void TfrmNewRule::cboFieldChange(QComboBox* field, QComboBox* op, QLineEdit* value) {
    if (loading_) {
        return;
    }
    const bool typeField = IsTypeField(field->currentIndex());
    if (typeField) {
        op->setCurrentIndex(-1);
        value->clear();
    }
    if (field == cboField2_) {
        UpdateSecondCondition();
    } else {
        op->setEnabled(!typeField);
        value->setEnabled(!typeField);
    }
}

void TfrmNewRule::ShowTransferTree(bool on) {
    etCategories_->setVisible(on);
    btnNewCat_->setVisible(on);
}

void TfrmNewRule::ShowActionEdits(bool on) {
    ShowTransferTree(on);
    txtPasteWindow_->setVisible(on);
    txtRepSrc_->setVisible(on);
    txtRepNew_->setVisible(on);
}

void TfrmNewRule::chkIgnoreClick(bool checked) {
    if (checked) {
        chkTransfer_->setChecked(false);
        chkPrompt_->setChecked(false);
        chkPasteWindow_->setChecked(false);
        chkRep_->setChecked(false);
        ShowActionEdits(false);
    } else {
        chkTransfer_->setChecked(true);
        ShowActionEdits(true);
    }
}

void TfrmNewRule::chkTransferClick(bool checked) {
    if (checked) {
        chkIgnore_->setChecked(false);
    } else {
        chkIgnore_->setChecked(true);
    }
    ShowTransferTree(checked);
}

void TfrmNewRule::chkPromptClick(bool checked) {
    if (checked) {
        chkIgnore_->setChecked(false);
        chkTransfer_->setChecked(true);
    }
}

bool TfrmNewRule::Refuse(const QString& message, QWidget* focus) {
    hwui::Inform(this, message);
    focus->setFocus();
    return false;
}

void TfrmNewRule::btnSaveClick() {
    const QString name = txtName_->text();
    const int field = cboField_->currentIndex();
    const bool logicOn = chkAnd_->isChecked() || chkOr_->isChecked();
    const int field2 = cboField2_->currentIndex();
    if (name.isEmpty()) {
        Refuse(QStringLiteral("Please enter a name to identify this rule."), txtName_);
        return;
    }
    if (field < 0) {
        Refuse(QStringLiteral("Please select a field."), cboField_);
        return;
    }
    if (!IsTypeField(field) && cboOp_->currentIndex() < 0) {
        Refuse(QStringLiteral("Please select an operation."), cboOp_);
        return;
    }
    if (logicOn && field2 < 0) {
        Refuse(QStringLiteral("Please select a second field."), cboField2_);
        return;
    }
    if (logicOn && !IsTypeField(field2) && cboOp2_->currentIndex() < 0) {
        Refuse(QStringLiteral("Please select a second operation."), cboOp2_);
        return;
    }
    const QList<QTreeWidgetItem*> selected = etCategories_->selectedItems();
    const bool transfer = chkTransfer_->isChecked();
    if (transfer && selected.isEmpty()) {
        Refuse(QStringLiteral("Please select a folder for the transfer."), etCategories_);
        return;
    }

    TClipStore& store = context_.store;
    try {
        bool stored =
            !keyName_.isEmpty() &&
            store.Query(QStringLiteral("SELECT Name FROM RULES WHERE Name = ?"), {keyName_}).Step();
        if (!stored) {
            try {
                store.Execute(QStringLiteral("INSERT INTO RULES (Name) VALUES (?)"), {name});
            } catch (const EStoreError&) {
                Refuse(QStringLiteral("Error: A rule with that name may already exist."), txtName_);
                return;
            }
            keyName_ = name;
        }

        const QWidget* self = this;
        auto shownText = [self](const QLineEdit* edit) {
            return edit->isVisibleTo(self) ? edit->text() : QString();
        };
        const QString logic = chkAnd_->isChecked() ? QStringLiteral("1")
                                                   : (chkOr_->isChecked() ? QStringLiteral("2")
                                                                          : QStringLiteral("0"));
        // A second condition that is switched off keeps nothing that could look active.
        const QString field2Code = logicOn ? IndexCode(cboField2_) : kNone;
        const QString op2Code = logicOn ? IndexCode(cboOp2_) : kNone;
        const QString folder = transfer && etCategories_->isVisibleTo(this)
                                   ? QString::number(ItemTag(selected.first()))
                                   : QString();
        store.Execute(
            QStringLiteral("UPDATE RULES SET Name = ?, Field1 = ?, Op1 = ?, Val1 = ?, "
                           "Field2 = ?, Op2 = ?, Val2 = ?, Logic = ?, FolderName = ?, "
                           "Prompt = ?, PasteWin = ?, RepSrc = ?, RepNew = ? "
                           "WHERE Name = ?"),
            {name, QString::number(field), IndexCode(cboOp_), txtValue_->text(), field2Code,
             op2Code, txtValue2_->text(), logic, folder,
             chkPrompt_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
             shownText(txtPasteWindow_), shownText(txtRepSrc_), shownText(txtRepNew_), keyName_});
        keyName_ = name;
    } catch (const EStoreError& e) {
        hwui::Error(this, e.Message());
        return;
    }
    accept();
}

void TfrmNewRule::btnNewCatClick() {
    const QString name = TfrmCategoryName::Execute(this, QString());
    if (name.trimmed().isEmpty()) {
        return;
    }
    QTreeWidgetItem* parent = nullptr;
    const QList<QTreeWidgetItem*> selected = etCategories_->selectedItems();
    if (!selected.isEmpty()) {
        parent = selected.first();
    } else {
        parent = etCategories_->topLevelItem(0);
        if (!parent) {
            return;
        }
        etCategories_->setCurrentItem(parent);
    }
    try {
        const qint64 parentTag = ItemTag(parent);
        const qint64 id = InsertCategory(context_.store, parentTag, name);
        const TTreeNode node{name, QString::number(id),   QString::number(parentTag),
                             id,   TCategoryIcon::Normal, false,
                             {}};
        QTreeWidgetItem* item = MakeTreeItem(node, context_.icons);
        parent->addChild(item);
        parent->setExpanded(true);
        etCategories_->setCurrentItem(item);
        AddCategoryToMainTree(parent, item);
    } catch (const EStoreError& e) {
        hwui::Error(this, e.Message());
    }
}

void TfrmNewRule::AddCategoryToMainTree(QTreeWidgetItem* parent, QTreeWidgetItem* node) {
    QTreeWidget* mainTree = context_.categoryTree;
    if (!mainTree) {
        context_.store.SaveTreeState(EncodeTreeState(ReadTreeWidget(etCategories_)));
        return;
    }
    // Adding the one node keeps the main tree's selection (and so its clip list) as it is.
    if (QTreeWidgetItem* mainParent = FindByTag(mainTree, ItemTag(parent))) {
        mainParent->addChild(MakeTreeItem(ReadTreeItem(node), context_.icons));
        mainParent->setExpanded(true);
    } else {
        FillTreeWidget(mainTree, ReadTreeWidget(etCategories_), context_.icons);
    }
    context_.store.SaveTreeState(EncodeTreeState(ReadTreeWidget(mainTree)));
}

void TfrmNewRule::SpeedButton1Click() {
    TfrmSrchRepAdv dialog(txtRepSrc_->text(), txtRepNew_->text(), this);
    if (hwui::ExecDialog(dialog) == QDialog::Accepted) {
        txtRepSrc_->setText(dialog.SearchText());
        txtRepNew_->setText(dialog.ReplaceText());
    }
}
