#pragma once
// The clip editor's formatting toolbar (`EditBar`): save, undo, the clipboard buttons, font
// name and size, bold, italic, underline, alignment, bullets, the font dialog and full view.

#include <QToolBar>
#include <functional>

class QAction;
class QComboBox;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;

class TEditorToolbar : public QToolBar {
    Q_OBJECT

  public:
    explicit TEditorToolbar(QTextEdit& editor, QWidget* parent = nullptr);

    // Sets the controls from the editor's selection; their handlers stay quiet meanwhile.
    void SyncFromSelection();
    // CopyButton and CutButton follow the editor's selection.
    void UpdateClipboardButtons();
    bool Syncing() const { return syncing_; }

    // The editor gets the focus after a font change only once the window's first activation
    // is over and the editor can take it.
    void SetFocusAllowed(std::function<bool()> allowed) { focusAllowed_ = std::move(allowed); }

    QAction* tbEVSave = nullptr;
    QAction* tbEVPrint = nullptr;
    QAction* UndoButton = nullptr;
    QAction* CutButton = nullptr;
    QAction* CopyButton = nullptr;
    QAction* PasteButton = nullptr;
    QComboBox* FontName = nullptr;
    QSpinBox* FontSize = nullptr;
    QAction* BoldButton = nullptr;
    QAction* ItalicButton = nullptr;
    QAction* UnderlineButton = nullptr;
    QAction* LeftAlign = nullptr;
    QAction* CentreAlign = nullptr;
    QAction* RightAlign = nullptr;
    QAction* BulletsButton = nullptr;
    QAction* tbEVFont = nullptr;
    QAction* tbEVFullScr = nullptr;

  signals:
    void SaveRequested();
    void FontDialogRequested();
    void FullViewRequested();

  private:
    QAction* AddButton(const QString& name, const QString& text, const QString& tip,
                       const QString& status, bool checkable);
    void FontNameChanged(const QString& family);
    void FontSizeChanged(int size);
    void ApplyStyle(const QTextCharFormat& format);
    void AlignmentChosen(Qt::Alignment alignment);
    void BulletsToggled(bool on);
    void FocusEditor();

    QTextEdit& editor_;
    bool syncing_ = false;
    std::function<bool()> focusAllowed_;
};
