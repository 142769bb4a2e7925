#pragma once
// The main window: it owns the program's long-lived state and composes the subsystems.
// Its start-up and closing sequences live in MainStartup.cpp and MainClose.cpp.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include <QTimer>

#include "capture/CapturePipeline.h"
#include "capture/ClipboardMonitor.h"
#include "paste/ClipHotkeys.h"
#include "paste/ForegroundTracker.h"
#include "paste/PasteDelivery.h"
#include "paste/PastePicker.h"
#include "paste/SendKeys.h"
#include "platform/Platform.h"
#include "rules/RuleModel.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/DebrisSweep.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"
#include "ui/CategoryTree.h"
#include "ui/ClipList.h"
#include "ui/ClipViewer.h"
#include "ui/ToolbarIcons.h"
#include "ui/WebBrowser.h"

class QLabel;
class QSplitter;
class QAction;
class QMenu;
class QToolBar;
class TSpellChecker;
class TPrinting;
class TScreenCapture;
class TWindowCaptureHost;
namespace cli {
struct TCliRequest;
}
namespace searchindex {
class TIndexer;
}
class QLineEdit;
namespace tools {
class TClipFilter;
class TClipTools;
class TFindInClip;
class TFindReplaceDialog;
}  // namespace tools

// What the program entry hands the window.
struct TStartupOptions {
    QString rawCommandLine;
    // Advances the splash window's progress bar (0..100); empty without a splash.
    std::function<void(int)> splashProgress;
};

class TfrmMain : public QMainWindow,
                 public ISettingsView,
                 public ICategoryTreeHost,
                 public IClipListHost,
                 public IClipViewerHost,
                 public ICaptureHost,
                 public IPasteHost,
                 public IPickerHost,
                 public IWebBrowserHost {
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
    // Ends the program from outside the window (a termination signal): the event loop ends,
    // then the closing sequence runs with its errors written to standard error.
    void EndProgram();
    // The session manager's request to save: the editor, the tree state and the layout.
    void CommitSession();

    // State other parts and tests read.
    QString DataDir() const { return dataDir_; }
    TClipStore& Store() { return store_; }
    const TSettings& Settings() const { return settings_; }
    bool ListenerMode() const { return monitor_.ListenerMode(); }
    int CopiesMade() const { return int(monitor_.CopiesMade()); }
    bool BrowserAvailable() const { return browserAvailable_; }
    TCategoryTree& Tree() { return *etCategories_; }
    TClipList& List() { return *lstDetails_; }
    TClipViewer& Viewer() { return *viewer_; }
    TClipboardMonitor& Monitor() { return monitor_; }
    TPasteDelivery& Delivery() { return delivery_; }
    TEditCache& EditCache() { return editCache_; }

    // The activate message of a second start.
    void HandleInstanceMessage(const QString& message);
    // A command from the command line; answered through `reply`.
    void HandleInstanceRequest(const platform::InstanceRequest& request,
                               const platform::IInstance::Reply& reply);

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
    using IClipViewerHost::FullPane;
    bool FullPaneOn() const { return fullPane_; }

    QString StatusPanelText(int panel) const;
    void SetStatusPanelText(int panel, const QString& text) override;

    // ICategoryTreeHost
    void LoadClipList(qint64 categoryId) override;
    int ClipCount() const override;
    void ShowFirstClip() override;
    void ClearClipList() override;
    void ResetViewer() override;
    void CommitEditor() override;
    void CreateWelcomeClip(qint64 defaultCategoryId) override;
    QString StatusPanel(int panel) const override { return StatusPanelText(panel); }
    void SetStatusPanel(int panel, const QString& text) override {
        SetStatusPanelText(panel, text);
    }
    bool IsClosing() const override { return closing_; }
    QList<qint64> SelectedClipIds() const override;
    void MoveClip(qint64 categoryId, qint64 clipId) override;
    void MoveClipsToCategory(const QList<qint64>& clipIds, qint64 categoryId) override;
    void ClipsDeleted() override { RegisterClipHotkeys(); }

    // IClipListHost
    void lstDetailsClick() override;
    void DeleteSelectedClips() override;
    void OpenClipProperties() override;
    void CopySelectedClip() override;
    void SetListStatus(const QString& text) override { SetStatusPanelText(2, text); }
    bool ListEventsSilenced() const override { return closing_ || deleting_ || searchOpen_; }

    // IClipViewerHost
    void CopyClip(qint64 clipId) override;
    void CopyPicture(const TImageCache& picture) override;
    void LaunchURL(const QString& address) override;
    bool URLOnSelect() const override;
    void OpenClipURL(const QString& address) override;
    void FullPane() override { FullPane(!fullPane_); }
    bool FirstActivationOver() const override { return !firstActivationPending_; }
    void SaveTreeState() override;
    void RestoreReformatBackup() override;

    // ICaptureHost
    bool MainWindowInFront() override;
    bool BrowserVisible() override { return viewer_->BrowserShown(); }
    QString CurrentBrowserURL() override { return delivery_.CurrentBrowserURL; }
    QString BuiltInBrowserURL() override {
        return webBrowser_ ? webBrowser_->CurrentURL() : QString();
    }
    QString DefaultCategoryId() override;
    void ShowAddedClip(const TAddClipResult& result, const QString& categoryId) override;
    void ForgetShownRow() override;
    // Called around each capture.
    void PauseWindowTracker() override {
        ++capturesRunning_;
        windowTracker_.Pause();
    }
    void ResumeWindowTracker() override;
    void MakeWindowActive(platform::WinId window) override { delivery_.MakeWindowActive(window); }
    void SendKeystrokes(const QString& keys) override;
    void ShowError(const QString& message) override;
    void ReportCapture(const QString& text, bool problem) override;

    // IPasteHost
    platform::WinId MainWindowId() override { return winId(); }
    bool IsOwnWindow(platform::WinId w) override;
    void SetSkipNextCapture() override { monitor_.SetSkipNextCapture(); }
    void SetEditorsReadOnly(bool on) override;
    QString StatusPanelText(int panel) override {
        return std::as_const(*this).StatusPanelText(panel);
    }

    // IPickerHost
    QPoint MousePosition() override;
    QRect ScreenRect(QPoint at) override;
    void HideMainWindow() override;
    void SetPickerForm(TfrmCTRLV* form) override { pickerForm_ = form; }
    TPastePicker& Picker() { return picker_; }

    // IWebBrowserHost
    QString BrowserDataDir() const override { return dataDir_; }
    std::optional<QString> SelectedClipURL() const override;
    TWebBrowser* WebBrowser() { return webBrowser_; }

    // Commands
    void NewManualEntry();
    // The command with this name (menu item, pop-up item or toolbar button), or null.
    QAction* Command(const QString& name) const { return commands_.value(name); }
    // Enables or disables the named commands; unknown names are ignored.
    void ApplyCommandStates(const TCommandStates& states);
    void HideToTray();
    void ShowFromTray(bool fromIconClick);
    bool HiddenToTray() const { return hiddenToTray_; }
    QMenu* TrayMenu() const { return trayMenu_; }
    void Refresh();
    void Options2Click();
    void BackupDatabase1Click();
    void EmptyTrash1Click();
    void Find1Click();
    void FilterSelectedClips();
    void ShowAbout();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildWidgets();
    void BuildMenus();
    void BuildFileMenu();
    void BuildEditMenu();
    void BuildViewMenu();
    void BuildCategoriesMenu();
    void BuildToolsMenu();
    void BuildHelpMenu();
    void BuildToolBar();
    void BuildPopups();
    void BuildTrayMenu();
    QAction* AddCommand(QMenu* menu, const QString& name, const QString& caption,
                        const QString& hint, std::function<void()> run,
                        const QKeySequence& shortcut = {}, bool enabled = true);
    QAction* AddToolButton(const QString& name, TToolbarIcon icon, const QString& like,
                           bool enabled);
    void Run(const std::function<void()>& command);
    void RunCommand(const QString& name);
    QMenu* AddMenu(QMenu* parent, const QString& name, const QString& caption,
                   const QString& hint = {});
    void SetCommandHandler(const QString& name, std::function<void()> run);
    void TrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void ShowHoardwell1Click();
    void OpenHelp(int context);
    void mnuHKsClick();
    void mnuPropClick();
    void LaunchSelectedURL();
    void FindInClip(bool replace);
    void CreateCommandHelpers();
    qint64 CurrentOrDefaultCategory();
    void LoadSpellChecker();
    void SetEmptyTrashEnabled(bool on);
    void SplashProgress(int percent);

    // Creation steps that belong to later subsystems call these.
    void CreateBrowser();
    void OpenStore();
    void StartDebrisSweep();
    void SetHelpFile();
    void MoveOffScreen();
    void RunRetention();
    // The search index: made for a store that has none, then kept in step in the background,
    // its first build's progress in the status bar. Again after the data folder moved.
    void StartSearchIndex();
    void StopSearchIndex();
    // The toolbar's filter box: the list shows the clips of every category that hold the
    // text, newest first, until the box is cleared.
    void AddFilterBox();
    void ApplyListFilter(const QString& text);
    void TakeFilterHits();
    void EndListFilter();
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

    platform::InstanceAnswer AddFromCommandLine(const cli::TCliRequest& request,
                                                const QString& text);
    void AppMessage(quint16 hotkeyId);
    void ListHotkey(THotkeyTarget target);

    void FormShow();
    void ApplyListSettings();
    void FormActivate();
    void FormCloseQuery();
    void FormClose();
    bool CloseStep(const std::function<void()>& step);
    void RouteSessionEnd();
    void EndOfRun();
    void BringForward();
    void EnsureOnScreen();
    void LeaveClipboardWatch();
    void UnregisterAllHotkeys();

    platform::IPlatform& platform_;
    TStartupOptions options_;
    TClipStore store_;
    TSettings settings_;
    TEditCache editCache_;
    TImageCache imageCache_;
    TClips clips_{store_, editCache_, imageCache_};
    TRulesSwitch rulesSwitch_;
    TSendKeys sender_;
    TClipHotkeys clipHotkeys_;
    TPasteDelivery delivery_;
    TCapturePipeline pipeline_;
    TClipboardMonitor monitor_;
    TPastePicker picker_;
    QPointer<TfrmCTRLV> pickerForm_;
    TForegroundTracker windowTracker_;
    bool deleting_ = false;
    std::unique_ptr<TDebrisSweep> debrisSweep_;

    QString dataDir_;
    bool firstActivationPending_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool quietEnding_ = false;
    bool storeReady_ = false;  // the store opened and has its tables
    bool startupShown_ = false;
    bool activateRequested_ = false;  // by a second start before the window was shown
    bool creationComplete_ = false;
    bool browserAvailable_ = false;
    bool filterAttached_ = false;
    bool hiddenToTray_ = false;
    bool fullPane_ = false;
    bool shownOnce_ = false;
    // Decoded pictures (of a capture, of the viewer while hidden) are let go of once things
    // have been quiet this long; a single shot, never a running timer.
    static constexpr int kGiveMemoryBackMs = 1000;
    QTimer memoryTimer_;
    bool pictureReleased_ = false;
    int capturesRunning_ = 0;
    void GiveMemoryBack();
    int savedLeftEdge_ = 0;
    QString helpFolder_;  // the help pages; empty when none were found

    // Widgets
    QSplitter* Splitter1_ = nullptr;  // tree | right side
    QSplitter* HSplit_ = nullptr;     // list / viewer
    TCategoryTree* etCategories_ = nullptr;
    TWebBrowser* webBrowser_ = nullptr;
    TClipList* lstDetails_ = nullptr;
    TClipViewer* viewer_ = nullptr;
    QLabel* statusPanels_[3] = {nullptr, nullptr, nullptr};
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;

    class TToolsHost;
    class TSearchHost;
    class TPrintHost;
    std::unique_ptr<TPrintHost> printHost_;
    std::unique_ptr<TPrinting> printing_;
    class TCaptureHost;
    std::unique_ptr<TCaptureHost> captureHost_;
    bool capturingScreen_ = false;  // the window is minimised for a screen grab
    std::unique_ptr<TScreenCapture> screenCapture_;
    std::unique_ptr<TToolsHost> toolsHost_;
    std::unique_ptr<tools::TClipTools> tools_;
    std::unique_ptr<TSearchHost> searchHost_;
    std::unique_ptr<tools::TFindInClip> findInClip_;
    QPointer<tools::TFindReplaceDialog> findDialog_;
    QPointer<tools::TFindReplaceDialog> replaceDialog_;
    std::unique_ptr<TSpellChecker> spellChecker_;
    std::unique_ptr<searchindex::TIndexer> indexer_;
    QLabel* indexStatus_ = nullptr;  // the index's first build, shown while it runs
    QLineEdit* filterBox_ = nullptr;
    std::unique_ptr<tools::TClipFilter> listFilter_;
    QTimer filterMore_;
    size_t filterShown_ = 0;
    QHash<qint64, QString> filterCategoryNames_;
    bool searchOpen_ = false;
    bool optionsOpen_ = false;
    bool aboutOpen_ = false;

    QHash<QString, QAction*> commands_;
    QHash<QString, std::function<void()>> handlers_;
    QMultiHash<QString, QString> popupMirrors_;  // menu item -> the pop-up items that run it
    QToolBar* ToolBar1_ = nullptr;
    QMenu* DetPop_ = nullptr;
    QMenu* ViewerPop_ = nullptr;
    QMenu* RecentClips1_ = nullptr;
    QAction* ShowHoardwell1_ = nullptr;
    QAction* mnuHKs_ = nullptr;
    QAction* mnuURLOnSelect_ = nullptr;
    QAction* mnuRulesOn_ = nullptr;
    QAction* mnuAppend_ = nullptr;
    QAction* mnuFont_ = nullptr;
    QAction* popWordWrap_ = nullptr;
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
