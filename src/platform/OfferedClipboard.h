#pragma once
// The interface's side of a clipboard whose reader hands over every change as one finished
// offer: inside a change notification each read answers from that offer, and no other
// program is asked anything on the interface thread.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/ClipboardOffer.h"
#include "platform/Platform.h"

namespace platform {

class OfferedClipboard : public IClipboard {
  public:
    bool MarkedSecret() const override;
    bool HasFormat(ClipFormat format) const override;
    QString ReadText() const override;
    QByteArray ReadRichText() const override;
    QByteArray ReadHtmlFormat() const override;
    QImage ReadBitmap() const override;
    QByteArray ReadMetafile() const override;
    QStringList ReadDroppedFiles() const override;
    ClipboardReadProblem ReadProblem() const override;

    // Starts or ends the reading of other programs' copies; `onChange` runs once for every
    // change the reader finished, on the interface thread.
    virtual bool StartWatching(std::function<void()> onChange) = 0;
    virtual void StopWatching() = 0;

  protected:
    // Makes `offer` the content while `onChange` runs. A nested notification (the capture
    // lets pending events run) leaves the outer one's content as it was. Once the capture is
    // over its pictures are let go, since only the capture reads them: kept, their megabytes
    // would stay with the program until the next copy. The text stays for a clip hotkey that
    // types what it put on the clipboard. `ourPicturesHeld`: our own write's pictures are
    // held elsewhere anyway and stay.
    void Notify(std::shared_ptr<const ClipboardOffer> offer, std::function<void()> onChange,
                bool ourPicturesHeld);
    // Qt refuses to decode pictures above its own allocation limit (128 MB by default); the
    // pixel ceiling is the limit now, four bytes a pixel.
    static void LimitPictureDecoding(const ClipboardLimits& limits);

    bool Notifying() const { return delivering_ > 0; }
    const std::shared_ptr<const ClipboardOffer>& Current() const { return current_; }
    // Outside a notification: what reads answer until the next change comes through.
    void SetCurrent(std::shared_ptr<const ClipboardOffer> offer) { current_ = std::move(offer); }

  private:
    std::shared_ptr<const ClipboardOffer> current_;
    int delivering_ = 0;
};

// Listener mode only: the clipboard's own reader reports every change.
class OfferedClipboardWatch : public IClipboardWatch {
  public:
    explicit OfferedClipboardWatch(OfferedClipboard& clipboard) : clipboard_(clipboard) {}
    bool AddListener(std::function<void()> onChange) override;
    bool JoinViewerChain(std::function<void()>) override { return false; }
    void LeaveViewerChain() override {}
    void RemoveListener() override;

  private:
    OfferedClipboard& clipboard_;
};

// HOARDWELL_DEBUG_CLIPBOARD traces what the clipboard sees: "1" on stderr, anything else
// names a file the trace is appended to. Null when tracing is off.
FILE* ClipboardTraceFile();

template <typename... Args>
void ClipboardTrace(const char* format, Args... args) {
    FILE* out = ClipboardTraceFile();
    if (!out) {
        return;
    }
    std::fprintf(out, "clipboard %8lld ms: ", static_cast<long long>(ClipboardClockMs()));
    if constexpr (sizeof...(Args) == 0) {
        std::fputs(format, out);
    } else {
        std::fprintf(out, format, args...);
    }
    std::fputc('\n', out);
    std::fflush(out);
}

}  // namespace platform
