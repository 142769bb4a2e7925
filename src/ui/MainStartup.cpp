// Start-up of the main window: the creation sequence, the first show and activation, and the
// activate message of a second start.
#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTreeWidget>

#include "ErrorReport.h"
#include "MainWindow.h"
#include "WelcomePage.h"
#include "store/DataDir.h"
#include "store/Retention.h"

namespace {
const QString kActivateMessage = QStringLiteral("Hoardwell_Activate_Message");
}

void TfrmMain::FormCreate() {
    // Each step runs only after the one before it finished; a step that fails is reported and
    // the rest are skipped, so the window comes up with what was set up before.
    Guarded(this, [this] {
        dataDir_ = LocateDataDir(platform_.Registry(), platform_.Shell(), options_.rawCommandLine);
        CreateBrowser();
        OpenStore();
        LoadSettings({store_, platform_.Registry(), platform_.Secrets(), browserAvailable_},
                     settings_, *this);
        SetHelpFile();
        MoveOffScreen();
        if (settings_.StartMin != 1) {
            RestoreLayout();
            RePosition();
        }
        SplashProgress(10);
        RunRetention();
        LoadCategories();
        JoinClipboardWatch();
        RouteMessages();
        RegisterClipHotkeys();
        firstActivationPending_ = true;
        closing_ = false;
        ReadIETitleMarker();
        SplashProgress(90);
        RegisterFixedHotkeys();
        FullPane(false);
        FillFontNames();
        SplashProgress(100);
        OpenBrowserStartPage();
        copiesMade_ = 0;
        UpdateEmptyTrashCommand();
        ExpandTreeOnStart();
        creationComplete_ = true;
    });
}

void TfrmMain::SplashProgress(int percent) {
    if (options_.splashProgress) {
        options_.splashProgress(percent);
    }
}

void TfrmMain::CreateBrowser() {
    // Built without the browser: the viewer keeps its "Clip" and "Comments" tabs only.
    browserAvailable_ = false;
}

void TfrmMain::OpenStore() {
    EnsurePrivateFolder(dataDir_);
    store_.Open(dataDir_ + QStringLiteral("/hoardwell.db3"));
}

void TfrmMain::SetHelpFile() {
    helpFile_ = platform_.Shell().ProgramFolder() + QStringLiteral("/hoardwell.chm");
}

void TfrmMain::MoveOffScreen() {
    // The window is not shown before its layout is restored; remembering the designed left
    // edge keeps the layout restore's fallback.
    savedLeftEdge_ = geometry().left();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        if (!isVisible()) {
            move(screen->geometry().width() * 2, y());
        }
    }
    tray_->hide();
    SkipNextCapture = false;
}

void TfrmMain::RunRetention() { PurgeClips(store_); }

void TfrmMain::LoadCategories() {
    // The category tree fills the tree and the clip list here once it is wired in.
}

void TfrmMain::JoinClipboardWatch() {
    listenerMode_ = platform_.ClipboardWatch().AddListener([this] { ClipboardHook(); });
    if (!listenerMode_) {
        platform_.ClipboardWatch().JoinViewerChain([this] { ClipboardHook(); });
    }
    mnuReconnect_->setVisible(!listenerMode_);
    mnuReconnectSeparator_->setVisible(!listenerMode_);
}

void TfrmMain::ClipboardHook() {
    // Counts every change; the capture pipeline takes over from here once it is wired in.
    ++copiesMade_;
}

void TfrmMain::RouteMessages() {
    platform_.Instance().SetMessageHandler([this](const QString& m) { HandleInstanceMessage(m); });
    platform_.Hotkeys().SetHandler([this](quint16 id) { AppMessage(id); });
    filterAttached_ = true;
}

void TfrmMain::AppMessage(quint16) {
    if (!filterAttached_) {
        return;
    }
    // Hotkey dispatch arrives with the hotkey subsystem.
}

void TfrmMain::RegisterClipHotkeys() {
    // Clip hotkeys are registered here once the hotkey subsystem is wired in.
}

void TfrmMain::ReadIETitleMarker() {
    // No system-wide browser title marker exists on this desktop: capture uses AltIE only.
}

void TfrmMain::RegisterFixedHotkeys() {
    atomPrevClip_ = platform_.Hotkeys().AddAtom(QStringLiteral("HPPrevClip"));
    atomNextClip_ = platform_.Hotkeys().AddAtom(QStringLiteral("HPNextClip"));
    constexpr quint32 kVkUp = 0x26;
    constexpr quint32 kVkDown = 0x28;
    // A combination another program holds is simply not available.
    platform_.Hotkeys().Register(atomPrevClip_, platform::ModAlt, kVkUp);
    platform_.Hotkeys().Register(atomNextClip_, platform::ModAlt, kVkDown);
}

void TfrmMain::FillFontNames() {
    // The editor's font box is filled here once the editor toolbar exists.
}

void TfrmMain::OpenBrowserStartPage() {
    if (!browserAvailable_) {
        return;
    }
    ReadBrowserHistory(dataDir_);
    EnsureWelcomePage(dataDir_);
}

void TfrmMain::UpdateEmptyTrashCommand() {
    const QString trash = store_.GetSetting(QStringLiteral("TrashCat40"));
    if (!trash.isEmpty() && TrashHasClips(store_, trash.toLongLong())) {
        mnuEmptyTrash_->setEnabled(true);
    }
}

void TfrmMain::ExpandTreeOnStart() {
    if (store_.GetSetting(QStringLiteral("ExpandOnStart")) == QLatin1String("True")) {
        etCategories_->expandAll();
    }
}

void TfrmMain::ShowAtStart() {
    if (!(creationComplete_ && settings_.StartMin == 1)) {
        show();
        return;
    }
    // Never seen at start: the first activation's work happens without showing the window.
    Guarded(this, [this] { RestoreLayout(); });
    RePosition();
    firstActivationPending_ = false;
    if (platform_.NotificationArea().Available()) {
        hiddenToTray_ = true;
        tray_->show();
    } else {
        showMinimized();
    }
}

void TfrmMain::FormShow() {
    // Selecting the default category and its first clip arrives with the category tree.
}

void TfrmMain::FormActivate() {
    if (!firstActivationPending_ || QApplication::closingDown()) {
        return;
    }
    if (settings_.StartMin == 1) {
        hide();
        hiddenToTray_ = true;
        Guarded(this, [this] { RestoreLayout(); });
        RePosition();
    }
    if (platform_.NotificationArea().Available()) {
        tray_->show();
    }
    firstActivationPending_ = false;
}

void TfrmMain::HandleInstanceMessage(const QString& message) {
    // Only the exact activate message counts; anything else on the socket is ignored.
    if (message != kActivateMessage || !filterAttached_ || QApplication::closingDown()) {
        return;
    }
    if (isMinimized()) {
        showNormal();
    }
    show();
    setVisible(true);
    raise();
    activateWindow();
    hiddenToTray_ = false;
}
