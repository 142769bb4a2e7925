#include "paste/ForegroundTracker.h"

TForegroundTracker::TForegroundTracker(platform::IWindows& windows, std::function<void()> track)
    : windows_(windows), track_(std::move(track)) {
    timer_.setInterval(kPollIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
}

TForegroundTracker::~TForegroundTracker() {
    Stop();
}

void TForegroundTracker::Watch() {
    watching_ = windows_.WatchForeground([this](bool watching) { Changed(watching); });
}

void TForegroundTracker::Start() {
    if (running_)
        return;
    running_ = true;
    paused_ = false;
    missed_ = false;
    Watch();
    if (watching_)
        RunSoon();
    else
        timer_.start();
}

void TForegroundTracker::Stop() {
    running_ = false;
    timer_.stop();
    windows_.StopWatchingForeground();
    watching_ = false;
}

void TForegroundTracker::Pause() {
    paused_ = true;
    timer_.stop();
}

void TForegroundTracker::Resume() {
    if (!running_ || !paused_)
        return;
    paused_ = false;
    if (!watching_) {
        timer_.start();
    } else if (missed_) {
        missed_ = false;
        RunSoon();
    }
}

void TForegroundTracker::Changed(bool watching) {
    if (!running_)
        return;
    watching_ = watching;
    if (paused_) {
        missed_ = true;
        return;
    }
    if (watching)
        timer_.stop();
    else
        timer_.start();
    track_();
}

void TForegroundTracker::Poll() {
    track_();
    // A window manager started after us brings the events.
    if (running_ && !paused_) {
        Watch();
        if (watching_)
            timer_.stop();
    }
}

void TForegroundTracker::RunSoon() {
    // From the event loop: Resume is called while a capture unwinds.
    QTimer::singleShot(0, &timer_, [this] {
        if (running_ && !paused_)
            track_();
    });
}
