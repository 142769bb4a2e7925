#pragma once
#include <QMetaObject>

#include "platform/Platform.h"

namespace platform {

// Listener mode only: QClipboard reports every change of the CLIPBOARD selection (XFixes).
class X11ClipboardWatch : public IClipboardWatch {
  public:
    bool AddListener(std::function<void()> onChange) override;
    bool JoinViewerChain(std::function<void()>) override { return false; }
    void LeaveViewerChain() override {}
    void RemoveListener() override;

  private:
    QMetaObject::Connection connection_;
};

class X11Clipboard : public IClipboard {
  public:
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

  private:
    // The X window Qt claims the clipboard with, once a claim is known to have worked.
    quint64 ownerWindow_ = 0;
};

}  // namespace platform
