#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "X11ClipboardReader.h"
#include "platform/Platform.h"

namespace platform {

class X11Clipboard;

// Listener mode only: XFixes reports every change of the CLIPBOARD selection to the reader,
// which hands each change, read, to the interface thread.
class X11ClipboardWatch : public IClipboardWatch {
  public:
    explicit X11ClipboardWatch(X11Clipboard& clipboard) : clipboard_(clipboard) {}
    bool AddListener(std::function<void()> onChange) override;
    bool JoinViewerChain(std::function<void()>) override { return false; }
    void LeaveViewerChain() override {}
    void RemoveListener() override;

  private:
    X11Clipboard& clipboard_;
};

// Inside a change notification the content is the one the reader delivered with it; no X
// request is made on the interface thread to read another program's copy.
class X11Clipboard : public IClipboard {
  public:
    X11Clipboard();
    ~X11Clipboard() override;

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

    // Starts or ends the reading of other programs' copies; `onChange` runs once for every
    // change the reader finished, on the interface thread.
    bool StartWatching(std::function<void()> onChange);
    void StopWatching();
    // The owner of the change last delivered (0: nobody owned the clipboard).
    quint32 DeliveredOwner() const { return current_ ? current_->owner : 0; }
    bool DeliveredOurs() const { return current_ && current_->ownedByUs; }

  private:
    void Delivered(std::shared_ptr<const ClipboardOffer> offer);

    // The X window Qt claims the clipboard with, once a claim is known to have worked.
    quint64 ownerWindow_ = 0;
    X11ClipboardReader reader_;
    std::unique_ptr<QObject> context_;
    std::function<void()> onChange_;
    QMetaObject::Connection fallback_;  // platforms without X: Qt's own notice
    std::shared_ptr<const ClipboardOffer> current_;
    int delivering_ = 0;
};

}  // namespace platform
