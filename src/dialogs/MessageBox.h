#pragma once
// The program's modal message boxes and modal dialog runs, behind one seam so that tests can
// answer them: while a TScriptedMessages (or TScriptedDialogs) object lives, nothing is shown;
// the test's queued answers (or its handler) stand in for the user.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace hwui {

enum class Answer { Ok, Cancel, Yes, No };
enum class Kind { Information, Warning, Error, Confirmation };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

// Shows a box and returns the button pressed. Closing the box with Escape or the window's close
// button answers the box's escape button (Cancel, or No for Yes/No). `defaultAnswer` is the
// button Enter presses; it must be one of `buttons`.
Answer Ask(QWidget* parent, Kind kind, const QString& text, Buttons buttons, Answer defaultAnswer);

// One OK button.
void Inform(QWidget* parent, const QString& text);
void Warn(QWidget* parent, const QString& text);
void Error(QWidget* parent, const QString& text);

// Runs a modal dialog (QDialog::exec) and returns its result code.
int ExecDialog(QDialog& dialog);

// What a scripted box was asked and what it answered.
struct TShownMessage {
    Kind kind;
    QString text;  // exactly as the program passed it
    Buttons buttons;
    Answer answer;
    bool answeredByDefault;  // no answer was queued: the escape button was taken
};

// While alive, message boxes are recorded instead of shown. Ask takes the next queued answer;
// with none queued it answers the box's escape button (and marks it so).
class TScriptedMessages {
  public:
    TScriptedMessages();
    ~TScriptedMessages();
    TScriptedMessages(const TScriptedMessages&) = delete;
    TScriptedMessages& operator=(const TScriptedMessages&) = delete;

    void QueueAnswer(Answer answer);
    const QList<TShownMessage>& Shown() const { return shown_; }
    QStringList Texts() const;
    int PendingAnswers() const { return int(queue_.size()); }
    void Clear();

    // Used by the boxes themselves.
    Answer Take(Kind kind, const QString& text, Buttons buttons);

  private:
    QList<Answer> queue_;
    QList<TShownMessage> shown_;
};

// While alive, ExecDialog shows the dialog without a nested event loop and calls `handler`,
// which plays the user (fills fields, clicks buttons) and returns the result code to answer;
// the dialog is hidden afterwards.
class TScriptedDialogs {
  public:
    explicit TScriptedDialogs(std::function<int(QDialog&)> handler);
    ~TScriptedDialogs();
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    void SetHandler(std::function<int(QDialog&)> handler) { handler_ = std::move(handler); }
    int Runs() const { return runs_; }

    int Run(QDialog& dialog);

  private:
    std::function<int(QDialog&)> handler_;
    int runs_ = 0;
};

}  // namespace hwui
