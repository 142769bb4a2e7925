// Start-up of the main window: the creation sequence, the first show and activation, and the
// activate message of a second start.
#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

#include "ErrorReport.h"
#include "MainWindow.h"
#include "WelcomePage.h"
#include "capture/GetCommentsDialog.h"
#include "store/DataDir.h"
#include "store/Retention.h"
#include "tools/ClipTools.h"
#include "ui/HelpPages.h"

namespace {
const QString kActivateMessage = QStringLiteral("Hoardwell_Activate_Message");
}

void TfrmMain::FormCreate() {
    // Each step runs only after the one before it finished; a step that fails is reported and
    // the rest are skipped, so the window comes up with what was set up before.
    Guarded(this, [this] {
        dataDir_ = LocateDataDir(platform_.Registry(), platform_.Shell(), options_.rawCommandLine);
        tools_->SetBackupFolder(dataDir_);
        CreateBrowser();
        OpenStore();
        storeReady_ = true;
        LoadSettings({store_, platform_.Registry(), platform_.Secrets(), browserAvailable_},
                     settings_, *this);
        ApplyListSettings();
        LoadSpellChecker();
        SetHelpFile();
        MoveOffScreen();
        if (settings_.StartMin != 1) {
            RestoreLayout();
            RePosition();
        }
        SplashProgress(10);
        RunRetention();
        StartSearchIndex();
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
        UpdateEmptyTrashCommand();
        ExpandTreeOnStart();
        windowTracker_.Start();
        StartDebrisSweep();
        creationComplete_ = true;
    });
}

void TfrmMain::SplashProgress(int percent) {
    if (options_.splashProgress) {
        options_.splashProgress(percent);
    }
}

void TfrmMain::CreateBrowser() {
    // Without the browser the viewer keeps its "Clip" and "Comments" tabs only.
    webBrowser_ = CreateWebBrowser(*this, viewer_);
    browserAvailable_ = webBrowser_ != nullptr;
    lstDetails_->SetBrowserAvailable(browserAvailable_);
    if (webBrowser_) {
        viewer_->SetBrowserPane(webBrowser_);
        webBrowser_->SetViewerPopup(ViewerPop_);
    }
}

void TfrmMain::OpenStore() {
    EnsurePrivateFolder(dataDir_);
    store_.Open(dataDir_ + QStringLiteral("/hoardwell.db3"));
}

void TfrmMain::StartDebrisSweep() {
    // Finding what cut-off captures left reads every row: seconds for a large store, so it
    // runs beside the program. The rows are removed here, on the thread that captures, and
    // only those still without their clip or payload.
    debrisSweep_ =
        std::make_unique<TDebrisSweep>(store_.Path(), [this](const TClipStore::TDebris& found) {
            if (closed_ || !store_.IsOpen()) {
                return;
            }
            const QList<qint64> removed = store_.RemoveDebris(found);
            if (!removed.isEmpty()) {
                lstDetails_->RemoveClips(removed);
                lstDetails_->UpdateStatusText();
            }
        });
}

void TfrmMain::SetHelpFile() {
    helpFolder_ = FindHelpFolder(platform_.Shell().ProgramFolder());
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
}

void TfrmMain::RunRetention() {
    PurgeClips(store_);
}

void TfrmMain::LoadCategories() {
    etCategories_->LoadCategories();
}

void TfrmMain::JoinClipboardWatch() {
    // A rule that asks for comments asks while the copying program is in front: the question
    // is brought forward as the desktop allows.
    clips_.SetCommentPrompt(MakeGetCommentsPrompt(this, [this](QWidget& dialog) {
        platform_.Windows().SetForeground(platform::WinId(dialog.winId()));
    }));
    monitor_.JoinClipboardWatch();
    mnuReconnect_->setVisible(!monitor_.ListenerMode());
    mnuReconnectSeparator_->setVisible(!monitor_.ListenerMode());
}

void TfrmMain::RouteMessages() {
    platform_.Instance().SetMessageHandler([this](const QString& m) { HandleInstanceMessage(m); });
    platform_.Hotkeys().SetHandler([this](quint16 id) { AppMessage(id); });
    filterAttached_ = true;
}

void TfrmMain::AppMessage(quint16 hotkeyId) {
    if (!filterAttached_) {
        return;
    }
    Guarded(this, [&] {
        THotkeyDispatch dispatch = clipHotkeys_.Dispatch(hotkeyId);
        if (dispatch.target == THotkeyTarget::PrevClip ||
            dispatch.target == THotkeyTarget::NextClip) {
            ListHotkey(dispatch.target);
        } else if (dispatch.target == THotkeyTarget::Picker) {
            picker_.PastePicker();
        } else if (dispatch.target == THotkeyTarget::Clip) {
            if (!clipHotkeys_.StillAssigned(store_, dispatch)) {
                // The clip went, or gave up the key, since the table was built.
                RegisterClipHotkeys();
                return;
            }
            DeliverClipHotkey(dispatch, delivery_, clipHotkeys_, sender_, platform_.Clipboard(),
                              platform_.Messages());
        }
    });
}

void TfrmMain::ListHotkey(THotkeyTarget target) {
    const int row = lstDetails_->SelectedRow();
    const TListHotkeyStep step = ListHotkeyStep(target, row, lstDetails_->RowCount());
    if (!step.deliver) {
        return;
    }
    // CopyClip sets the skip flag when it writes; a row whose clip is gone writes nothing.
    delivery_.CopyClip(QString::number(lstDetails_->Model().Row(row).Id));
    if (step.selectRow != row) {
        lstDetails_->SelectRow(step.selectRow);
        viewer_->lstDetailsClick();
    }
}

void TfrmMain::RegisterClipHotkeys() {
    clipHotkeys_.RegisterClipHotkeys(store_);
}

void TfrmMain::ReadIETitleMarker() {
    // No system-wide browser title marker exists on this desktop: capture uses AltIE only.
}

void TfrmMain::RegisterFixedHotkeys() {
    // A combination another program holds is simply not available.
    clipHotkeys_.RegisterFixedHotkeys();
}

void TfrmMain::FillFontNames() {
    // The editor's font box is filled here once the editor toolbar exists.
}

void TfrmMain::OpenBrowserStartPage() {
    if (!browserAvailable_) {
        return;
    }
    webBrowser_->LoadHistory();
    EnsureWelcomePage(dataDir_);
    webBrowser_->OpenStartPage();
}

void TfrmMain::UpdateEmptyTrashCommand() {
    const QString trash = store_.GetSetting(QStringLiteral("TrashCat40"));
    if (!trash.isEmpty() && TrashHasClips(store_, trash.toLongLong())) {
        SetEmptyTrashEnabled(true);
    }
}

void TfrmMain::ExpandTreeOnStart() {
    if (store_.GetSetting(QStringLiteral("ExpandOnStart")) == QLatin1String("True")) {
        etCategories_->expandAll();
    }
}

void TfrmMain::ShowAtStart() {
    // A second start is answered from now on, also after a failed start-up.
    platform_.Instance().SetMessageHandler([this](const QString& m) { HandleInstanceMessage(m); });
    // Commands wait until the window exists as the user will see it.
    platform_.Instance().SetRequestHandler(
        [this](const platform::InstanceRequest& request, platform::IInstance::Reply reply) {
            HandleInstanceRequest(request, reply);
        });
    startupShown_ = true;
    const bool trayAvailable = platform_.NotificationArea().Available();
    if (!creationComplete_) {
        // Whatever step failed, the window is seen and can be reached again: on screen, with
        // its tray icon, and no later activation hides it.
        firstActivationPending_ = false;
        EnsureOnScreen();
        if (trayAvailable) {
            tray_->show();
        }
        show();
    } else if (settings_.StartMin == 1) {
        // Never seen at start: the first activation's work happens without showing the window.
        if (!Guarded(this, [this] { RestoreLayout(); })) {
            EnsureOnScreen();
        }
        RePosition();
        firstActivationPending_ = false;
        if (trayAvailable) {
            tray_->show();
        }
        if (activateRequested_) {
            show();
        } else if (trayAvailable) {
            hiddenToTray_ = true;
        } else {
            showMinimized();
        }
    } else {
        show();
    }
    if (std::exchange(activateRequested_, false)) {
        BringForward();
    }
}

void TfrmMain::EnsureOnScreen() {
    const QRect frame = frameGeometry();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(frame)) {
            return;
        }
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const int left = savedLeftEdge_ >= area.left() && savedLeftEdge_ < area.right() - 100
                         ? savedLeftEdge_
                         : area.left();
    const int top = std::clamp(y(), area.top(), std::max(area.top(), area.bottom() - 100));
    move(left, top);
}

void TfrmMain::FormShow() {
    if (creationComplete_) {
        Guarded(this, [this] { etCategories_->SelectDefaultCategory(); });
    }
}

void TfrmMain::ApplyListSettings() {
    lstDetails_->SetDblClickAction(settings_.DblClick);
    platform_.Clipboard().SetReadLimits(ReadLimits(settings_));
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
    if (message != kActivateMessage || closing_ || QApplication::closingDown()) {
        return;
    }
    if (!startupShown_) {
        // Start-up is still running (a message box can let it through): the window is
        // brought forward once it is shown.
        activateRequested_ = true;
        return;
    }
    BringForward();
}

void TfrmMain::BringForward() {
    EnsureOnScreen();
    if (isMinimized()) {
        showNormal();
    }
    show();
    setVisible(true);
    raise();
    activateWindow();
    hiddenToTray_ = false;
}
