#include "X11ClipboardReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xproto.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMetaObject>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/HtmlFormat.h"
#include "platform/UriList.h"

namespace platform {

namespace {

// XFIXES is spoken directly: two requests and one event are all the watch needs, and
// libxcb's own binding of the extension is not always installed.
xcb_extension_t g_xfixes = {"XFIXES", 0};
constexpr quint8 kXFixesQueryVersion = 0;
constexpr quint8 kXFixesSelectSelectionInput = 2;
constexpr quint32 kSetSelectionOwnerMask = 1, kWindowDestroyMask = 2, kClientCloseMask = 4;

struct TQueryVersionRequest {
    quint8 major, minor;
    quint16 length;
    quint32 clientMajor, clientMinor;
};
struct TSelectSelectionInputRequest {
    quint8 major, minor;
    quint16 length;
    quint32 window, selection, eventMask;
};
// XFixesSelectionNotify as it arrives; the owner follows the event's window.
struct TSelectionNotice {
    quint8 responseType, subtype;
    quint16 sequence;
    quint32 window, owner, selection, timestamp, selectionTimestamp;
};

template <typename Request>
unsigned SendXFixes(xcb_connection_t* c, quint8 minor, Request& body, bool withReply) {
    const xcb_protocol_request_t request = {2, &g_xfixes, minor, quint8(withReply ? 0 : 1)};
    iovec parts[4];
    parts[2].iov_base = &body;
    parts[2].iov_len = sizeof body;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = (-sizeof body) & 3;
    return xcb_send_request(c, withReply ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
}

// The names a copy is recognised by; interned once, then matched as numbers, so that a
// list of formats costs no round trip per entry however long it is.
enum TName {
    kClipboard,
    kTargets,
    kIncr,
    kProperty,
    kUtf8String,
    kText,
    kPlainUtf8,
    kPlain,
    kRtf,
    kRichText,
    kAppRtf,
    kHtml,
    kMozSource,
    kChromiumSource,
    kPasswordHint,
    kEmf,
    kXEmf,
    kUriList,
    kImagePng,
    kImageBmp,
    kImageJpeg,
    kImageGif,
    kImageXBmp,
    kImageTiff,
    kImageWebp,
    kNameCount
};
const char* const kNames[kNameCount] = {"CLIPBOARD",
                                        "TARGETS",
                                        "INCR",
                                        "_HOARDWELL_CLIPBOARD",
                                        "UTF8_STRING",
                                        "TEXT",
                                        "text/plain;charset=utf-8",
                                        "text/plain",
                                        "text/rtf",
                                        "text/richtext",
                                        "application/rtf",
                                        "text/html",
                                        "text/x-moz-url-priv",
                                        "chromium/x-source-url",
                                        "x-kde-passwordManagerHint",
                                        "image/emf",
                                        "image/x-emf",
                                        "text/uri-list",
                                        "image/png",
                                        "image/bmp",
                                        "image/jpeg",
                                        "image/gif",
                                        "image/x-bmp",
                                        "image/tiff",
                                        "image/webp"};
// Text targets, best first; STRING is predefined and handled beside them.
const TName kTextNames[] = {kUtf8String, kPlainUtf8, kPlain, kText};
const TName kRichTextNames[] = {kRtf, kRichText, kAppRtf};
const TName kImageNames[] = {kImagePng,  kImageBmp,  kImageJpeg, kImageGif,
                             kImageXBmp, kImageTiff, kImageWebp};
const TName kMetafileNames[] = {kEmf, kXEmf};
constexpr qint64 kMaxHintBytes = 1024;
constexpr qint64 kMaxSourceBytes = 64 * 1024;
// Read with the first request for a property; larger values are sized before the rest is read.
constexpr qint64 kFirstReadBytes = 64 * 1024;

qint64 Now() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QString ImageFormatOf(TName name) {
    return QString::fromLatin1(kNames[name]).mid(6);  // after "image/"
}

}  // namespace

// The ways one transfer ends.
enum class TStatus { Ok, Refused, TimedOut, TooLarge, Superseded, Stopped };

struct TTransfer {
    TStatus status = TStatus::Refused;
    bool cutOff = false;  // ended at the ceiling before the owner was done
    QByteArray data;
    xcb_atom_t type = XCB_NONE;
    qint64 size = 0;  // announced, or reached when it passed the ceiling
};

// Thrown inside one copy's reading when it ends early; `deliver` says whether the offer
// (with its problem) still goes to the interface.
struct TEndOfCopy {
    bool deliver;
};

// Copies handed over and not yet taken by the interface thread.
struct TBacklog {
    std::atomic<int> offers{0};
    std::atomic<qint64> bytes{0};
};

qint64 ApproximateBytes(const ClipboardOffer& o) {
    qint64 n = o.htmlBlock.size();
    n += o.text ? o.text->size() * 2 : 0;
    n += o.richText ? o.richText->size() : 0;
    n += o.image ? o.image->sizeInBytes() : 0;
    n += o.metafile ? o.metafile->size() : 0;
    n += o.uriList ? o.uriList->size() : 0;
    return n;
}

struct X11ClipboardReader::Impl {
    X11ClipboardReader* owner = nullptr;
    std::shared_ptr<TBacklog> backlog = std::make_shared<TBacklog>();
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t atoms[kNameCount] = {};
    quint8 noticeEvent = 0;
    int wake[2] = {-1, -1};
    bool stopping = false;
    QPointer<QObject> context;
    Deliver deliver;
    quint32 ourBase = 0;
    quint32 ourMask = 0;

    struct TNotice {
        xcb_window_t owner = XCB_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
    };
    std::optional<TNotice> pending;  // the newest change not yet read

    ~Impl() {
        if (c) {
            xcb_disconnect(c);
        }
        for (int fd : wake) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    bool Connect();
    void Run();
    void Post(std::shared_ptr<const ClipboardOffer> offer);
    xcb_generic_event_t* NextEvent(qint64 deadline);
    void Note(const xcb_generic_event_t* ev);
    template <typename Pred>
    TStatus WaitFor(Pred pred, qint64 deadline, xcb_generic_event_t** out);
    TTransfer Convert(xcb_window_t window, xcb_atom_t target, xcb_timestamp_t time, qint64 deadline,
                      qint64 hardDeadline, qint64 maxBytes, bool truncate);
    TTransfer Incremental(xcb_window_t window, qint64 announced, qint64 hardDeadline,
                          qint64 maxBytes, bool truncate);
    std::shared_ptr<ClipboardOffer> ReadCopy(const TNotice& notice);
};

bool X11ClipboardReader::Impl::Connect() {
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0) {
        return false;
    }
    root = it.data->root;

    xcb_intern_atom_cookie_t cookies[kNameCount];
    for (int i = 0; i < kNameCount; ++i) {
        cookies[i] = xcb_intern_atom(c, 0, quint16(std::strlen(kNames[i])), kNames[i]);
    }
    for (int i = 0; i < kNameCount; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        if (!reply) {
            return false;
        }
        atoms[i] = reply->atom;
        free(reply);
    }

    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &g_xfixes);
    if (!ext || !ext->present) {
        return false;
    }
    noticeEvent = ext->first_event;
    TQueryVersionRequest version{0, kXFixesQueryVersion, 0, 5, 0};
    const unsigned sequence = SendXFixes(c, kXFixesQueryVersion, version, true);
    xcb_generic_error_t* error = nullptr;
    void* reply = xcb_wait_for_reply(c, sequence, &error);
    free(error);
    if (!reply) {
        return false;
    }
    free(reply);
    TSelectSelectionInputRequest select{
        0,
        kXFixesSelectSelectionInput,
        0,
        root,
        atoms[kClipboard],
        kSetSelectionOwnerMask | kWindowDestroyMask | kClientCloseMask};
    SendXFixes(c, kXFixesSelectSelectionInput, select, false);
    xcb_flush(c);
    return ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0;
}

void X11ClipboardReader::Impl::Post(std::shared_ptr<const ClipboardOffer> offer) {
    QObject* target = context.data();
    if (!target) {
        return;
    }
    const qint64 bytes = ApproximateBytes(*offer);
    backlog->offers += 1;
    backlog->bytes += bytes;
    QMetaObject::invokeMethod(
        target,
        [d = deliver, offer, backlog = backlog, bytes] {
            backlog->offers -= 1;
            backlog->bytes -= bytes;
            d(offer);
        },
        Qt::QueuedConnection);
}

xcb_generic_event_t* X11ClipboardReader::Impl::NextEvent(qint64 deadline) {
    for (;;) {
        if (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            return ev;
        }
        if (stopping || xcb_connection_has_error(c)) {
            stopping = true;
            return nullptr;
        }
        int timeout = -1;
        if (deadline >= 0) {
            const qint64 left = deadline - Now();
            if (left <= 0) {
                return nullptr;
            }
            timeout = int(left);
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(fds, 2, timeout) > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            stopping = true;
            return nullptr;
        }
    }
}

// Keeps the newest change notice; every other event is the caller's or nobody's.
void X11ClipboardReader::Impl::Note(const xcb_generic_event_t* ev) {
    if ((ev->response_type & 0x7F) != noticeEvent) {
        return;
    }
    const auto* n = reinterpret_cast<const TSelectionNotice*>(ev);
    if (n->selection == atoms[kClipboard]) {
        pending = TNotice{n->owner, n->timestamp};
    }
}

template <typename Pred>
TStatus X11ClipboardReader::Impl::WaitFor(Pred pred, qint64 deadline, xcb_generic_event_t** out) {
    for (;;) {
        xcb_generic_event_t* ev = NextEvent(deadline);
        if (!ev) {
            return stopping ? TStatus::Stopped : TStatus::TimedOut;
        }
        Note(ev);
        if (pending) {
            // Another copy took the clipboard: what this one still had to give is gone.
            free(ev);
            return TStatus::Superseded;
        }
        if (pred(ev)) {
            *out = ev;
            return TStatus::Ok;
        }
        free(ev);  // errors of abandoned transfers, stale answers
    }
}

TTransfer X11ClipboardReader::Impl::Convert(xcb_window_t window, xcb_atom_t target,
                                            xcb_timestamp_t time, qint64 deadline,
                                            qint64 hardDeadline, qint64 maxBytes, bool truncate) {
    TTransfer t;
    const xcb_atom_t property = atoms[kProperty];
    xcb_convert_selection(c, window, atoms[kClipboard], target, property, time);
    xcb_flush(c);
    xcb_generic_event_t* ev = nullptr;
    t.status = WaitFor(
        [&](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) {
                return false;
            }
            const auto* sn = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            return sn->requestor == window && sn->selection == atoms[kClipboard] &&
                   sn->target == target;
        },
        deadline, &ev);
    if (t.status != TStatus::Ok) {
        return t;
    }
    const xcb_atom_t answered = reinterpret_cast<xcb_selection_notify_event_t*>(ev)->property;
    free(ev);
    if (answered == XCB_NONE) {
        t.status = TStatus::Refused;
        return t;
    }
    // A first part, which is all of most copies; the size it tells is checked before the
    // rest is read, so nothing large is read whole before it is known to fit.
    const quint32 firstWords = quint32(std::min<qint64>(kFirstReadBytes, maxBytes) + 3) / 4;
    xcb_get_property_reply_t* head = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, answered, XCB_GET_PROPERTY_TYPE_ANY, 0, firstWords),
        nullptr);
    if (!head || head->type == XCB_NONE) {
        free(head);
        t.status = TStatus::Refused;
        return t;
    }
    t.type = head->type;
    const int firstLength = xcb_get_property_value_length(head);
    const auto* first = static_cast<const char*>(xcb_get_property_value(head));
    if (t.type == atoms[kIncr]) {
        qint64 announced = 0;
        if (firstLength >= 4) {
            quint32 v = 0;
            std::memcpy(&v, first, 4);
            announced = v;
        }
        free(head);
        return Incremental(window, announced, hardDeadline, maxBytes, truncate);
    }
    qint64 size = firstLength + qint64(head->bytes_after);
    t.size = size;
    if (size > maxBytes) {
        if (!truncate) {
            free(head);
            xcb_delete_property(c, window, answered);
            xcb_flush(c);
            t.status = TStatus::TooLarge;
            return t;
        }
        size = maxBytes;
    }
    t.data = QByteArray(first, std::min<qint64>(firstLength, size));
    free(head);
    if (t.data.size() < size) {
        xcb_get_property_reply_t* rest = xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, window, answered, XCB_GET_PROPERTY_TYPE_ANY,
                             quint32(t.data.size() / 4), quint32((size - t.data.size() + 3) / 4)),
            nullptr);
        if (!rest) {
            t.data.clear();
            t.status = TStatus::Refused;
            return t;
        }
        t.data.append(static_cast<const char*>(xcb_get_property_value(rest)),
                      std::min<qint64>(xcb_get_property_value_length(rest), size - t.data.size()));
        free(rest);
    }
    xcb_delete_property(c, window, answered);
    xcb_flush(c);
    t.status = TStatus::Ok;
    return t;
}

TTransfer X11ClipboardReader::Impl::Incremental(xcb_window_t window, qint64 announced,
                                                qint64 hardDeadline, qint64 maxBytes,
                                                bool truncate) {
    TTransfer t;
    const xcb_atom_t property = atoms[kProperty];
    // The announced size is a lower bound: too much already is refused before any part.
    if (announced > maxBytes && !truncate) {
        xcb_delete_property(c, window, property);
        xcb_flush(c);
        t.status = TStatus::TooLarge;
        t.size = announced;
        return t;
    }
    if (announced > 0) {
        t.data.reserve(qsizetype(std::min(announced, maxBytes)));
    }
    xcb_delete_property(c, window, property);  // asks for the first part
    xcb_flush(c);
    for (;;) {
        const qint64 deadline = std::min(Now() + kFormatMs, hardDeadline);
        xcb_generic_event_t* ev = nullptr;
        t.status = WaitFor(
            [&](const xcb_generic_event_t* e) {
                if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
                    return false;
                }
                const auto* pn = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                return pn->window == window && pn->atom == property &&
                       pn->state == XCB_PROPERTY_NEW_VALUE;
            },
            deadline, &ev);
        if (t.status != TStatus::Ok) {
            t.data.clear();
            return t;
        }
        free(ev);
        xcb_get_property_reply_t* head = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
        if (!head) {
            t.status = TStatus::Refused;
            t.data.clear();
            return t;
        }
        qint64 part = head->bytes_after;
        t.type = head->type;
        free(head);
        if (part == 0) {
            xcb_delete_property(c, window, property);  // the empty part ends the transfer
            xcb_flush(c);
            t.size = t.data.size();
            t.status = TStatus::Ok;
            return t;
        }
        if (t.data.size() + part > maxBytes) {
            xcb_delete_property(c, window, property);
            xcb_flush(c);
            if (truncate) {
                t.size = t.data.size();
                t.status = TStatus::Ok;
                return t;
            }
            t.size = t.data.size() + part;
            t.cutOff = true;
            t.data.clear();
            t.status = TStatus::TooLarge;
            return t;
        }
        xcb_get_property_reply_t* body = xcb_get_property_reply(
            c,
            xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             quint32((part + 3) / 4)),
            nullptr);
        if (!body) {
            t.status = TStatus::Refused;
            t.data.clear();
            return t;
        }
        t.data.append(static_cast<const char*>(xcb_get_property_value(body)),
                      std::min<int>(xcb_get_property_value_length(body), int(part)));
        free(body);
    }
}

std::shared_ptr<ClipboardOffer> X11ClipboardReader::Impl::ReadCopy(const TNotice& notice) {
    auto offer = std::make_shared<ClipboardOffer>();
    offer->owner = notice.owner;
    if (notice.owner == XCB_NONE) {
        return offer;
    }
    if ((notice.owner & ~ourMask) == ourBase) {
        offer->ownedByUs = true;  // our own write: the interface has it in memory
        return offer;
    }
    const ClipboardLimits limits = owner->Limits();
    const qint64 maxBytes = limits.maxBytes > 0 ? limits.maxBytes : (qint64(1) << 40);

    // A window of its own for every copy: a late answer to an abandoned copy cannot reach
    // the next one.
    const xcb_window_t window = xcb_generate_id(c);
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    struct TWindowGone {
        xcb_connection_t* c;
        xcb_window_t w;
        ~TWindowGone() {
            xcb_destroy_window(c, w);
            xcb_flush(c);
        }
    } gone{c, window};

    const qint64 start = Now();
    const qint64 copyDeadline = start + kCopyMs;
    const qint64 hardDeadline = start + kMovingTransferMs;
    // One format: answers Ok or Refused; a copy out of time or over the ceiling ends here.
    auto transfer = [&](xcb_atom_t target, const QString& what, qint64 ceiling) -> TTransfer {
        const qint64 deadline = std::min(Now() + kFormatMs, copyDeadline);
        TTransfer t = Convert(window, target, notice.time, deadline,
                              std::max(deadline, hardDeadline), ceiling, false);
        switch (t.status) {
            case TStatus::Ok:
            case TStatus::Refused:
                return t;
            case TStatus::TimedOut:
                offer->problem.kind = ClipboardReadProblem::TimedOut;
                offer->problem.what = what;
                throw TEndOfCopy{true};
            case TStatus::TooLarge:
                offer->problem.kind = ClipboardReadProblem::TooLarge;
                offer->problem.what = what;
                offer->problem.size = t.size;
                offer->problem.atLeast = t.cutOff;
                offer->problem.limit = ceiling;
                throw TEndOfCopy{true};
            case TStatus::Superseded:
            case TStatus::Stopped:
                break;
        }
        throw TEndOfCopy{false};
    };
    auto fetch = [&](xcb_atom_t target, const QString& what,
                     qint64 ceiling) -> std::optional<QByteArray> {
        TTransfer t = transfer(target, what, ceiling);
        if (t.status != TStatus::Ok) {
            return std::nullopt;
        }
        return std::move(t.data);
    };

    try {
        const TTransfer list = Convert(
            window, atoms[kTargets], notice.time, std::min(start + kTargetsMs, copyDeadline),
            std::min(start + kTargetsMs, copyDeadline), qint64(kMaxTargets) * 4, true);
        if (list.status == TStatus::Superseded || list.status == TStatus::Stopped) {
            return nullptr;
        }
        if (list.status == TStatus::TimedOut) {
            offer->problem.kind = ClipboardReadProblem::TimedOut;
            offer->problem.what = QStringLiteral("list of formats");
            return offer;
        }
        if (list.status != TStatus::Ok) {
            return offer;  // nothing offered
        }
        bool offered[kNameCount] = {};
        bool stringOffered = false;
        const qsizetype count = std::min<qsizetype>(list.data.size() / 4, kMaxTargets);
        for (qsizetype i = 0; i < count; ++i) {
            quint32 atom = 0;
            std::memcpy(&atom, list.data.constData() + i * 4, 4);
            if (atom == XCB_ATOM_STRING) {
                stringOffered = true;
            }
            for (int n = kUtf8String; n < kNameCount; ++n) {
                if (atoms[n] == atom) {
                    offered[n] = true;
                }
            }
        }
        auto first = [&](auto& names) -> std::optional<TName> {
            for (TName n : names) {
                if (offered[n]) {
                    return n;
                }
            }
            return std::nullopt;
        };

        // A password manager's hint: secret unless it is read and says otherwise.
        if (offered[kPasswordHint]) {
            std::optional<QByteArray> hint;
            try {
                hint = fetch(atoms[kPasswordHint], QStringLiteral("hint"), kMaxHintBytes);
            } catch (const TEndOfCopy& end) {
                if (!end.deliver) {
                    throw;
                }
                hint.reset();
            }
            if (HintSaysSecret(hint)) {
                offer->problem = {};
                offer->secret = true;
                return offer;
            }
        }

        offer->uriListOffered = offered[kUriList];
        bool fileCopy = false;
        if (offer->uriListOffered) {
            offer->uriList = fetch(atoms[kUriList], QStringLiteral("file list"), maxBytes);
            if (offer->uriList) {
                fileCopy = LocalFilesOfUriList(*offer->uriList).onlyFiles;
            }
        }

        offer->htmlOffered = offered[kHtml];
        if (offer->htmlOffered) {
            const std::optional<QByteArray> html =
                fetch(atoms[kHtml], QStringLiteral("HTML"), maxBytes);
            if (html && !html->isEmpty()) {
                QString source;
                for (TName n : {kMozSource, kChromiumSource}) {
                    if (source.isEmpty() && offered[n]) {
                        const std::optional<QByteArray> bytes =
                            fetch(atoms[n], QStringLiteral("source address"), kMaxSourceBytes);
                        if (bytes) {
                            source = DecodeSourceAddress(*bytes);
                        }
                    }
                }
                offer->htmlBlock = BuildHtmlFormat(DecodeHtmlOffer(*html), source);
            }
        }

        const std::optional<TName> rich = first(kRichTextNames);
        offer->richTextOffered = rich.has_value();
        if (rich) {
            offer->richText = fetch(atoms[*rich], QStringLiteral("rich text"), maxBytes);
        }

        const std::optional<TName> text = first(kTextNames);
        offer->textOffered = (text.has_value() || stringOffered) && !fileCopy;
        bool textObtained = false;
        if (offer->textOffered) {
            const xcb_atom_t target = text ? atoms[*text] : xcb_atom_t(XCB_ATOM_STRING);
            const TTransfer t = transfer(target, QStringLiteral("text"), maxBytes);
            if (t.status == TStatus::Ok) {
                // STRING, and TEXT answered as STRING, are Latin-1; everything else UTF-8.
                const bool latin1 = t.type == XCB_ATOM_STRING;
                offer->text = latin1 ? QString::fromLatin1(t.data) : QString::fromUtf8(t.data);
                const qsizetype zero = offer->text->indexOf(QChar(u'\0'));
                textObtained = !offer->text->left(zero < 0 ? offer->text->size() : zero).isEmpty();
            }
        }

        const std::optional<TName> image = first(kImageNames);
        offer->imageOffered = image.has_value();
        const std::optional<TName> metafile = first(kMetafileNames);
        offer->metafileOffered = metafile.has_value();
        // Pictures are read only when no text comes before them, as the capture takes them.
        const bool pictureReachable = rich ? !textObtained : !offer->textOffered;
        if (pictureReachable && image) {
            const qint64 pixels = limits.maxPixels > 0 ? limits.maxPixels : (qint64(1) << 40);
            // An encoded picture is never much larger than its pixels written out whole.
            const qint64 ceiling = std::min<qint64>(pixels * 4 + 1024 * 1024, qint64(1) << 40);
            std::optional<QByteArray> bytes =
                fetch(atoms[*image], QStringLiteral("picture"), ceiling);
            if (bytes) {
                QBuffer buffer(&*bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, ImageFormatOf(*image).toLatin1());
                reader.setDecideFormatFromContent(true);
                const QSize size = reader.size();
                if (size.isValid() && qint64(size.width()) * size.height() > pixels) {
                    offer->problem.kind = ClipboardReadProblem::TooLarge;
                    offer->problem.what = QStringLiteral("picture");
                    offer->problem.size = qint64(size.width()) * size.height();
                    offer->problem.limit = pixels;
                    offer->problem.pictureSize = size;
                    throw TEndOfCopy{true};
                }
                QImage decoded = reader.read();
                if (!decoded.isNull()) {
                    offer->image = std::move(decoded);
                }
            }
        }
        const bool bitmapWins = rich ? offer->image.has_value() : offer->imageOffered;
        if (pictureReachable && !bitmapWins && metafile) {
            offer->metafile = fetch(atoms[*metafile], QStringLiteral("picture"), maxBytes);
        }
        return offer;
    } catch (const TEndOfCopy& end) {
        if (!end.deliver) {
            return nullptr;
        }
        // Nothing of a copy given up is kept: the formats read so far may not belong together.
        auto given = std::make_shared<ClipboardOffer>();
        given->owner = offer->owner;
        given->problem = offer->problem;
        return given;
    }
}

void X11ClipboardReader::Impl::Run() {
    while (!stopping) {
        if (!pending) {
            xcb_generic_event_t* ev = NextEvent(-1);
            if (ev) {
                Note(ev);
                free(ev);
            }
            continue;
        }
        // The interface is behind: wait, still noting newer changes.
        while (!stopping &&
               (backlog->offers >= kMaxWaiting || backlog->bytes >= kMaxWaitingBytes)) {
            if (xcb_generic_event_t* ev = NextEvent(Now() + 10)) {
                Note(ev);
                free(ev);
            }
        }
        // Only the newest of the changes already waiting is read.
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            Note(ev);
            free(ev);
        }
        const TNotice notice = *pending;
        pending.reset();
        if (std::shared_ptr<ClipboardOffer> offer = ReadCopy(notice)) {
            Post(std::move(offer));
        }
    }
}

X11ClipboardReader::X11ClipboardReader() = default;

X11ClipboardReader::~X11ClipboardReader() {
    Stop();
}

bool X11ClipboardReader::Start(QObject* context, Deliver deliver, quint32 ourIdBase,
                               quint32 ourIdMask) {
    Stop();
    auto impl = std::make_unique<Impl>();
    impl->owner = this;
    impl->context = context;
    impl->deliver = std::move(deliver);
    impl->ourBase = ourIdBase;
    impl->ourMask = ourIdMask;
    if (!impl->Connect()) {
        return false;
    }
    impl_ = std::move(impl);
    thread_ = std::thread([impl = impl_.get()] { impl->Run(); });
    return true;
}

void X11ClipboardReader::Stop() {
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(impl_->wake[1], &byte, 1);
        thread_.join();
    }
    impl_.reset();
}

void X11ClipboardReader::SetLimits(const ClipboardLimits& limits) {
    std::lock_guard<std::mutex> lock(limitsMutex_);
    limits_ = limits;
}

ClipboardLimits X11ClipboardReader::Limits() const {
    std::lock_guard<std::mutex> lock(limitsMutex_);
    return limits_;
}

}  // namespace platform
