#pragma once
// The clip properties dialog: the facts of one clip, its editable texts, comments and hotkey.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "platform/Platform.h"
#include "ui/Icons.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TClipStore;

// What Save stored, for the caller to show in the clip list and the comments box.
struct TClipPropertiesSaved {
    QString name;    // as typed; the list shows it trimmed
    QString window;  // as typed
    QString url;     // as typed
    QString notes;
    QString hotkeyChars;  // empty: no hotkey
    int hotkeyAction = 0;
    QString hotkeyText;  // the list's Hotkey column (FormatHotkeyText)
};

// The five clip-type pictures of the dialog: the ones drawn in Icons.
using TClipTypeIcon = icons::TClipPicture;

TClipTypeIcon ClipTypeIconFor(const QString& type, const QString& url);

inline const QString kDuplicateHotkey =
    QStringLiteral("The HotKey you have chosen is already in use, Please re-select.");

class TfrmProperties : public QDialog {
    Q_OBJECT

  public:
    // `owner` is the main window the dialog centres on. `hotkeys` tells how hotkeys work in this
    // session; without it the program registers them itself, as on X11.
    TfrmProperties(TClipStore& store, qint64 clipRowId, QWidget* owner,
                   const platform::IHotkeys* hotkeys = nullptr);
    ~TfrmProperties() override;

    // Runs the dialog modally for one clip. `afterClose` runs once the dialog is gone, whether
    // it saved or not (the clip hotkeys are registered afresh there). Answers what was saved.
    static std::optional<TClipPropertiesSaved> Execute(TClipStore& store, qint64 clipRowId,
                                                       QWidget* owner,
                                                       const std::function<void()>& afterClose,
                                                       const platform::IHotkeys* hotkeys = nullptr);

    // Set once Save stored the clip.
    const std::optional<TClipPropertiesSaved>& Saved() const { return saved_; }
    bool ClipFound() const { return found_; }
    TClipTypeIcon TypeIcon() const { return typeIcon_; }

    QTabWidget* tc() const { return tc_; }
    QLabel* imgtyp() const { return imgtyp_; }
    QLabel* lblType() const { return lblType_; }
    QLabel* lblSize() const { return lblSize_; }
    QLabel* lblDate() const { return lblDate_; }
    QLineEdit* txtName() const { return txtName_; }
    QLineEdit* txtWindow() const { return txtWindow_; }
    QLineEdit* txtURL() const { return txtURL_; }
    QGroupBox* grpHot() const { return grpHot_; }
    QCheckBox* chkHotKey() const { return chkHotKey_; }
    QComboBox* cboSysKeys() const { return cboSysKeys_; }
    QComboBox* cboHotKey() const { return cboHotKey_; }
    QCheckBox* chkPaste() const { return chkPaste_; }
    QCheckBox* chkSendkeys() const { return chkSendkeys_; }
    QLabel* lblHotkeyWay() const { return lblHotkeyWay_; }
    QPlainTextEdit* memo() const { return memo_; }
    QPushButton* btnOK() const { return btnOK_; }
    QPushButton* btnCancel() const { return btnCancel_; }

    // Handlers.
    void FormShow();
    void tcChange(int index);
    void chkHotKeyClick(bool checked);
    void cboSysKeysChange(int index);
    void chkPasteClick(bool checked);
    void chkSendkeysClick(bool checked);
    void btnOKClick();

    // The hotkey text the controls stand for; empty without a hotkey.
    QString HotkeyChars() const;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void LoadClip();
    void ShowHotkeyWay();

    TClipStore& store_;
    qint64 clipRowId_;
    const platform::IHotkeys* hotkeys_;
    bool shown_ = false;
    bool found_ = false;
    qint64 categoryId_ = 0;
    QString size_;
    QString type_;
    TClipTypeIcon typeIcon_ = TClipTypeIcon::Text;
    std::optional<TClipPropertiesSaved> saved_;

    QTabWidget* tc_ = nullptr;
    QLabel* imgtyp_ = nullptr;
    QLabel* lblType_ = nullptr;
    QLabel* lblSize_ = nullptr;
    QLabel* lblDate_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QLineEdit* txtWindow_ = nullptr;
    QLineEdit* txtURL_ = nullptr;
    QGroupBox* grpHot_ = nullptr;
    QCheckBox* chkHotKey_ = nullptr;
    QComboBox* cboSysKeys_ = nullptr;
    QLabel* lblHotKeySep_ = nullptr;
    QComboBox* cboHotKey_ = nullptr;
    QCheckBox* chkPaste_ = nullptr;
    QCheckBox* chkSendkeys_ = nullptr;
    QLabel* lblHotkeyWay_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};
