#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "X11ClipboardReader.h"
#include "platform/OfferedClipboard.h"
#include "platform/Platform.h"

namespace platform {

// Listener mode only: XFixes reports every change of the CLIPBOARD selection to the reader,
// which hands each change, read, to the interface thread; no X request is made on the
// interface thread to read another program's copy.
class X11Clipboard : public OfferedClipboard {
  public:
    X11Clipboard();
    ~X11Clipboard() override;

    bool OwnedByUs() const override;
    void Write(const ClipboardWrite& content) override;
    void SetReadLimits(const ClipboardLimits& limits) override;

    bool StartWatching(std::function<void()> onChange) override;
    void StopWatching() override;
    // The owner of the change last delivered (0: nobody owned the clipboard).
    quint32 DeliveredOwner() const { return Current() ? Current()->owner : 0; }
    bool DeliveredOurs() const { return Current() && Current()->ownedByUs; }

  private:
    void Delivered(std::shared_ptr<const ClipboardOffer> offer);

    // The X window Qt claims the clipboard with, once a claim is known to have worked.
    quint64 ownerWindow_ = 0;
    X11ClipboardReader reader_;
    std::unique_ptr<QObject> context_;
    std::function<void()> onChange_;
    QMetaObject::Connection fallback_;  // platforms without X: Qt's own notice
};

}  // namespace platform
