#include "RulesDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "dialogs/MessageBox.h"
#include "rules/SrchRepAdvDialog.h"
#include "store/ClipStore.h"
#include "store/Settings.h"

TfrmRules::TfrmRules(TRuleDialogContext context, QWidget* owner)
    : QDialog(owner), context_(std::move(context)) {
    setObjectName(QStringLiteral("frmRules"));
    setWindowTitle(QStringLiteral("Rules / Filters"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    lstRules_ = new QListWidget(this);
    lstRules_->setObjectName(QStringLiteral("lstRules"));
    lstRules_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstRules_->setMinimumSize(240, 200);

    btnNew_ = new QPushButton(QStringLiteral("New"), this);
    btnNew_->setObjectName(QStringLiteral("btnNew"));
    Button2_ = new QPushButton(QStringLiteral("Edit"), this);
    Button2_->setObjectName(QStringLiteral("Button2"));
    Button3_ = new QPushButton(QStringLiteral("Delete"), this);
    Button3_->setObjectName(QStringLiteral("Button3"));

    grpOrder_ = new QGroupBox(QStringLiteral("Order : "), this);
    btnUp_ = new QPushButton(QStringLiteral("Up"), grpOrder_);
    btnUp_->setObjectName(QStringLiteral("btnUp"));
    btnUp_->setAccessibleName(QStringLiteral("Move rule up"));
    btnDown_ = new QPushButton(QStringLiteral("Down"), grpOrder_);
    btnDown_->setObjectName(QStringLiteral("btnDown"));
    btnDown_->setAccessibleName(QStringLiteral("Move rule down"));
    auto* order = new QVBoxLayout(grpOrder_);
    order->addWidget(btnUp_);
    order->addWidget(btnDown_);

    // OK is also the escape button: Esc closes the list, and the order is kept either way.
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);

    auto* side = new QVBoxLayout;
    side->addWidget(btnNew_);
    side->addWidget(Button2_);
    side->addWidget(Button3_);
    side->addWidget(grpOrder_);
    side->addStretch();
    side->addWidget(btnOK_);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstRules_, 1);
    layout->addLayout(side);

    connect(btnNew_, &QPushButton::clicked, this, &TfrmRules::btnNewClick);
    connect(Button2_, &QPushButton::clicked, this, &TfrmRules::Button2Click);
    connect(Button3_, &QPushButton::clicked, this, &TfrmRules::Button3Click);
    connect(btnUp_, &QPushButton::clicked, this, &TfrmRules::btnUpClick);
    connect(btnDown_, &QPushButton::clicked, this, &TfrmRules::btnDownClick);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstRules_, &QListWidget::itemDoubleClicked, this, [this] { Button2Click(); });
}

void TfrmRules::Execute(TRuleDialogContext context, QWidget* owner) {
    TfrmRules dialog(std::move(context), owner);
    hwui::ExecDialog(dialog);
}

void TfrmRules::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void TfrmRules::FormShow() {
    CentreOnOwner(this, parentWidget());
    lstRules_->clear();
    try {
        for (const QString& name : ReadListSetting(context_.store, kRuleSeqSetting)) {
            if (!name.isEmpty()) {
                lstRules_->addItem(name);
            }
        }
    } catch (const EStoreError& e) {
        hwui::Error(this, e.Message());
    }
}

QStringList TfrmRules::RuleNames() const {
    QStringList names;
    for (int i = 0; i < lstRules_->count(); ++i) {
        names << lstRules_->item(i)->text();
    }
    return names;
}

int TfrmRules::SelectedRow() const {
    const QListWidgetItem* item = lstRules_->currentItem();
    return item && item->isSelected() ? lstRules_->row(item) : -1;
}

void TfrmRules::btnNewClick() {
    const QString name = TfrmNewRule::Execute(context_, QString(), this);
    if (!name.isEmpty()) {
        lstRules_->addItem(name);
    }
}

void TfrmRules::Button2Click() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    const QString oldName = lstRules_->item(row)->text();
    QString name = TfrmNewRule::Execute(context_, oldName, this);
    if (name.isEmpty()) {
        name = oldName;
    }
    lstRules_->item(row)->setText(name);
    lstRules_->setCurrentRow(row);
    lstRules_->setFocus();
}

void TfrmRules::Button3Click() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    try {
        context_.store.Execute(QStringLiteral("DELETE FROM RULES WHERE Name = ?"),
                               {lstRules_->item(row)->text()});
    } catch (const EStoreError& e) {
        hwui::Error(this, e.Message());
        return;
    }
    delete lstRules_->takeItem(row);
}

void TfrmRules::MoveSelected(int step) {
    const int row = SelectedRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= lstRules_->count()) {
        return;
    }
    lstRules_->insertItem(target, lstRules_->takeItem(row));
    lstRules_->setCurrentRow(target);
    lstRules_->setFocus();
}

void TfrmRules::btnUpClick() {
    MoveSelected(-1);
}

void TfrmRules::btnDownClick() {
    MoveSelected(1);
}

void TfrmRules::done(int result) {
    if (!orderStored_) {
        orderStored_ = true;
        try {
            WriteListSetting(context_.store, kRuleSeqSetting, RuleNames());
        } catch (const EStoreError& e) {
            hwui::Error(this, e.Message());
        }
    }
    QDialog::done(result);
}
