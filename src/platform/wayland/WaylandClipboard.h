#pragma once
// The clipboard of a Wayland desktop through data-control: every change is seen without focus,
// read on a connection and thread of its own (each MIME type through a pipe, bounded in time
// and size), and handed to the interface thread as one finished offer. Our own writes are
// served from that thread too, so that no owner and no reader can hold the interface.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ClipboardOffer.h"
#include "platform/Platform.h"

namespace platform {

class WaylandClipboardReader {
  public:
    // Time an owner has to start answering one format, and the whole copy; a transfer that
    // keeps delivering may run on up to its own hard limit.
    static constexpr int kFormatMs = 2000;
    static constexpr int kCopyMs = 3000;
    static constexpr int kMovingTransferMs = 15000;
    // MIME types past this many in one offer are not looked at.
    static constexpr int kMaxTypes = 1024;
    static constexpr int kMaxTypeLength = 256;
    // Copies read but not yet taken by the interface; past the bound the reader waits.
    static constexpr int kMaxWaiting = 64;
    // A program reading our own copy gets this long; readers at once beyond the count get
    // nothing.
    static constexpr int kServeMs = 5000;
    static constexpr int kMaxServing = 16;

    using Deliver = std::function<void(std::shared_ptr<const ClipboardOffer>)>;

    WaylandClipboardReader();
    ~WaylandClipboardReader();
    WaylandClipboardReader(const WaylandClipboardReader&) = delete;
    WaylandClipboardReader& operator=(const WaylandClipboardReader&) = delete;

    // Connects to the compositor and starts watching; false without data-control or a seat.
    bool Start(QObject* context, Deliver deliver);
    void Stop();
    bool Running() const { return thread_.joinable(); }
    void SetLimits(const ClipboardLimits& limits);
    // Puts `types` (MIME type and bytes) on the clipboard as ours.
    void Write(std::vector<std::pair<QString, QByteArray>> types);
    // Our last write still holds the clipboard.
    bool Owned() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    ClipboardLimits limits_;
};

class WaylandClipboard;

class WaylandClipboardWatch : public IClipboardWatch {
  public:
    explicit WaylandClipboardWatch(WaylandClipboard& clipboard) : clipboard_(clipboard) {}
    bool AddListener(std::function<void()> onChange) override;
    bool JoinViewerChain(std::function<void()>) override { return false; }
    void LeaveViewerChain() override {}
    void RemoveListener() override;

  private:
    WaylandClipboard& clipboard_;
};

// Inside a change notification the content is the one the reader delivered with it.
class WaylandClipboard : public IClipboard {
  public:
    WaylandClipboard();
    ~WaylandClipboard() override;

    bool OwnedByUs() const override;
    bool MarkedSecret() const override;
    bool HasFormat(ClipFormat format) const override;
    QString ReadText() const override;
    QByteArray ReadRichText() const override;
    QByteArray ReadHtmlFormat() const override;
    QImage ReadBitmap() const override;
    QByteArray ReadMetafile() const override;
    QStringList ReadDroppedFiles() const override;
    void Write(const ClipboardWrite& content) override;
    void SetReadLimits(const ClipboardLimits& limits) override;
    ClipboardReadProblem ReadProblem() const override;

    bool StartWatching(std::function<void()> onChange);
    void StopWatching();

  private:
    void Delivered(std::shared_ptr<const ClipboardOffer> offer);

    WaylandClipboardReader reader_;
    std::unique_ptr<QObject> context_;
    std::function<void()> onChange_;
    std::shared_ptr<const ClipboardOffer> current_;
    std::shared_ptr<const ClipboardOffer> written_;  // our last write, as an offer
    int delivering_ = 0;
};

// The MIME types and bytes our write offers; shared with the tests.
std::vector<std::pair<QString, QByteArray>> MimeTypesOfWrite(const ClipboardWrite& content);
// Our write as the offer the capture sees when it comes back as a change.
std::shared_ptr<ClipboardOffer> OfferOfWrite(const ClipboardWrite& content);

}  // namespace platform
