#pragma once
// The paste picker: a small borderless list of the newest clips at the caret.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

#include "platform/Platform.h"

class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class TClipStore;
class TPasteDelivery;
class TClipHotkeys;
class TSendKeys;
struct TSettings;

struct TPickerRow {
    qint64 RowId = 0;
    QString Name;
};

constexpr int kPickerRows = 10;
// Typing narrows the list to this many of the newest clips holding the text.
constexpr int kPickerFilterRows = 50;

// The newest clips, without those in the Trash unless ShowTrash is "1".
std::vector<TPickerRow> PickerQuery(TClipStore& store, const TSettings& settings);

// The picker's top-left corner for a form of `size` opened at `at`, kept on `screen` and off
// the taskbar.
QPoint PickerPlacement(QPoint at, QSize size, QRect screen, platform::TaskbarEdge edge,
                       QRect taskbar);

class TfrmCTRLV : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmCTRLV(QWidget* parent = nullptr);

    QListWidget* lstClips() const { return lstClips_; }
    // Shows what has been typed; empty and hidden until then.
    QLineEdit* txtFilter() const { return txtFilter_; }
    QString FilterText() const;
    // The clips listed, line by line; the first one selected.
    void SetRows(std::vector<TPickerRow> rows);
    // More clips at the end of the list, the selection kept.
    void AddRows(const std::vector<TPickerRow>& rows);
    const std::vector<TPickerRow>& Rows() const { return rows_; }
    QPushButton* btnCancel() const { return btnCancel_; }
    QMenu* PopupMenu1() const { return PopupMenu1_; }
    QAction* mnuPasteItem() const { return pasteItem_; }
    QAction* mnuItemPreview() const { return previewItem_; }

    // Closes the picker with the cancel result when it is showing (the program lost focus).
    void CancelIfVisible();
    // Selects the line under `pos` (list coordinates) and opens the menu there.
    void OpenMenuAt(QPoint pos);

    // Runs once the form is on screen; the picker brings itself to the front with it.
    std::function<void()> onShown;
    // Runs when the typed text changed (empty: typing was undone).
    std::function<void(const QString&)> onFilterChanged;

    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void SetFilterText(const QString& text);
    // Typing, Backspace and Escape on the list; true when the key was used.
    bool FilterKey(QKeyEvent* key);

    QListWidget* lstClips_ = nullptr;
    QLineEdit* txtFilter_ = nullptr;
    std::vector<TPickerRow> rows_;
    QPushButton* btnCancel_ = nullptr;
    QMenu* PopupMenu1_ = nullptr;
    QAction* pasteItem_ = nullptr;
    QAction* previewItem_ = nullptr;
    bool wasActive_ = false;
    bool closing_ = false;  // hiding deactivates the form; that is no cancel
};

// What the picker needs from the main window.
class IPickerHost {
  public:
    virtual ~IPickerHost() = default;
    virtual platform::WinId MainWindowId() = 0;
    virtual QPoint MousePosition() = 0;
    // The screen holding `at`.
    virtual QRect ScreenRect(QPoint at) = 0;
    // Hides the main window and marks it hidden for the tray's show/hide toggle.
    virtual void HideMainWindow() = 0;
    // The open picker, or null; the main window cancels it when the program loses focus.
    virtual void SetPickerForm(TfrmCTRLV* form) = 0;
};

struct TPickerServices {
    TClipStore& store;
    const TSettings& settings;
    TPasteDelivery& delivery;
    TClipHotkeys& hotkeys;
    TSendKeys& sender;
    platform::IPlatform& platform;
};

class TPastePicker {
  public:
    // Shows the form modally and answers its result; tests replace it to drive the form.
    using TExec = std::function<int(TfrmCTRLV&)>;

    TPastePicker(TPickerServices services, IPickerHost& host);
    void SetExec(TExec exec) { exec_ = std::move(exec); }

    // The picker hotkey: a plain Ctrl+V inside the main window, else the picker at the caret
    // (at the mouse pointer when no caret can be read) and delivery of the chosen clip.
    void PastePicker();

  private:
    TPickerServices s_;
    IPickerHost& host_;
    TExec exec_;
};
