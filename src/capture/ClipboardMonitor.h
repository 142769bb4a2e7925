#pragma once
// Watches the clipboard, decides for each change whether to capture it, and keeps the
// "Capture On" state.

#include "capture/CapturePipeline.h"
#include "platform/Platform.h"

class TClipStore;

class TClipboardMonitor {
  public:
    TClipboardMonitor(platform::IClipboardWatch& watch, platform::IClipboard& clipboard,
                      platform::IWindows& windows, TClipStore& store, TCapturePipeline& pipeline,
                      ICaptureHost& host)
        : watch_(watch),
          clipboard_(clipboard),
          windows_(windows),
          store_(store),
          pipeline_(pipeline),
          host_(host) {}

    // Joins the watch: the format listener when the system has one, else the viewer chain
    // (which the platform layer keeps intact). The content already on the clipboard is not
    // captured.
    void JoinClipboardWatch();
    void LeaveClipboardWatch();
    // Viewer-chain mode only: leave and re-join at the head of the chain.
    void ReconnectClipboardChain();
    // Whether "&Reconnect to Clipboard Chain" is shown.
    bool ListenerMode() const { return listenerMode_; }
    bool Watching() const { return watching_; }

    // One clipboard change, handled completely before returning. It is what the watch calls
    // from the event loop, so it never raises: a capture that fails is reported, and the
    // tracker restarts and the skip flag clears however it ended.
    void ClipboardChanged();

    bool CaptureOn() const { return captureOn_; }
    // The state the settings loaded; sets nothing else.
    void SetCaptureOn(bool on) { captureOn_ = on; }
    // Both menu items: flips the state, sets both check marks and stores CaptureOff.
    void ToggleCapture();

    // Set just before the program writes the clipboard itself: the next change is not
    // captured.
    void SetSkipNextCapture() { skipNextCapture_ = true; }
    bool SkipNextCapture() const { return skipNextCapture_; }

    // Clipboard changes seen since start ("Number of Copies Made :").
    qint64 CopiesMade() const { return copiesMade_; }

    // The last capture's outcome; nullopt when the last change was not captured.
    std::optional<TCaptureEnd> LastEnd() const { return lastEnd_; }

  private:
    platform::IClipboardWatch& watch_;
    platform::IClipboard& clipboard_;
    platform::IWindows& windows_;
    TClipStore& store_;
    TCapturePipeline& pipeline_;
    ICaptureHost& host_;
    bool listenerMode_ = false;
    bool watching_ = false;
    bool captureOn_ = true;
    bool skipNextCapture_ = false;
    qint64 copiesMade_ = 0;
    std::optional<TCaptureEnd> lastEnd_;
};
