#pragma once
// The main window: it owns the program's long-lived state and composes the subsystems.
// Its start-up and closing sequences live in MainStartup.cpp and MainClose.cpp.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/Platform.h"
#include "store/ClipStore.h"
#include "store/Settings.h"

class QLabel;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QTextEdit;
class QTreeWidget;
class QAction;
class QMenu;

// What the program entry hands the window.
struct TStartupOptions {
    QString rawCommandLine;
    // Advances the splash window's progress bar (0..100); empty without a splash.
    std::function<void(int)> splashProgress;
};

class TfrmMain : public QMainWindow, public ISettingsView {
    Q_OBJECT

  public:
    TfrmMain(platform::IPlatform& platform, TStartupOptions options, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The start-up sequence; a failing step shows its error and skips the rest.
    void FormCreate();
    // Shows the window, or with StartMin = 1 goes straight to the notification area.
    void ShowAtStart();
    // True once every creation step ran.
    bool CreationComplete() const { return creationComplete_; }

    // State other parts and tests read.
    QString DataDir() const { return dataDir_; }
    TClipStore& Store() { return store_; }
    const TSettings& Settings() const { return settings_; }
    bool ListenerMode() const { return listenerMode_; }
    int CopiesMade() const { return copiesMade_; }
    bool BrowserAvailable() const { return browserAvailable_; }
    bool SkipNextCapture = false;

    // The activate message of a second start.
    void HandleInstanceMessage(const QString& message);

    // ISettingsView
    void ApplyFonts(const TSettings& s) override;
    void SetURLColor(int bgr) override;
    void SetAutoExpand(bool on) override;
    void SetMagicPasteChecked(bool on) override;
    void SetCaptureChecked(bool on) override;
    void SetWordWrap(bool on) override;
    void SetURLsActive(bool on) override;
    void RegisterPickerHotkey(const QString& shortcut) override;
    void SetImageScale(int mode) override;
    void SetLiveSpelling(bool on) override;

    void RestoreLayout();
    void RePosition();
    void SaveLayout();
    void FullPane(bool on);
    bool FullPaneOn() const { return fullPane_; }

    QString StatusPanelText(int panel) const;
    void SetStatusPanelText(int panel, const QString& text);

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildWidgets();
    void BuildMenus();
    void SplashProgress(int percent);

    // Creation steps that belong to later subsystems call these.
    void CreateBrowser();
    void OpenStore();
    void SetHelpFile();
    void MoveOffScreen();
    void RunRetention();
    void LoadCategories();
    void JoinClipboardWatch();
    void RouteMessages();
    void RegisterClipHotkeys();
    void ReadIETitleMarker();
    void RegisterFixedHotkeys();
    void FillFontNames();
    void OpenBrowserStartPage();
    void UpdateEmptyTrashCommand();
    void ExpandTreeOnStart();

    void ClipboardHook();
    void AppMessage(quint16 hotkeyId);

    void FormShow();
    void FormActivate();
    void FormCloseQuery();
    void FormClose();
    void LeaveClipboardWatch();
    void UnregisterAllHotkeys();

    platform::IPlatform& platform_;
    TStartupOptions options_;
    TClipStore store_;
    TSettings settings_;

    QString dataDir_;
    bool listenerMode_ = false;
    bool firstActivationPending_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool creationComplete_ = false;
    bool browserAvailable_ = false;
    bool filterAttached_ = false;
    bool hiddenToTray_ = false;
    bool fullPane_ = false;
    bool shownOnce_ = false;
    int copiesMade_ = 0;
    int savedLeftEdge_ = 0;
    QString helpFile_;
    quint16 atomPrevClip_ = 0;
    quint16 atomNextClip_ = 0;

    // Widgets
    QSplitter* Splitter1_ = nullptr;  // tree | right side
    QSplitter* HSplit_ = nullptr;     // list / viewer
    QTreeWidget* etCategories_ = nullptr;
    QTableView* lstDetails_ = nullptr;
    QTabWidget* tc1_ = nullptr;
    QTextEdit* EditView_ = nullptr;
    QTextEdit* memoComments_ = nullptr;
    QLabel* statusPanels_[3] = {nullptr, nullptr, nullptr};
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;

    QAction* mnuMagicPaste_ = nullptr;
    QAction* popMagicPaste_ = nullptr;
    QAction* mnuCaptureOn_ = nullptr;
    QAction* popCaptureOn_ = nullptr;
    QAction* mnuWordWrap_ = nullptr;
    QAction* mnuReconnect_ = nullptr;
    QAction* mnuReconnectSeparator_ = nullptr;
    QAction* mnuEmptyTrash_ = nullptr;
    QAction* mnuFullPane_ = nullptr;
    QAction* mnuExit_ = nullptr;

    int savedTreeWidth_ = 0;
    int savedListHeight_ = 0;
    int urlColor_ = 16711680;
    bool urlsActive_ = true;
    int imageScale_ = 0;
    bool liveSpelling_ = true;
    bool autoExpand_ = false;
};
