#include "X11Clipboard.h"

#include <xcb/xproto.h>
#include <QAbstractNativeEventFilter>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/HtmlFormat.h"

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

const QMimeData* Current() {
    QClipboard* cb = QGuiApplication::clipboard();
    return cb ? cb->mimeData(QClipboard::Clipboard) : nullptr;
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

QStringList LocalFiles(const QMimeData& md) {
    QStringList files;
    if (!md.hasFormat(kUriList)) {
        return files;
    }
    for (const QUrl& url : md.urls()) {
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    return files;
}

// A file manager's copy: a list of local files and nothing richer. Such owners add the paths
// as plain text too, which must not turn a file copy into a text clip.
bool IsFileCopy(const QMimeData& md) {
    if (!md.hasFormat(kUriList)) {
        return false;
    }
    const QList<QUrl> urls = md.urls();
    return !urls.isEmpty() &&
           std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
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

// The owner named by the XFixes notice Qt is handling: Qt tells of a change while it handles
// that notice, and the filter sees each notice just before Qt does.
class ChangeNoticeOwner : public QAbstractNativeEventFilter {
  public:
    static ChangeNoticeOwner& Instance() {
        static ChangeNoticeOwner filter;
        return filter;
    }
    void Install() {
        if (installed_ || !qGuiApp) {
            return;
        }
        Display* display = XDisplay();
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!display || !c) {
            return;
        }
        static const char kXFixes[] = "XFIXES";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
            c, xcb_query_extension(c, sizeof kXFixes - 1, kXFixes), nullptr);
        if (!reply) {
            return;
        }
        present_ = reply->present != 0;
        firstEvent_ = reply->first_event;
        free(reply);
        clipboard_ = static_cast<quint32>(XInternAtom(display, "CLIPBOARD", False));
        if (present_) {
            qGuiApp->installNativeEventFilter(this);
        }
        installed_ = true;
    }
    std::optional<quint32> LastOwner() const { return lastOwner_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        // XFixesSelectionNotify is the extension's first event; its owner field follows the
        // event's window, as in every version of the protocol.
        if ((ev->response_type & 0x7F) == firstEvent_) {
            struct XFixesNotice {
                quint8 responseType, subtype;
                quint16 sequence;
                quint32 window, owner, selection, timestamp, selectionTimestamp;
            };
            const auto* sn = static_cast<const XFixesNotice*>(message);
            if (sn->selection == clipboard_) {
                lastOwner_ = sn->owner;
                Trace("notice subtype %u owner 0x%x at %u, owned since %u", unsigned(sn->subtype),
                      unsigned(sn->owner), unsigned(sn->timestamp),
                      unsigned(sn->selectionTimestamp));
            }
        } else if (Tracing() && (ev->response_type & 0x7F) == XCB_SELECTION_CLEAR) {
            const auto* sc = static_cast<const xcb_selection_clear_event_t*>(message);
            if (sc->selection == clipboard_) {
                Trace("selection clear at %u", unsigned(sc->time));
            }
        }
        return false;
    }

  private:
    bool installed_ = false;
    bool present_ = false;
    quint8 firstEvent_ = 0;
    quint32 clipboard_ = 0;
    std::optional<quint32> lastOwner_;
};

// Set while a change notification runs: the clipboard owner that notification is about.
// Nested notifications (the capture lets pending events run) restore the outer one.
std::optional<quint32> g_notifiedOwner;

// Reading another program's clipboard is a conversation with whoever owns it at each request.
// When a later copy takes the clipboard during the handling of an earlier notification, the
// formats seen come from one owner and the data from the next; xclip, for one, answers every
// target with its data, so a picture's bytes would arrive as "text". Content is only taken
// while the owner is still the one the notification is about; the later owner's own
// notification follows and is read then.
bool OwnerStillNotified() {
    if (!g_notifiedOwner) {
        return true;  // not inside a change notification
    }
    QClipboard* cb = QGuiApplication::clipboard();
    if (cb && cb->ownsClipboard()) {
        return true;  // our own data comes from memory, not from the server
    }
    Display* display =
        QGuiApplication::platformName() == QLatin1String("xcb") ? XDisplay() : nullptr;
    if (!display) {
        return true;
    }
    const ::Window now = ClipboardOwner(display);
    if (now != *g_notifiedOwner) {
        Trace("read refused: notified 0x%x, owner now 0x%lx", unsigned(*g_notifiedOwner), now);
    }
    return now == *g_notifiedOwner;
}

}  // namespace

bool X11ClipboardWatch::AddListener(std::function<void()> onChange) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) {
        return false;
    }
    RemoveListener();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ChangeNoticeOwner::Instance().Install();
    }
    auto notify = [onChange = std::move(onChange)] {
        const std::optional<quint32> outer = g_notifiedOwner;
        g_notifiedOwner = ChangeNoticeOwner::Instance().LastOwner();
        if (Tracing()) {
            Display* display = XDisplay();
            Trace("change: notified 0x%x, owner 0x%lx%s", unsigned(g_notifiedOwner.value_or(0)),
                  display ? ClipboardOwner(display) : 0UL, outer ? " (nested)" : "");
        }
        struct TRestore {
            std::optional<quint32> outer;
            ~TRestore() { g_notifiedOwner = outer; }
        } restore{outer};
        onChange();
        Trace("change handled");
    };
    connection_ = QObject::connect(cb, &QClipboard::dataChanged, cb, std::move(notify));
    return true;
}

void X11ClipboardWatch::RemoveListener() {
    if (connection_) {
        QObject::disconnect(connection_);
    }
}

bool X11Clipboard::OwnedByUs() const {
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
    const QMimeData* md = Current();
    return md && md->hasFormat(kPasswordHint) && md->data(kPasswordHint).trimmed() == "secret";
}

bool X11Clipboard::HasFormat(ClipFormat format) const {
    const QMimeData* md = Current();
    if (!md || !OwnerStillNotified()) {
        return false;
    }
    switch (format) {
        case ClipFormat::Text:
            return (md->hasText() || md->hasFormat(kUtf8Text)) && !IsFileCopy(*md);
        case ClipFormat::RichText:
            return !FirstOffered(*md, kRichTextTypes).isEmpty();
        case ClipFormat::Html:
            return md->hasFormat(kHtml);
        case ClipFormat::Bitmap:
            return md->hasImage();
        case ClipFormat::Metafile:
            return !FirstOffered(*md, kMetafileTypes).isEmpty();
        case ClipFormat::DroppedFiles:
            return !LocalFiles(*md).isEmpty();
    }
    return false;
}

QString X11Clipboard::ReadText() const {
    const QMimeData* md = Current();
    if (!md) {
        return {};
    }
    QString text = md->text();
    if (text.isEmpty() && md->hasFormat(kUtf8Text)) {
        text = QString::fromUtf8(md->data(kUtf8Text));
    }
    return OwnerStillNotified() ? text : QString();
}

QByteArray X11Clipboard::ReadRichText() const {
    const QMimeData* md = Current();
    if (!md) {
        return {};
    }
    const QString type = FirstOffered(*md, kRichTextTypes);
    const QByteArray rtf = type.isEmpty() ? QByteArray() : md->data(type);
    return OwnerStillNotified() ? rtf : QByteArray();
}

QByteArray X11Clipboard::ReadHtmlFormat() const {
    const QMimeData* md = Current();
    if (!md || !md->hasFormat(kHtml)) {
        return {};
    }
    const QByteArray html = md->data(kHtml);
    if (html.isEmpty()) {
        return {};  // offered but not delivered
    }
    QString source;
    if (md->hasFormat(kFirefoxSource)) {
        source = DecodeSourceAddress(md->data(kFirefoxSource));
    }
    if (source.isEmpty() && md->hasFormat(kChromiumSource)) {
        source = DecodeSourceAddress(md->data(kChromiumSource));
    }
    if (!OwnerStillNotified()) {
        return {};
    }
    return BuildHtmlFormat(DecodeHtmlOffer(html), source);
}

QImage X11Clipboard::ReadBitmap() const {
    const QMimeData* md = Current();
    if (!md || !md->hasImage()) {
        return {};
    }
    const QImage image = qvariant_cast<QImage>(md->imageData());
    return OwnerStillNotified() ? image : QImage();
}

QByteArray X11Clipboard::ReadMetafile() const {
    const QMimeData* md = Current();
    if (!md) {
        return {};
    }
    const QString type = FirstOffered(*md, kMetafileTypes);
    const QByteArray emf = type.isEmpty() ? QByteArray() : md->data(type);
    return OwnerStillNotified() ? emf : QByteArray();
}

QStringList X11Clipboard::ReadDroppedFiles() const {
    const QMimeData* md = Current();
    const QStringList files = md ? LocalFiles(*md) : QStringList();
    return OwnerStillNotified() ? files : QStringList();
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
