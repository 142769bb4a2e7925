#include "capture/ClipboardMonitor.h"

#include "store/ClipStore.h"

void TClipboardMonitor::JoinClipboardWatch() {
    auto onChange = [this] { ClipboardChanged(); };
    listenerMode_ = watch_.AddListener(onChange);
    if (!listenerMode_) {
        watch_.JoinViewerChain(onChange);
    }
    watching_ = true;
}

void TClipboardMonitor::LeaveClipboardWatch() {
    if (!watching_) {
        return;
    }
    // A last chance for copies still waiting for the store, while it is open.
    try {
        pipeline_.RetryPending();
    } catch (const std::exception&) {
    }
    if (listenerMode_) {
        watch_.RemoveListener();
    } else {
        watch_.LeaveViewerChain();
    }
    watching_ = false;
}

void TClipboardMonitor::ReconnectClipboardChain() {
    if (listenerMode_ || !watching_) {
        return;
    }
    watch_.LeaveViewerChain();
    watch_.JoinViewerChain([this] { ClipboardChanged(); });
}

void TClipboardMonitor::ToggleCapture() {
    captureOn_ = !captureOn_;
    host_.SetCaptureChecked(captureOn_);
    store_.PutSetting(QStringLiteral("CaptureOff"),
                      captureOn_ ? QStringLiteral("0") : QStringLiteral("1"));
}

void TClipboardMonitor::ClipboardChanged() {
    ++copiesMade_;
    host_.PauseWindowTracker();
    // However the capture ends, the tracker runs again and the flag suppresses exactly one
    // change; a failed capture must not leave the program deaf to the next copy.
    struct TAfter {
        TClipboardMonitor& self;
        ~TAfter() {
            self.host_.ResumeWindowTracker();
            self.skipNextCapture_ = false;
        }
    } after{*this};

    lastEnd_.reset();
    const platform::WinId foreground = windows_.Foreground();
    const bool mainInFront = host_.MainWindowInFront();
    const bool browserVisible = host_.BrowserVisible();
    const bool capture =
        captureOn_ && !skipNextCapture_ &&
        ((!clipboard_.OwnedByUs() && !mainInFront) || (mainInFront && browserVisible));
    if (!capture) {
        return;
    }
    TClipboardSnapshot snapshot;
    snapshot.foregroundWindow = foreground;
    snapshot.windowTitle = windows_.Text(foreground);
    snapshot.mainWindowInFront = mainInFront;
    snapshot.browserShowing = browserVisible;
    // Called from the event loop: no error may leave here, and each is reported once.
    try {
        ReadClipboardContent(clipboard_, snapshot);
        lastEnd_ = pipeline_.CapturePipeline(snapshot);
    } catch (const std::exception& e) {
        lastEnd_ = TCaptureEnd::NotStored;
        pipeline_.ReportFailure(QString::fromUtf8(e.what()));
    }
}
