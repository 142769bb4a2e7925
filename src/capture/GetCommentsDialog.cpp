#include "GetCommentsDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TfrmGetComments::TfrmGetComments(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmGetComments"));
    setWindowTitle(QStringLiteral("Hoardwell Comments"));

    lblPrompt = new QLabel(
        QStringLiteral("This clip matches a rule with an action to prompt for comments"), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setTabChangesFocus(true);
    Memo->setMinimumSize(380, 120);
    lblPrompt->setBuddy(Memo);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(false);
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmGetComments::btnOKClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(Memo);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmGetComments::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmGetComments::FormShow() {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    Memo->clear();
    Memo->setFocus(Qt::OtherFocusReason);
}

void TfrmGetComments::btnOKClick() {
    accept();
}

std::optional<QString> TfrmGetComments::Ask(QWidget* parent,
                                            const std::function<void(QWidget&)>& bringToFront) {
    TfrmGetComments dialog(parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    QTimer::singleShot(0, &dialog, [&dialog, &bringToFront] {
        dialog.raise();
        dialog.activateWindow();
        if (bringToFront) {
            bringToFront(dialog);
        }
    });
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Line breaks as the rest of the stored texts have them.
    return dialog.Memo->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

TCommentPrompt MakeGetCommentsPrompt(QWidget* parent, std::function<void(QWidget&)> bringToFront) {
    return [parent, bringToFront = std::move(bringToFront)]() {
        return TfrmGetComments::Ask(parent, bringToFront);
    };
}
