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
    Guarded(this, [this] {
        // The category tree saves its state here once it is wired in.
    });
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
    if (atomPrevClip_) {
        platform_.Hotkeys().DeleteAtom(atomPrevClip_);
        atomPrevClip_ = 0;
    }
    if (atomNextClip_) {
        platform_.Hotkeys().DeleteAtom(atomNextClip_);
        atomNextClip_ = 0;
    }
}

void TfrmMain::LeaveClipboardWatch() {
    if (listenerMode_) {
        platform_.ClipboardWatch().RemoveListener();
    } else {
        platform_.ClipboardWatch().LeaveViewerChain();
    }
}

void TfrmMain::UnregisterAllHotkeys() {
    if (atomPrevClip_) {
        platform_.Hotkeys().Unregister(atomPrevClip_);
    }
    if (atomNextClip_) {
        platform_.Hotkeys().Unregister(atomNextClip_);
    }
}
