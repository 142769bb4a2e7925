#include "CatPropsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <tuple>

#include "dialogs/MessageBox.h"
#include "store/ClipStore.h"
#include "store/Retention.h"

namespace {

QLineEdit* NewCountBox(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    // Digits only, typed or pasted; no more than the stored rule can hold, so what is shown
    // is what is kept.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    box->setMaxLength(kPurgeCountDigits);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 8 + 12);
    return box;
}

// A count of 0 empties the category at the next start: 0 clips kept, or nothing older than
// today's midnight. Rules read from older files keep working; they are only not written here.
const QString kZeroLatest = QStringLiteral(
    "Keeping the latest 0 clips would delete every clip of this category at the next start.\r\n"
    "Enter 1 or more clips, or choose \"Never purge.\"");
const QString kZeroDays = QStringLiteral(
    "Deleting items older than 0 days would delete every clip of this category from before "
    "today at the next start.\r\nEnter 1 or more days, or choose \"Never purge.\"");

bool IsZeroCount(const QLineEdit* box) {
    return PadPurgeCount(box->text()).toInt() == 0;
}

}  // namespace

TfrmCatProps::TfrmCatProps(TClipStore& store, qint64 categoryId, QWidget* parent)
    : QDialog(parent), store_(store), categoryId_(categoryId) {
    setObjectName(QStringLiteral("frmCatProps"));
    setWindowTitle(QStringLiteral("Category Properties"));

    auto* group = new QGroupBox(QStringLiteral("Purge Rules : "), this);
    group->setObjectName(QStringLiteral("grpPurgeRules"));
    chkNever = new QCheckBox(QStringLiteral("Never purge."), group);
    chkNever->setObjectName(QStringLiteral("chkNever"));
    chkDays = new QCheckBox(QStringLiteral("Delete items older than"), group);
    chkDays->setObjectName(QStringLiteral("chkDays"));
    chkLatest = new QCheckBox(QStringLiteral("Keep the latest "), group);
    chkLatest->setObjectName(QStringLiteral("chkLatest"));
    txtDays = NewCountBox(QStringLiteral("txtDays"), group);
    txtLatest = NewCountBox(QStringLiteral("txtLatest"), group);

    auto* grid = new QGridLayout(group);
    grid->addWidget(chkNever, 0, 0, 1, 3);
    grid->addWidget(chkDays, 1, 0);
    grid->addWidget(txtDays, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("days."), group), 1, 2);
    grid->addWidget(chkLatest, 2, 0);
    grid->addWidget(txtLatest, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("clips."), group), 2, 2);
    grid->setColumnStretch(2, 1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // toggled also fires when a box is checked from code, as loading the rule needs.
    connect(chkNever, &QCheckBox::toggled, this, &TfrmCatProps::chkNeverClick);
    connect(chkDays, &QCheckBox::toggled, this, &TfrmCatProps::chkDaysClick);
    connect(chkLatest, &QCheckBox::toggled, this, &TfrmCatProps::chkLatestClick);
    connect(txtDays, &QLineEdit::textChanged, this, &TfrmCatProps::UpdateOKButton);
    connect(txtLatest, &QLineEdit::textChanged, this, &TfrmCatProps::UpdateOKButton);
    connect(btnOK, &QPushButton::clicked, this, &TfrmCatProps::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormShow();
}

bool TfrmCatProps::Edit(TClipStore& store, qint64 categoryId, QWidget* parent) {
    TfrmCatProps dialog(store, categoryId, parent);
    return hwui::ExecDialog(dialog) == QDialog::Accepted;
}

void TfrmCatProps::FormShow() {
    // Both boxes start empty and disabled; checking a box sets its own.
    txtDays->setEnabled(false);
    txtLatest->setEnabled(false);
    TPurgeOptions rule = ParsePurgeOptions(GetPurgeOptions(store_, categoryId_));
    switch (rule.kind) {
        case TPurgeKind::OlderThan:
            chkDays->setChecked(true);
            txtDays->setText(QString::number(rule.count));
            break;
        case TPurgeKind::KeepLatest:
            chkLatest->setChecked(true);
            txtLatest->setText(QString::number(rule.count));
            break;
        case TPurgeKind::Never:
            chkNever->setChecked(true);
            break;
    }
    UpdateOKButton();
}

void TfrmCatProps::chkNeverClick(bool checked) {
    if (!checked) {
        return;
    }
    chkDays->setChecked(false);
    chkLatest->setChecked(false);
    txtDays->clear();
    txtDays->setEnabled(false);
    txtLatest->clear();
    txtLatest->setEnabled(false);
}

void TfrmCatProps::chkDaysClick(bool checked) {
    if (!checked) {
        return;
    }
    chkNever->setChecked(false);
    chkLatest->setChecked(false);
    txtDays->setEnabled(true);
    txtDays->setText(QStringLiteral("30"));
    txtLatest->clear();
    txtLatest->setEnabled(false);
}

void TfrmCatProps::chkLatestClick(bool checked) {
    if (!checked) {
        return;
    }
    chkNever->setChecked(false);
    chkDays->setChecked(false);
    txtLatest->setEnabled(true);
    txtLatest->setText(QStringLiteral("100"));
    txtDays->clear();
    txtDays->setEnabled(false);
}

// A checked rule with an empty box would store a count of 0, which deletes every clip of the
// category at the next start: OK waits for a number instead.
void TfrmCatProps::UpdateOKButton() {
    bool incomplete = (chkDays->isChecked() && txtDays->text().isEmpty()) ||
                      (chkLatest->isChecked() && txtLatest->text().isEmpty());
    btnOK->setEnabled(!incomplete);
}

QString TfrmCatProps::RuleText() const {
    QString text = kNeverPurge;
    if (chkDays->isChecked()) {
        text = QStringLiteral("D") + PadPurgeCount(txtDays->text());
    }
    if (chkLatest->isChecked()) {
        text = QStringLiteral("L") + PadPurgeCount(txtLatest->text());
    }
    return text;
}

void TfrmCatProps::btnOKClick() {
    if (!btnOK->isEnabled()) {
        return;
    }
    for (auto [check, box, message] : {std::tuple{chkLatest, txtLatest, &kZeroLatest},
                                       std::tuple{chkDays, txtDays, &kZeroDays}}) {
        if (check->isChecked() && IsZeroCount(box)) {
            hwui::Error(this, *message);
            box->setFocus();
            box->selectAll();
            return;
        }
    }
    try {
        SetPurgeOptions(store_, categoryId_, RuleText());
    } catch (const EStoreError& error) {
        hwui::Error(this, error.Message());
        return;
    }
    accept();
}
