#pragma once
#include <optional>
// The Options dialog: edits the settings on four pages, moves the data folder, clears the
// browser and e-mail histories and keeps the start-with-the-desktop entry.

#include <QDialog>
#include <functional>

#include "platform/Platform.h"
#include "store/Retention.h"
#include "store/Settings.h"
#include "ui/DataMove.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TClipStore;

inline const QString kAutostartName = QStringLiteral("Hoardwell");
inline const QString kHunspellFolder = QStringLiteral("/usr/share/hunspell");
// The .dic file the spell checker loads; empty means its built-in default.
inline const QString kSpellDictionarySetting = QStringLiteral("SpellDictionary");

// What the main window lends the dialog while it is open.
struct TOptionsContext {
    TClipStore& store;
    platform::IPlatform& platform;
    TSettings settings;  // as last loaded
    QString dataDir;
    QString programPath;  // the start entry's command
    bool browserAvailable = false;
    bool autoExpand = false;  // the tree's option
    int imageScale = 0;       // the current image display mode
    // Empties the built-in browser's address list.
    std::function<void()> clearBrowserHistory;
    // Releases the paste-picker hotkey so its keys can be typed into the hotkey box.
    std::function<void()> unregisterPickerHotkey;
    // Asks for a sound file; empty when cancelled. A file dialog when not set.
    std::function<QString(QWidget*)> chooseWavFile;
    QString hunspellFolder = kHunspellFolder;
};

// Runs a data-move copy on a worker thread behind a modal progress dialog whose Cancel stops
// it; the window stays responsive meanwhile. Returns the job's outcome.
TCopyOutcome RunCopyWithProgress(QWidget* parent, const TCopyJob& job, TCopyProgress& progress);

class TfrmSettings : public QDialog {
    Q_OBJECT

  public:
    // `defRule` and `trashRule` are the rules of the default category and the Trash; OK sets
    // them, the caller writes them back after the dialog closes, by either button.
    TfrmSettings(TOptionsContext context, TPurgeOptions& defRule, TPurgeOptions& trashRule,
                 QWidget* parent = nullptr);

    // The data folder in use after the dialog: the new one when the database moved.
    QString DataDir() const { return context_.dataDir; }
    bool DataMoved() const { return dataMoved_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private slots:
    void chkPastePickerClick(bool checked);
    void btnWavBrowseClick();
    void DataBrowseBtnClick();
    void btnDelWebClick();
    void btnDelEmailClick();
    void Button1Click();
    void btnOKClick();
    void btnCancelClick();

  private:
    QWidget* BuildGeneral();
    QWidget* BuildAppearance();
    QWidget* BuildInternet();
    QWidget* BuildAdvanced();
    void FormShow();
    void Centre();
    // Checks every number and the target folder; shows the first problem and answers false.
    bool Validate();
    void WriteSettings();
    void MoveData();
    QString DeleteDataFile(const QString& name);

    TOptionsContext context_;
    TPurgeOptions& defRule_;
    TPurgeOptions& trashRule_;
    bool dataMoved_ = false;
    bool shown_ = false;
    // The saved password could not be read: it is kept as it is unless the user types anew.
    bool passUnreadable_ = false;
    bool passEdited_ = false;
    std::optional<QString> sealedPass_;  // what WriteSettings stores; nullopt: leave it

    QTabWidget* pageControl;
    // General
    QSpinBox* txtNumClips;
    QCheckBox* chkPastePicker;
    QKeySequenceEdit* hkPastePicker;
    QLabel* lblHotkeyWay;
    QCheckBox* chkShowTrash;
    QButtonGroup* dblClickGrp;
    QCheckBox* chkWavFile;
    QLineEdit* txtWavFile;
    QPushButton* btnWavBrowse;
    QCheckBox* chkStartMin;
    QCheckBox* chkWinStart;
    QCheckBox* chkCloseButton;
    QCheckBox* chkBackup;
    QSpinBox* txtNumBaks;
    QCheckBox* chkIgnoreHDROPS;
    QCheckBox* chkLiveSpelling;
    QPushButton* Button1;
    // Appearance
    QComboBox* cboCommentsFont;
    QLineEdit* txtSizeCommentsFont;
    QComboBox* cboClipFont;
    QLineEdit* txtSizeClipFont;
    QComboBox* cboListFont;
    QLineEdit* txtSizeListFont;
    QComboBox* cboCatFont;
    QLineEdit* txtSizeCatFont;
    QCheckBox* chkEnableURLs;
    QComboBox* cboColors;
    QCheckBox* chkAutoExpand;
    QCheckBox* chkExpandOnStart;
    QCheckBox* chkSplash;
    QButtonGroup* rgImageClips;
    // Internet
    QButtonGroup* rgLaunchURL;
    QWidget* rgLaunchURLBox;
    QCheckBox* chkAltIE;
    QLineEdit* txtAltIE;
    QLineEdit* txtEmail;
    QLineEdit* txtSMTP;
    QLineEdit* txtSMTPUser;
    QLineEdit* txtSMTPPass;
    QPushButton* btnDelWeb;
    QPushButton* btnDelEmail;
    // Advanced
    QCheckBox* chkIgnoreText;
    QLineEdit* txtTextSize;
    QCheckBox* chkIgnoreImage;
    QLineEdit* txtImageSize;
    QLineEdit* txtCopyLimit;     // CopyLimitMB
    QLineEdit* txtPictureLimit;  // PictureLimitMP
    QCheckBox* chkDelDef;
    QLineEdit* txtDefDays;
    QCheckBox* chkDelTrash;
    QLineEdit* txtTrashDays;
    QLineEdit* txtDataLoc;
    QPushButton* DataBrowseBtn;

    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// The spell checker's own settings: which installed Hunspell dictionary it uses.
class TfrmSpellOptions : public QDialog {
    Q_OBJECT

  public:
    TfrmSpellOptions(TClipStore& store, const QString& folder, QWidget* parent = nullptr);
    // The .dic files of `folder`, sorted.
    static QStringList InstalledDictionaries(const QString& folder);

  private:
    void btnOKClick();

    TClipStore& store_;
    QString folder_;
    class QListWidget* lstDictionaries;
};
