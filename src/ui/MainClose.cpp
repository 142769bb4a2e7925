// The closing sequence: unhook from the desktop, save the tree state and the layout, back up
// when asked, close the store.
#include <QApplication>
#include <QFile>
#include <QSessionManager>
#include <cstdio>
#include <utility>

#include "ErrorReport.h"
#include "MainWindow.h"
#include "store/Backup.h"
#include "tools/ClipTools.h"

bool TfrmMain::CloseStep(const std::function<void()>& step) {
    if (!quietEnding_) {
        return Guarded(this, step);
    }
    // Nobody is there to answer a message box at a signal or at logout, and a box would hold
    // the ending up.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        fprintf(stderr, "hoardwell: while ending: %s\n", e.what());
    }
    return false;
}

void TfrmMain::FormCloseQuery() {
    // What the user typed is kept however the program ends.
    if (storeReady_) {
        CloseStep([this] { CommitEditor(); });
    }
    filterAttached_ = false;
    LeaveClipboardWatch();
    closing_ = true;
    UnregisterAllHotkeys();
    // Each save is worth trying even when an earlier one failed: nothing here may stop the
    // program from closing.
    windowTracker_.Stop();
    if (webBrowser_) {
        webBrowser_->ReleaseEngine();
    }
    // A store that failed to open was reported at start-up; it is not touched again.
    if (storeReady_ && creationComplete_) {
        CloseStep([this] { etCategories_->SaveTreeState(); });
    }
    if (fullPane_) {
        FullPane(false);
    }
    if (storeReady_) {
        CloseStep([this] { SaveLayout(); });
    }
    tools_->RemoveBackup();
    if (storeReady_ && settings_.Backup == QLatin1String("1")) {
        CloseStep([this] { BackupDatabase(dataDir_, store_, settings_.NumBaks); });
    }
}

void TfrmMain::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    debrisSweep_.reset();
    // Commands that come now are not the window's any more.
    platform_.Instance().SetRequestHandler({});
    StopSearchIndex();
    store_.Close();
    clipHotkeys_.DeleteFixedAtoms();
}

void TfrmMain::EndProgram() {
    // The closing sequence runs once the event loops, dialogs' included, have ended.
    quietEnding_ = true;
    QCoreApplication::exit(0);
}

void TfrmMain::EndOfRun() {
    if (closed_) {
        return;
    }
    closing_ = true;
    FormCloseQuery();
    FormClose();
}

void TfrmMain::RouteSessionEnd() {
    // The session manager asks first to save, then to quit; the quit must not be refused by
    // the close button hiding the window.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) {
        return;
    }
    connect(
        app, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager&) { CommitSession(); }, Qt::DirectConnection);
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { EndOfRun(); });
    app->installEventFilter(this);
}

void TfrmMain::CommitSession() {
    if (closed_ || !storeReady_) {
        return;
    }
    const bool quiet = std::exchange(quietEnding_, true);
    CloseStep([this] { CommitEditor(); });
    if (creationComplete_) {
        CloseStep([this] { etCategories_->SaveTreeState(); });
    }
    if (!fullPane_) {
        CloseStep([this] { SaveLayout(); });
    }
    quietEnding_ = quiet;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !closing_) {
        // A quit from outside (the session's end): the window closes instead of hiding.
        quietEnding_ = true;
        closing_ = true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::LeaveClipboardWatch() {
    monitor_.LeaveClipboardWatch();
}

void TfrmMain::UnregisterAllHotkeys() {
    clipHotkeys_.UnregisterAll();
}
