#include "X11Clipboard.h"

#include <xcb/xproto.h>
#include <QAbstractNativeEventFilter>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/HtmlFormat.h"
#include "platform/UriList.h"

// Xlib last: its macros collide with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

const QStringList kRichTextTypes = {QStringLiteral("text/rtf"), QStringLiteral("text/richtext"),
                                    QStringLiteral("application/rtf")};
const QStringList kMetafileTypes = {QStringLiteral("image/emf"), QStringLiteral("image/x-emf")};
const QString kUtf8Text = QStringLiteral("text/plain;charset=utf-8");
const QString kUriList = QStringLiteral("text/uri-list");
const QString kHtml = QStringLiteral("text/html");
const QString kFirefoxSource = QStringLiteral("text/x-moz-url-priv");
const QString kChromiumSource = QStringLiteral("chromium/x-source-url");
const QString kPasswordHint = QStringLiteral("x-kde-passwordManagerHint");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");

// HOARDWELL_DEBUG_CLIPBOARD traces notices, notifications and refused reads: "1" on stderr,
// anything else names a file the trace is appended to.
FILE* TraceFile() {
    static FILE* const file = []() -> FILE* {
        const QByteArray value = qgetenv("HOARDWELL_DEBUG_CLIPBOARD");
        if (value.isEmpty() || value == "0") {
            return nullptr;
        }
        return value == "1" ? stderr : std::fopen(value.constData(), "a");
    }();
    return file;
}

bool Tracing() {
    return TraceFile() != nullptr;
}

qint64 TraceClock() {
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    return clock.elapsed();
}

template <typename... Args>
void Trace(const char* format, Args... args) {
    if (!Tracing()) {
        return;
    }
    FILE* out = TraceFile();
    std::fprintf(out, "clipboard %8lld ms: ", static_cast<long long>(TraceClock()));
    if constexpr (sizeof...(Args) == 0) {
        std::fputs(format, out);
    } else {
        std::fprintf(out, format, args...);
    }
    std::fputc('\n', out);
    std::fflush(out);
}

// The first of `types` the clipboard offers, or an empty string.
QString FirstOffered(const QMimeData& md, const QStringList& types) {
    for (const QString& t : types) {
        if (md.hasFormat(t)) {
            return t;
        }
    }
    return {};
}

// A file manager's copy: a list of local files and nothing richer. Such owners add the paths
// as plain text too, which must not turn a file copy into a text clip.
bool IsFileCopy(const QMimeData& md) {
    return md.hasFormat(kUriList) && LocalFilesOfUriList(md.data(kUriList)).onlyFiles;
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QMimeData* MimeDataFor(const ClipboardWrite& content) {
    auto* md = new QMimeData;
    if (content.text) {
        md->setText(*content.text);
    }
    if (content.rtf) {
        md->setData(QStringLiteral("text/rtf"), *content.rtf);
    }
    if (content.bitmap && !content.bitmap->isNull()) {
        md->setData(QStringLiteral("image/png"), Encoded(*content.bitmap, "PNG"));
        md->setData(QStringLiteral("image/bmp"), Encoded(*content.bitmap, "BMP"));
    }
    if (content.emf) {
        md->setData(QStringLiteral("image/emf"), *content.emf);
    }
    if (content.files) {
        QList<QUrl> urls;
        QByteArray gnome = "copy";
        for (const QString& f : *content.files) {
            const QUrl url = QUrl::fromLocalFile(f);
            urls << url;
            gnome += '\n' + url.toEncoded();
        }
        md->setUrls(urls);
        md->setData(kGnomeFiles, gnome);
    }
    return md;
}

// Notices the property change of one window as the X event passes by.
class PropertyNotifySeen : public QAbstractNativeEventFilter {
  public:
    PropertyNotifySeen(quint32 window, quint32 atom) : window_(window), atom_(atom) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t") {
            const auto* ev = static_cast<const xcb_generic_event_t*>(message);
            if ((ev->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* pn = static_cast<const xcb_property_notify_event_t*>(message);
                seen = seen || (pn->window == window_ && pn->atom == atom_);
            }
        }
        return false;  // Qt handles it too: that is the point
    }
    bool seen = false;

  private:
    quint32 window_;
    quint32 atom_;
};

Display* XDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

::Window ClipboardOwner(Display* display) {
    return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
}

// Qt claims the clipboard with the time of the last X event its windows saw. When another
// program took the clipboard later than that (nothing happened in our windows since, as with
// a global hotkey), the server ignores the claim while Qt believes it succeeded. A property
// change on a window of ours brings Qt the server's current time.
void RefreshServerTime(Display* display) {
    QWindow stamp;
    stamp.create();
    const auto window = static_cast<::Window>(stamp.winId());
    const Atom atom = XInternAtom(display, "_HOARDWELL_TIMESTAMP", False);
    PropertyNotifySeen filter(static_cast<quint32>(window), static_cast<quint32>(atom));
    qGuiApp->installNativeEventFilter(&filter);
    static const unsigned char kNothing = 0;
    XChangeProperty(display, window, atom, XA_STRING, 8, PropModeReplace, &kNothing, 0);
    XFlush(display);
    QElapsedTimer clock;
    clock.start();
    while (!filter.seen && clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    qGuiApp->removeNativeEventFilter(&filter);
}

// What our own clipboard, or Qt's on a platform without X, holds: read from memory.
std::shared_ptr<ClipboardOffer> OfferFromMime(const QMimeData& md, bool ownedByUs) {
    auto offer = std::make_shared<ClipboardOffer>();
    offer->ownedByUs = ownedByUs;
    if (md.hasFormat(kPasswordHint) && HintSaysSecret(md.data(kPasswordHint))) {
        offer->secret = true;
        return offer;
    }
    offer->uriListOffered = md.hasFormat(kUriList);
    if (offer->uriListOffered) {
        offer->uriList = md.data(kUriList);
    }
    offer->textOffered = (md.hasText() || md.hasFormat(kUtf8Text)) && !IsFileCopy(md);
    if (offer->textOffered) {
        QString text = md.text();
        if (text.isEmpty() && md.hasFormat(kUtf8Text)) {
            text = QString::fromUtf8(md.data(kUtf8Text));
        }
        offer->text = text;
    }
    const QString rich = FirstOffered(md, kRichTextTypes);
    offer->richTextOffered = !rich.isEmpty();
    if (offer->richTextOffered) {
        offer->richText = md.data(rich);
    }
    offer->htmlOffered = md.hasFormat(kHtml);
    if (offer->htmlOffered) {
        const QByteArray html = md.data(kHtml);
        if (!html.isEmpty()) {
            QString source;
            if (md.hasFormat(kFirefoxSource)) {
                source = DecodeSourceAddress(md.data(kFirefoxSource));
            }
            if (source.isEmpty() && md.hasFormat(kChromiumSource)) {
                source = DecodeSourceAddress(md.data(kChromiumSource));
            }
            offer->htmlBlock = BuildHtmlFormat(DecodeHtmlOffer(html), source);
        }
    }
    offer->imageOffered = md.hasImage();
    if (offer->imageOffered) {
        const QImage image = qvariant_cast<QImage>(md.imageData());
        if (!image.isNull()) {
            offer->image = image;
        }
    }
    const QString emf = FirstOffered(md, kMetafileTypes);
    offer->metafileOffered = !emf.isEmpty();
    if (offer->metafileOffered) {
        offer->metafile = md.data(emf);
    }
    return offer;
}

QStringList LocalFiles(const ClipboardOffer& offer) {
    return offer.uriList ? LocalFilesOfUriList(*offer.uriList).files : QStringList();
}

const ClipboardOffer kNothing;

}  // namespace

bool X11ClipboardWatch::AddListener(std::function<void()> onChange) {
    return clipboard_.StartWatching(std::move(onChange));
}

void X11ClipboardWatch::RemoveListener() {
    clipboard_.StopWatching();
}

X11Clipboard::X11Clipboard() = default;

X11Clipboard::~X11Clipboard() {
    StopWatching();
}

bool X11Clipboard::StartWatching(std::function<void()> onChange) {
    StopWatching();
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) {
        return false;
    }
    onChange_ = std::move(onChange);
    context_ = std::make_unique<QObject>();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* ours = x11 ? x11->connection() : nullptr;
    if (ours && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const xcb_setup_t* setup = xcb_get_setup(ours);
        const bool started = reader_.Start(
            context_.get(),
            [this](std::shared_ptr<const ClipboardOffer> offer) { Delivered(std::move(offer)); },
            setup->resource_id_base, setup->resource_id_mask);
        if (started) {
            return true;
        }
        Trace("no reader of our own: the X server lacks XFIXES or refused the connection");
    }
    // Without X (or XFIXES) Qt's own notice and reading are all there is.
    fallback_ = QObject::connect(cb, &QClipboard::dataChanged, context_.get(), [this, cb] {
        const QMimeData* md = cb->mimeData(QClipboard::Clipboard);
        Delivered(md ? OfferFromMime(*md, cb->ownsClipboard())
                     : std::make_shared<ClipboardOffer>());
    });
    return true;
}

void X11Clipboard::StopWatching() {
    reader_.Stop();
    if (fallback_) {
        QObject::disconnect(fallback_);
    }
    context_.reset();  // drops deliveries still queued
    onChange_ = nullptr;
}

void X11Clipboard::Delivered(std::shared_ptr<const ClipboardOffer> offer) {
    if (!onChange_) {
        return;
    }
    if (offer->ownedByUs) {
        // Our own data is in memory; reading it asks no other program.
        QClipboard* cb = QGuiApplication::clipboard();
        const QMimeData* md =
            cb && cb->ownsClipboard() ? cb->mimeData(QClipboard::Clipboard) : nullptr;
        if (md) {
            offer = OfferFromMime(*md, true);
        }
    }
    Trace("change: owner 0x%x%s%s%s", unsigned(offer->owner), offer->ownedByUs ? " (ours)" : "",
          offer->secret ? " (secret)" : "",
          offer->problem.kind == ClipboardReadProblem::TimedOut   ? " (out of time)"
          : offer->problem.kind == ClipboardReadProblem::TooLarge ? " (too large)"
                                                                  : "");
    // A nested notification (the capture lets pending events run) leaves the outer one's
    // content as it was.
    std::shared_ptr<const ClipboardOffer> outer = current_;
    current_ = std::move(offer);
    ++delivering_;
    struct TRestore {
        X11Clipboard& self;
        std::shared_ptr<const ClipboardOffer> outer;
        ~TRestore() {
            if (--self.delivering_ > 0) {
                self.current_ = std::move(outer);
            } else if (self.current_ && (self.current_->image || self.current_->metafile)) {
                // Only the capture reads pictures, and it is over: kept, their megabytes
                // would stay with the program until the next copy. The text stays for a
                // clip hotkey that types what it put on the clipboard.
                auto lean = std::make_shared<ClipboardOffer>(*self.current_);
                lean->image.reset();
                lean->metafile.reset();
                self.current_ = std::move(lean);
            }
        }
    } restore{*this, std::move(outer)};
    const std::function<void()> onChange = onChange_;
    onChange();
}

bool X11Clipboard::OwnedByUs() const {
    if (delivering_ > 0 && current_) {
        return current_->ownedByUs;
    }
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb || !cb->ownsClipboard()) {
        return false;
    }
    // Qt also believes in a claim the server ignored; ask the server when we can tell.
    Display* display =
        QGuiApplication::platformName() == QLatin1String("xcb") ? XDisplay() : nullptr;
    return !display || ownerWindow_ == 0 || ClipboardOwner(display) == ownerWindow_;
}

bool X11Clipboard::MarkedSecret() const {
    return current_ && current_->secret;
}

ClipboardReadProblem X11Clipboard::ReadProblem() const {
    return current_ ? current_->problem : ClipboardReadProblem{};
}

bool X11Clipboard::HasFormat(ClipFormat format) const {
    const ClipboardOffer& o = current_ ? *current_ : kNothing;
    switch (format) {
        case ClipFormat::Text:
            return o.textOffered;
        case ClipFormat::RichText:
            return o.richTextOffered;
        case ClipFormat::Html:
            return o.htmlOffered;
        case ClipFormat::Bitmap:
            return o.imageOffered;
        case ClipFormat::Metafile:
            return o.metafileOffered;
        case ClipFormat::DroppedFiles:
            return !LocalFiles(o).isEmpty();
    }
    return false;
}

QString X11Clipboard::ReadText() const {
    return current_ && current_->text ? *current_->text : QString();
}

QByteArray X11Clipboard::ReadRichText() const {
    return current_ && current_->richText ? *current_->richText : QByteArray();
}

QByteArray X11Clipboard::ReadHtmlFormat() const {
    return current_ ? current_->htmlBlock : QByteArray();
}

QImage X11Clipboard::ReadBitmap() const {
    return current_ && current_->image ? *current_->image : QImage();
}

QByteArray X11Clipboard::ReadMetafile() const {
    return current_ && current_->metafile ? *current_->metafile : QByteArray();
}

QStringList X11Clipboard::ReadDroppedFiles() const {
    return current_ ? LocalFiles(*current_) : QStringList();
}

void X11Clipboard::SetReadLimits(const ClipboardLimits& limits) {
    reader_.SetLimits(limits);
    // Qt refuses to decode pictures above its own allocation limit (128 MB by default); the
    // pixel ceiling is the limit now, four bytes a pixel.
    const qint64 megabytes = limits.maxPixels > 0 ? (limits.maxPixels * 4 >> 20) + 1 : 0;
    QImageReader::setAllocationLimit(
        limits.maxPixels > 0 ? int(std::clamp<qint64>(megabytes, 128, 1 << 20)) : 0);
}

void X11Clipboard::Write(const ClipboardWrite& content) {
    QClipboard* cb = QGuiApplication::clipboard();
    Display* display =
        QGuiApplication::platformName() == QLatin1String("xcb") ? XDisplay() : nullptr;
    if (!display) {
        cb->setMimeData(MimeDataFor(content), QClipboard::Clipboard);
        return;
    }
    const ::Window before = ClipboardOwner(display);
    cb->setMimeData(MimeDataFor(content), QClipboard::Clipboard);
    ::Window after = ClipboardOwner(display);
    Trace("write: owner 0x%lx before, 0x%lx after", before, after);
    if (after != before && after != 0) {
        ownerWindow_ = after;
        return;
    }
    if (after != 0 && after == ownerWindow_) {
        return;  // it was ours already
    }
    RefreshServerTime(display);
    cb->setMimeData(MimeDataFor(content), QClipboard::Clipboard);
    after = ClipboardOwner(display);
    if (after != before && after != 0) {
        ownerWindow_ = after;
    }
}

}  // namespace platform
