#pragma once
// Reads what other programs put on the CLIPBOARD selection on an X connection and thread of
// its own, so that an owner that is slow, never answers or offers too much cannot hold the
// interface. Each change becomes one finished, immutable offer handed to the interface thread.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/ClipboardOffer.h"
#include "platform/Platform.h"

namespace platform {

class X11ClipboardReader {
  public:
    // Time an owner has to answer: the list of its formats, each format (an incremental
    // transfer restarts it with every part), and the whole copy. A transfer that keeps
    // delivering may run past the copy's budget up to its own hard limit.
    static constexpr int kTargetsMs = 1000;
    static constexpr int kFormatMs = 2000;
    static constexpr int kCopyMs = 3000;
    static constexpr int kMovingTransferMs = 15000;
    // Formats past this many in an owner's list are not looked at.
    static constexpr int kMaxTargets = 1024;
    // Copies read but not yet taken by the interface; past either bound the reader waits (and
    // a copy replaced meanwhile is passed over), so that a flood of copies cannot fill memory.
    static constexpr int kMaxWaiting = 64;
    static constexpr qint64 kMaxWaitingBytes = 256LL * 1024 * 1024;

    using Deliver = std::function<void(std::shared_ptr<const ClipboardOffer>)>;

    X11ClipboardReader();
    ~X11ClipboardReader();
    X11ClipboardReader(const X11ClipboardReader&) = delete;
    X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

    // Connects to the display and starts watching. `deliver` runs on the thread of `context`.
    // `ourIdBase`/`ourIdMask` name the X resources of the interface's own connection, so that
    // our own writes are told apart without asking their owner.
    bool Start(QObject* context, Deliver deliver, quint32 ourIdBase, quint32 ourIdMask);
    void Stop();
    bool Running() const { return thread_.joinable(); }

    void SetLimits(const ClipboardLimits& limits);

  private:
    struct Impl;
    ClipboardLimits Limits() const;

    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    mutable std::mutex limitsMutex_;
    ClipboardLimits limits_;
};

}  // namespace platform
