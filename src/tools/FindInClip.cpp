#include "tools/FindInClip.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "dialogs/MessageBox.h"

namespace tools {

TFindInClip::TFindInClip(QTextEdit& editor, std::function<void()> showEditor,
                         QWidget* messageParent)
    : editor_(editor), showEditor_(std::move(showEditor)), messageParent_(messageParent) {}

bool TFindInClip::FindNext(const QString& text, QTextDocument::FindFlags flags) {
    flags &= ~QTextDocument::FindBackward;
    QTextCursor caret = editor_.textCursor();
    // Step past the current match so that it is not found again.
    const int from = caret.hasSelection() ? caret.selectionStart() + 1 : caret.position();
    const QTextCursor found =
        text.isEmpty() ? QTextCursor() : editor_.document()->find(text, from, flags);
    if (found.isNull()) {
        hwui::Inform(messageParent_, QStringLiteral("End of document reached."));
        QTextCursor start(editor_.document());
        editor_.setTextCursor(start);
        return false;
    }
    if (showEditor_) {
        showEditor_();
    }
    editor_.setTextCursor(found);
    editor_.setFocus();
    editor_.ensureCursorVisible();
    return true;
}

bool TFindInClip::Replace(const QString& text, const QString& replacement,
                          QTextDocument::FindFlags flags) {
    QTextCursor caret = editor_.textCursor();
    if (caret.hasSelection()) {
        caret.insertText(replacement);
        editor_.setTextCursor(caret);
    }
    return FindNext(text, flags);
}

int TFindInClip::ReplaceAll(const QString& text, const QString& replacement,
                            QTextDocument::FindFlags flags,
                            const std::function<bool()>& stillOpen) {
    int count = editor_.textCursor().hasSelection() ? 1 : 0;
    Replace(text, replacement, flags);
    while (editor_.textCursor().hasSelection()) {
        QApplication::processEvents();
        if (stillOpen && !stillOpen()) {
            break;
        }
        ++count;
        Replace(text, replacement, flags);
    }
    return count;
}

TFindReplaceDialog::TFindReplaceDialog(bool replace, TFindInClip& finder, QWidget* parent)
    : QDialog(parent), finder_(finder), replace_(replace) {
    setObjectName(replace ? QStringLiteral("ReplaceDialog1") : QStringLiteral("FindDialog1"));
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    setModal(false);

    auto* fields = new QFormLayout;
    findText_ = new QLineEdit(this);
    fields->addRow(QStringLiteral("Fi&nd what:"), findText_);
    if (replace) {
        replaceText_ = new QLineEdit(this);
        fields->addRow(QStringLiteral("Re&place with:"), replaceText_);
    }
    wholeWord_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(wholeWord_);
    left->addWidget(matchCase_);
    left->addStretch();

    auto* right = new QVBoxLayout;
    findNext_ = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext_->setDefault(true);
    right->addWidget(findNext_);
    if (replace) {
        replaceButton_ = new QPushButton(QStringLiteral("&Replace"), this);
        replaceAll_ = new QPushButton(QStringLiteral("Replace &All"), this);
        right->addWidget(replaceButton_);
        right->addWidget(replaceAll_);
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    right->addWidget(cancel);
    right->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    auto updateButtons = [this] {
        const bool any = !findText_->text().isEmpty();
        findNext_->setEnabled(any);
        if (replaceButton_) {
            replaceButton_->setEnabled(any);
            replaceAll_->setEnabled(any);
        }
    };
    connect(findText_, &QLineEdit::textChanged, this, updateButtons);
    updateButtons();

    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(findNext_, &QPushButton::clicked, this,
            [this] { finder_.FindNext(findText_->text(), Flags()); });
    if (replace) {
        connect(replaceButton_, &QPushButton::clicked, this, [this] {
            replaceRunning_ = true;
            finder_.Replace(findText_->text(), replaceText_->text(), Flags());
            replaceRunning_ = false;
        });
        connect(replaceAll_, &QPushButton::clicked, this, [this] {
            replaceRunning_ = true;
            finder_.ReplaceAll(findText_->text(), replaceText_->text(), Flags(),
                               [this] { return replaceRunning_; });
            replaceRunning_ = false;
        });
    }
}

QTextDocument::FindFlags TFindReplaceDialog::Flags() const {
    QTextDocument::FindFlags flags;
    if (wholeWord_->isChecked()) {
        flags |= QTextDocument::FindWholeWords;
    }
    if (matchCase_->isChecked()) {
        flags |= QTextDocument::FindCaseSensitively;
    }
    return flags;
}

void TFindReplaceDialog::Open(const QString& selection) {
    if (replace_) {
        findText_->setText(selection);
    }
    if (parentWidget()) {
        move(parentWidget()->window()->geometry().topLeft() + QPoint(15, 90));
    }
    show();
    raise();
    activateWindow();
    findText_->setFocus();
    findText_->selectAll();
}

void TFindReplaceDialog::hideEvent(QHideEvent* event) {
    // Closing stops a replace-all in progress.
    replaceRunning_ = false;
    QDialog::hideEvent(event);
}

}  // namespace tools
