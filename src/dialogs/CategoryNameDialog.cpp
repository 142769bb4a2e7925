#include "CategoryNameDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "dialogs/MessageBox.h"
#include "store/Categories.h"

namespace {
const QString kTooLong = QStringLiteral("Category name cannot be longer than 38 characters.");
}

QPoint CentredDialogPosition(QSize size, QRect owner, QRect screen) {
    QRect onOwner(QPoint(), size);
    onOwner.moveCenter(owner.center());
    if (screen.contains(onOwner)) {
        return onOwner.topLeft();
    }
    QRect onScreen(QPoint(), size);
    onScreen.moveCenter(screen.center());
    return onScreen.topLeft();
}

TfrmCategoryName::TfrmCategoryName(QWidget* owner, const QString& name) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCategoryName"));
    setWindowTitle(QStringLiteral("Category Edit"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    lblCategoryName_ = new QLabel(QStringLiteral("Category Name:"), this);
    txtCategoryName_ = new QLineEdit(name, this);
    txtCategoryName_->setObjectName(QStringLiteral("txtCategoryName"));
    txtCategoryName_->setMinimumWidth(260);
    lblCategoryName_->setBuddy(txtCategoryName_);

    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblCategoryName_);
    layout->addWidget(txtCategoryName_);
    layout->addLayout(buttons);
    setSizeGripEnabled(false);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK_, &QPushButton::clicked, this, &TfrmCategoryName::btnOKClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    txtCategoryName_->selectAll();
    txtCategoryName_->setFocus();
}

QString TfrmCategoryName::Execute(QWidget* owner, const QString& name) {
    TfrmCategoryName dialog(owner, name);
    if (hwui::ExecDialog(dialog) != QDialog::Accepted) {
        return {};
    }
    return dialog.CategoryName();
}

QString TfrmCategoryName::CategoryName() const {
    return txtCategoryName_->text();
}

void TfrmCategoryName::btnOKClick() {
    // Counted in characters as the user sees them, not in UTF-16 units.
    if (txtCategoryName_->text().toUcs4().size() > kMaxCategoryNameLength) {
        hwui::Error(this, kTooLong);
        txtCategoryName_->setFocus();
        return;
    }
    accept();
}

void TfrmCategoryName::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    QRect ownerRect = owner ? owner->frameGeometry() : screen->availableGeometry();
    move(CentredDialogPosition(frameGeometry().size(), ownerRect, screen->availableGeometry()));
    txtCategoryName_->setFocus();
}
