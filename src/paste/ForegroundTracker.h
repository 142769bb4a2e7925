#pragma once
// Keeps the window tracker's answers current: run whenever the desktop reports that the
// foreground window or its title changed, and on a timer only where it reports nothing.

#include <QTimer>
#include <functional>

#include "platform/Platform.h"

class TForegroundTracker {
  public:
    static constexpr int kPollIntervalMs = 500;

    TForegroundTracker(platform::IWindows& windows, std::function<void()> track);
    ~TForegroundTracker();
    TForegroundTracker(const TForegroundTracker&) = delete;
    TForegroundTracker& operator=(const TForegroundTracker&) = delete;

    // Runs `track` once soon, then after every change.
    void Start();
    void Stop();
    // While a capture runs; a change seen meanwhile is looked at after Resume.
    void Pause();
    void Resume();

    bool Running() const { return running_; }
    // Asking on a timer, as the desktop reports no changes.
    bool Polling() const { return timer_.isActive(); }

  private:
    void Watch();
    void Changed(bool watching);
    void Poll();
    void RunSoon();

    platform::IWindows& windows_;
    std::function<void()> track_;
    QTimer timer_;
    bool running_ = false;
    bool paused_ = false;
    bool watching_ = false;
    bool missed_ = false;
};
