#pragma once
// The prompt for a clip's comments, opened when a rule asks for them.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "store/Clips.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmGetComments : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmGetComments(QWidget* parent = nullptr);

    // Runs the dialog modally on top of all windows. `bringToFront`, when given, is called
    // once the dialog is shown, to raise it past the window the user is working in. The
    // comment when closed with OK; nothing when closed any other way.
    static std::optional<QString> Ask(QWidget* parent,
                                      const std::function<void(QWidget&)>& bringToFront = {});

    QLabel* lblPrompt = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* btnOK = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    void btnOKClick();
};

// The comment prompt AddClip uses: TfrmGetComments::Ask.
TCommentPrompt MakeGetCommentsPrompt(QWidget* parent,
                                     std::function<void(QWidget&)> bringToFront = {});
