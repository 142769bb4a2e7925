#pragma once
// Find and replace inside the text of the shown clip, and the modeless find and replace
// dialogs that drive it.
#include <QDialog>
#include <QTextDocument>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace tools {

class TFindInClip {
  public:
    // `showEditor` makes the Clip tab active (as a tab change does) before a match is shown.
    TFindInClip(QTextEdit& editor, std::function<void()> showEditor, QWidget* messageParent);

    // Searches forward from just after the current selection's start. Selects the match, or
    // reports "End of document reached." and puts the caret at the start.
    bool FindNext(const QString& text, QTextDocument::FindFlags flags);
    // Replaces the selection (when there is one) by `replacement`, then finds the next match.
    bool Replace(const QString& text, const QString& replacement, QTextDocument::FindFlags flags);
    // Replaces and finds until no match is left or `stillOpen` turns false. Pending events run
    // between replacements. Returns the number of replacements.
    int ReplaceAll(const QString& text, const QString& replacement, QTextDocument::FindFlags flags,
                   const std::function<bool()>& stillOpen);

  private:
    QTextEdit& editor_;
    std::function<void()> showEditor_;
    QWidget* messageParent_;
};

// The find dialog (`FindDialog1`) or, with `replace`, the replace dialog (`ReplaceDialog1`).
// Modeless; keeps its texts between uses. Forward search only.
class TFindReplaceDialog : public QDialog {
    Q_OBJECT

  public:
    TFindReplaceDialog(bool replace, TFindInClip& finder, QWidget* parent = nullptr);

    // Shows the dialog 15 by 90 pixels from the main window's corner; the replace dialog takes
    // the editor's selection as its search text.
    void Open(const QString& selection = {});

    QLineEdit* FindText() const { return findText_; }
    QLineEdit* ReplaceText() const { return replaceText_; }
    QCheckBox* WholeWord() const { return wholeWord_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QPushButton* FindNextButton() const { return findNext_; }
    QPushButton* ReplaceButton() const { return replaceButton_; }
    QPushButton* ReplaceAllButton() const { return replaceAll_; }
    QTextDocument::FindFlags Flags() const;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    TFindInClip& finder_;
    bool replace_;
    bool replaceRunning_ = false;
    QLineEdit* findText_ = nullptr;
    QLineEdit* replaceText_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QPushButton* replaceButton_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
};

}  // namespace tools
