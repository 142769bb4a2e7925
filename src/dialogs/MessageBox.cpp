#include "MessageBox.h"

#include <QDialog>
#include <QMessageBox>

namespace hwui {

namespace {

TScriptedMessages* gScriptedMessages = nullptr;
TScriptedDialogs* gScriptedDialogs = nullptr;

Answer EscapeAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            return Answer::Cancel;
    }
    return Answer::Cancel;
}

QMessageBox::StandardButton ToStandard(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons ToStandard(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return QMessageBox::Ok;
        case Buttons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case Buttons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case Buttons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToIcon(Kind kind) {
    switch (kind) {
        case Kind::Information:
            return QMessageBox::Information;
        case Kind::Warning:
            return QMessageBox::Warning;
        case Kind::Error:
            return QMessageBox::Critical;
        case Kind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

Answer FromStandard(int button, Buttons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return EscapeAnswer(buttons);
    }
}

}  // namespace

Answer Ask(QWidget* parent, Kind kind, const QString& text, Buttons buttons, Answer defaultAnswer) {
    if (gScriptedMessages) {
        return gScriptedMessages->Take(kind, text, buttons);
    }
    // Texts keep Windows line ends where they are quoted; a label wants plain line feeds.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(ToIcon(kind), QStringLiteral("Hoardwell"), shown, ToStandard(buttons), parent);
    box.setDefaultButton(ToStandard(defaultAnswer));
    box.setEscapeButton(ToStandard(EscapeAnswer(buttons)));
    return FromStandard(box.exec(), buttons);
}

void Inform(QWidget* parent, const QString& text) {
    Ask(parent, Kind::Information, text, Buttons::Ok, Answer::Ok);
}

void Warn(QWidget* parent, const QString& text) {
    Ask(parent, Kind::Warning, text, Buttons::Ok, Answer::Ok);
}

void Error(QWidget* parent, const QString& text) {
    Ask(parent, Kind::Error, text, Buttons::Ok, Answer::Ok);
}

int ExecDialog(QDialog& dialog) {
    if (gScriptedDialogs) {
        return gScriptedDialogs->Run(dialog);
    }
    return dialog.exec();
}

// ---- TScriptedMessages ------------------------------------------------------------------

TScriptedMessages::TScriptedMessages() {
    gScriptedMessages = this;
}

TScriptedMessages::~TScriptedMessages() {
    if (gScriptedMessages == this) {
        gScriptedMessages = nullptr;
    }
}

void TScriptedMessages::QueueAnswer(Answer answer) {
    queue_.append(answer);
}

QStringList TScriptedMessages::Texts() const {
    QStringList texts;
    for (const TShownMessage& m : shown_) {
        texts << m.text;
    }
    return texts;
}

void TScriptedMessages::Clear() {
    queue_.clear();
    shown_.clear();
}

Answer TScriptedMessages::Take(Kind kind, const QString& text, Buttons buttons) {
    bool byDefault = queue_.isEmpty();
    Answer answer = byDefault ? EscapeAnswer(buttons) : queue_.takeFirst();
    shown_.append({kind, text, buttons, answer, byDefault});
    return answer;
}

// ---- TScriptedDialogs -------------------------------------------------------------------

TScriptedDialogs::TScriptedDialogs(std::function<int(QDialog&)> handler)
    : handler_(std::move(handler)) {
    gScriptedDialogs = this;
}

TScriptedDialogs::~TScriptedDialogs() {
    if (gScriptedDialogs == this) {
        gScriptedDialogs = nullptr;
    }
}

int TScriptedDialogs::Run(QDialog& dialog) {
    ++runs_;
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    int result = handler_ ? handler_(dialog) : int(QDialog::Rejected);
    dialog.hide();
    return result;
}

}  // namespace hwui
