// The closing sequence: unhook from the desktop, save the tree state and the layout, back up
// when asked, close the store.
#include <QApplication>
#include <QFile>

#include "ErrorReport.h"
#include "MainWindow.h"
#include "store/Backup.h"

void TfrmMain::FormCloseQuery() {
    filterAttached_ = false;
    LeaveClipboardWatch();
    closing_ = true;
    UnregisterAllHotkeys();
    // Each save is worth trying even when an earlier one failed: nothing here may stop the
    // program from closing.
    Timer1_.stop();
    if (webBrowser_) {
        webBrowser_->ReleaseEngine();
    }
    if (store_.IsOpen() && creationComplete_) {
        Guarded(this, [this] { etCategories_->SaveTreeState(); });
    }
    if (fullPane_) {
        FullPane(false);
    }
    if (store_.IsOpen()) {
        Guarded(this, [this] { SaveLayout(); });
    }
    const QString bak = platform_.Shell().ProgramFolder() + QStringLiteral("/bak.tmp");
    if (QFile::exists(bak)) {
        QFile::remove(bak);
    }
    if (store_.IsOpen() && settings_.Backup == QLatin1String("1")) {
        Guarded(this, [this] { BackupDatabase(dataDir_, store_, settings_.NumBaks); });
    }
}

void TfrmMain::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    store_.Close();
    clipHotkeys_.DeleteFixedAtoms();
}

void TfrmMain::LeaveClipboardWatch() {
    monitor_.LeaveClipboardWatch();
}

void TfrmMain::UnregisterAllHotkeys() {
    clipHotkeys_.UnregisterAll();
}
