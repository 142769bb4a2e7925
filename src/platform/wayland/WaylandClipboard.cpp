#include "WaylandClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/UriList.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace platform {

namespace {

qint64 Now() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// HOARDWELL_DEBUG_CLIPBOARD traces the changes seen: "1" on stderr, else a file appended to.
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

template <typename... Args>
void Trace(const char* format, Args... args) {
    FILE* out = TraceFile();
    if (!out) {
        return;
    }
    std::fprintf(out, "clipboard %8lld ms: ", static_cast<long long>(Now()));
    if constexpr (sizeof...(Args) == 0) {
        std::fputs(format, out);
    } else {
        std::fprintf(out, format, args...);
    }
    std::fputc('\n', out);
    std::fflush(out);
}

// The type every write of ours carries, so that our own change is known when it comes back
// without asking anyone. Unique per run: another copy of the program is another program.
const QString& OurMarker() {
    static const QString marker =
        QStringLiteral("application/x-hoardwell-owner;id=%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return marker;
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray UriListOf(const QStringList& files) {
    QByteArray list;
    for (const QString& f : files) {
        list += QUrl::fromLocalFile(f).toEncoded() + "\r\n";
    }
    return list;
}

const ClipboardOffer kNothing;

}  // namespace

std::vector<std::pair<QString, QByteArray>> MimeTypesOfWrite(const ClipboardWrite& content) {
    std::vector<std::pair<QString, QByteArray>> types;
    if (content.text) {
        const QByteArray utf8 = content.text->toUtf8();
        for (const char* t : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT"}) {
            types.emplace_back(QString::fromLatin1(t), utf8);
        }
        types.emplace_back(QStringLiteral("STRING"), content.text->toLatin1());
    }
    if (content.rtf) {
        types.emplace_back(QStringLiteral("text/rtf"), *content.rtf);
    }
    if (content.bitmap && !content.bitmap->isNull()) {
        types.emplace_back(QStringLiteral("image/png"), Encoded(*content.bitmap, "PNG"));
        types.emplace_back(QStringLiteral("image/bmp"), Encoded(*content.bitmap, "BMP"));
    }
    if (content.emf) {
        types.emplace_back(QStringLiteral("image/emf"), *content.emf);
    }
    if (content.files) {
        QByteArray gnome = "copy";
        for (const QString& f : *content.files) {
            gnome += '\n' + QUrl::fromLocalFile(f).toEncoded();
        }
        types.emplace_back(QStringLiteral("text/uri-list"), UriListOf(*content.files));
        types.emplace_back(QStringLiteral("x-special/gnome-copied-files"), gnome);
    }
    return types;
}

std::shared_ptr<ClipboardOffer> OfferOfWrite(const ClipboardWrite& content) {
    auto offer = std::make_shared<ClipboardOffer>();
    offer->ownedByUs = true;
    offer->textOffered = content.text.has_value();
    offer->text = content.text;
    offer->richTextOffered = content.rtf.has_value();
    offer->richText = content.rtf;
    offer->imageOffered = content.bitmap && !content.bitmap->isNull();
    if (offer->imageOffered) {
        offer->image = *content.bitmap;
    }
    offer->metafileOffered = content.emf.has_value();
    offer->metafile = content.emf;
    offer->uriListOffered = content.files.has_value();
    if (content.files) {
        offer->uriList = UriListOf(*content.files);
    }
    return offer;
}

// ---- the reader's thread ---------------------------------------------------------------

struct WaylandClipboardReader::Impl {
    struct TOffer {
        zwlr_data_control_offer_v1* proxy = nullptr;
        QStringList types;
        bool ours = false;
    };
    using TTypes = std::vector<std::pair<QString, QByteArray>>;

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    int wake[2] = {-1, -1};
    std::atomic<bool> stopRequested{false};
    bool stopping = false;

    QPointer<QObject> context;
    Deliver deliver;
    std::shared_ptr<std::atomic<int>> waiting = std::make_shared<std::atomic<int>>(0);

    // Offers announced and not yet read; the selection is the one to read next.
    std::map<zwlr_data_control_offer_v1*, std::unique_ptr<TOffer>> offers;
    bool selectionPending = false;
    zwlr_data_control_offer_v1* selection = nullptr;
    quint64 selectionSerial = 0;

    mutable std::mutex mutex;  // guards limits and the write handed over
    ClipboardLimits limits;
    std::optional<TTypes> toWrite;

    zwlr_data_control_source_v1* source = nullptr;
    std::shared_ptr<const TTypes> sourceTypes;
    std::atomic<bool> owned{false};
    std::shared_ptr<std::atomic<int>> serving = std::make_shared<std::atomic<int>>(0);

    ~Impl() {
        if (display) {
            for (auto& [proxy, offer] : offers) {
                zwlr_data_control_offer_v1_destroy(proxy);
            }
            if (source) {
                zwlr_data_control_source_v1_destroy(source);
            }
            if (device) {
                zwlr_data_control_device_v1_destroy(device);
            }
            if (manager) {
                zwlr_data_control_manager_v1_destroy(manager);
            }
            if (seat) {
                wl_seat_destroy(seat);
            }
            if (registry) {
                wl_registry_destroy(registry);
            }
            wl_display_disconnect(display);
        }
        for (int fd : wake) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    bool Connect();
    void Run();
    short Pump(int timeoutMs, int fd, short events);
    void TakeWrite();
    TFetched Fetch(zwlr_data_control_offer_v1* offer, const QString& mime, qint64 ceiling,
                   quint64 serial, qint64 copyStart);
    void Post(std::shared_ptr<const ClipboardOffer> offer);
    void Serve(const QString& mime, int fd);

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        auto* self = static_cast<Impl*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat) {
            self->seat = static_cast<wl_seat*>(
                wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
        } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
            self->manager = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}

    static void OfferType(void* data, zwlr_data_control_offer_v1*, const char* mime) {
        auto* offer = static_cast<TOffer*>(data);
        const qsizetype length = qsizetype(std::strlen(mime));
        if (offer->types.size() >= kMaxTypes || length > kMaxTypeLength) {
            return;
        }
        const QString type = QString::fromUtf8(mime, length);
        if (type == OurMarker()) {
            offer->ours = true;
        } else if (!offer->types.contains(type)) {
            offer->types << type;
        }
    }

    static void DataOffer(void* data, zwlr_data_control_device_v1*,
                          zwlr_data_control_offer_v1* proxy) {
        auto* self = static_cast<Impl*>(data);
        static const zwlr_data_control_offer_v1_listener listener = {&OfferType};
        auto offer = std::make_unique<TOffer>();
        offer->proxy = proxy;
        zwlr_data_control_offer_v1_add_listener(proxy, &listener, offer.get());
        self->offers[proxy] = std::move(offer);
    }

    static void Selection(void* data, zwlr_data_control_device_v1*,
                          zwlr_data_control_offer_v1* proxy) {
        auto* self = static_cast<Impl*>(data);
        // The offer waiting to be read (if any) is replaced: nobody will read it now.
        if (self->selectionPending && self->selection && self->selection != proxy) {
            self->Drop(self->selection);
        }
        self->selection = proxy;
        self->selectionPending = true;
        ++self->selectionSerial;
    }

    static void Finished(void* data, zwlr_data_control_device_v1*) {
        auto* self = static_cast<Impl*>(data);
        self->stopping = true;
    }

    static void PrimarySelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {
    }

    static void SourceSend(void* data, zwlr_data_control_source_v1*, const char* mime, int32_t fd) {
        static_cast<Impl*>(data)->Serve(QString::fromUtf8(mime), fd);
    }

    static void SourceCancelled(void* data, zwlr_data_control_source_v1* proxy) {
        auto* self = static_cast<Impl*>(data);
        if (proxy == self->source) {
            self->source = nullptr;
            self->sourceTypes.reset();
            self->owned = false;
        }
        zwlr_data_control_source_v1_destroy(proxy);
    }

    void Drop(zwlr_data_control_offer_v1* proxy) {
        if (offers.erase(proxy) > 0) {
            zwlr_data_control_offer_v1_destroy(proxy);
        }
    }
};

bool WaylandClipboardReader::Impl::Connect() {
    display = wl_display_connect(nullptr);
    if (!display) {
        return false;
    }
    registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener = {&Global, &GlobalRemove};
    wl_registry_add_listener(registry, &registryListener, this);
    if (wl_display_roundtrip(display) < 0 || !seat || !manager) {
        return false;
    }
    device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    static const zwlr_data_control_device_v1_listener deviceListener = {
        &DataOffer, &Selection, &Finished, &PrimarySelection};
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, this);
    // Writing to a reader that went away must end that write, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    return ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0 && wl_display_flush(display) >= 0;
}

// Waits up to `timeoutMs` (-1: no limit) for the compositor, a wake-up or `fd`, handles what
// arrived and answers the events of `fd`.
short WaylandClipboardReader::Impl::Pump(int timeoutMs, int fd, short events) {
    while (wl_display_prepare_read(display) != 0) {
        wl_display_dispatch_pending(display);
    }
    wl_display_flush(display);
    pollfd fds[3] = {
        {wl_display_get_fd(display), POLLIN, 0}, {wake[0], POLLIN, 0}, {fd, events, 0}};
    const int n = ::poll(fds, fd >= 0 ? 3 : 2, timeoutMs);
    if (n > 0 && (fds[0].revents & POLLIN)) {
        wl_display_read_events(display);
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0 || wl_display_get_error(display) != 0) {
        stopping = true;
    }
    if (n > 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
        if (stopRequested) {
            stopping = true;
        }
        TakeWrite();
    }
    return n > 0 && fd >= 0 ? fds[2].revents : 0;
}

void WaylandClipboardReader::Impl::TakeWrite() {
    std::optional<TTypes> types;
    {
        std::lock_guard<std::mutex> lock(mutex);
        types.swap(toWrite);
    }
    if (!types) {
        return;
    }
    auto shared = std::make_shared<TTypes>(std::move(*types));
    shared->emplace_back(OurMarker(), QByteArray());
    zwlr_data_control_source_v1* fresh = zwlr_data_control_manager_v1_create_data_source(manager);
    static const zwlr_data_control_source_v1_listener listener = {&SourceSend, &SourceCancelled};
    zwlr_data_control_source_v1_add_listener(fresh, &listener, this);
    for (const auto& [mime, bytes] : *shared) {
        zwlr_data_control_source_v1_offer(fresh, mime.toUtf8().constData());
    }
    zwlr_data_control_device_v1_set_selection(device, fresh);
    if (source) {
        zwlr_data_control_source_v1_destroy(source);
    }
    source = fresh;
    sourceTypes = std::move(shared);
    owned = true;
    wl_display_flush(display);
    Trace("write: %d types", int(sourceTypes->size()));
}

// A program reads our copy: the bytes go out on a short-lived thread of their own, bounded in
// time, so that a reader that never takes them holds nothing of ours.
void WaylandClipboardReader::Impl::Serve(const QString& mime, int fd) {
    std::shared_ptr<const QByteArray> bytes;
    if (sourceTypes) {
        for (const auto& [type, data] : *sourceTypes) {
            if (type == mime) {
                bytes = std::make_shared<const QByteArray>(data);
                break;
            }
        }
    }
    if (!bytes || *serving >= kMaxServing) {
        ::close(fd);
        return;
    }
    ++*serving;
    std::thread([fd, bytes, counter = serving] {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const qint64 deadline = Now() + kServeMs;
        qsizetype done = 0;
        while (done < bytes->size()) {
            const qint64 left = deadline - Now();
            pollfd p = {fd, POLLOUT, 0};
            if (left <= 0 || ::poll(&p, 1, int(left)) <= 0 || (p.revents & (POLLERR | POLLHUP))) {
                break;
            }
            const ssize_t n = ::write(fd, bytes->constData() + done, size_t(bytes->size() - done));
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                break;
            }
            done += n > 0 ? n : 0;
        }
        ::close(fd);
        --*counter;
    }).detach();
}

TFetched WaylandClipboardReader::Impl::Fetch(zwlr_data_control_offer_v1* offer, const QString& mime,
                                             qint64 ceiling, quint64 serial, qint64 copyStart) {
    TFetched t;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        t.status = TFetched::Refused;
        return t;
    }
    zwlr_data_control_offer_v1_receive(offer, mime.toUtf8().constData(), fds[1]);
    ::close(fds[1]);
    wl_display_flush(display);
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } closeRead{fds[0]};

    const qint64 hard = copyStart + kMovingTransferMs;
    qint64 deadline = std::min(Now() + kFormatMs, copyStart + kCopyMs);
    char buffer[64 * 1024];
    for (;;) {
        if (stopping || selectionSerial != serial) {
            t.status = TFetched::Abandoned;
            return t;
        }
        const qint64 left = deadline - Now();
        if (left <= 0) {
            t.status = TFetched::TimedOut;
            return t;
        }
        const short revents = Pump(int(left), fds[0], POLLIN);
        if (!(revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n == 0) {
            t.status = TFetched::Ok;
            t.size = t.data.size();
            return t;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            t.status = TFetched::Refused;
            t.data.clear();
            return t;
        }
        if (t.data.size() + n > ceiling) {
            t.status = TFetched::TooLarge;
            t.size = t.data.size() + n;
            t.cutOff = true;
            t.data.clear();
            return t;
        }
        t.data.append(buffer, n);
        // A transfer that keeps moving has its own, longer limit.
        deadline = std::max(deadline, std::min(Now() + kFormatMs, hard));
    }
}

void WaylandClipboardReader::Impl::Post(std::shared_ptr<const ClipboardOffer> offer) {
    QObject* target = context.data();
    if (!target || !deliver) {
        return;
    }
    ++*waiting;
    QMetaObject::invokeMethod(
        target,
        [d = deliver, offer, waiting = waiting] {
            --*waiting;
            d(offer);
        },
        Qt::QueuedConnection);
}

void WaylandClipboardReader::Impl::Run() {
    while (!stopping) {
        if (!selectionPending || *waiting >= kMaxWaiting) {
            Pump(selectionPending ? 10 : -1, -1, 0);
            continue;
        }
        selectionPending = false;
        const quint64 serial = selectionSerial;
        zwlr_data_control_offer_v1* proxy = selection;
        selection = nullptr;
        std::shared_ptr<ClipboardOffer> offer;
        const auto it = proxy ? offers.find(proxy) : offers.end();
        if (!proxy || it == offers.end()) {
            offer = std::make_shared<ClipboardOffer>();  // the clipboard was emptied
        } else if (it->second->ours) {
            offer = std::make_shared<ClipboardOffer>();
            offer->ownedByUs = true;
        } else {
            const QStringList types = it->second->types;
            ClipboardLimits copyLimits;
            {
                std::lock_guard<std::mutex> lock(mutex);
                copyLimits = limits;
            }
            const qint64 start = Now();
            offer = ReadOfferedCopy(types, copyLimits, [&](const QString& mime, qint64 ceiling) {
                return Fetch(proxy, mime, ceiling, serial, start);
            });
            Trace("read %d types in %lld ms%s", int(types.size()),
                  static_cast<long long>(Now() - start), offer ? "" : " (replaced meanwhile)");
        }
        if (proxy) {
            Drop(proxy);
        }
        if (offer) {
            offer->owner = quint32(serial);
            Trace("posting change %u", unsigned(serial));
            Post(std::move(offer));
        }
    }
}

WaylandClipboardReader::WaylandClipboardReader() = default;

WaylandClipboardReader::~WaylandClipboardReader() {
    Stop();
}

bool WaylandClipboardReader::Start(QObject* context, Deliver deliver) {
    Stop();
    auto impl = std::make_unique<Impl>();
    impl->context = context;
    impl->deliver = std::move(deliver);
    impl->limits = limits_;
    if (!impl->Connect()) {
        return false;
    }
    impl_ = std::move(impl);
    thread_ = std::thread([impl = impl_.get()] { impl->Run(); });
    return true;
}

void WaylandClipboardReader::Stop() {
    if (thread_.joinable()) {
        impl_->stopRequested = true;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(impl_->wake[1], &byte, 1);
        thread_.join();
    }
    impl_.reset();
}

void WaylandClipboardReader::SetLimits(const ClipboardLimits& limits) {
    limits_ = limits;
    if (impl_) {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->limits = limits;
    }
}

void WaylandClipboardReader::Write(std::vector<std::pair<QString, QByteArray>> types) {
    if (!impl_) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->toWrite = std::move(types);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(impl_->wake[1], &byte, 1);
}

bool WaylandClipboardReader::Owned() const {
    return impl_ && impl_->owned;
}

// ---- the interface's side --------------------------------------------------------------

bool WaylandClipboardWatch::AddListener(std::function<void()> onChange) {
    return clipboard_.StartWatching(std::move(onChange));
}

void WaylandClipboardWatch::RemoveListener() {
    clipboard_.StopWatching();
}

WaylandClipboard::WaylandClipboard() = default;

WaylandClipboard::~WaylandClipboard() {
    StopWatching();
}

bool WaylandClipboard::StartWatching(std::function<void()> onChange) {
    onChange_ = std::move(onChange);
    if (reader_.Running()) {
        return true;
    }
    context_ = std::make_unique<QObject>();
    const bool started = reader_.Start(
        context_.get(),
        [this](std::shared_ptr<const ClipboardOffer> offer) { Delivered(std::move(offer)); });
    if (!started) {
        std::fprintf(stderr, "hoardwell: the Wayland clipboard cannot be watched\n");
    }
    Trace("watch %s", started ? "started" : "failed");
    return started;
}

void WaylandClipboard::StopWatching() {
    Trace("watch stopped");
    onChange_ = nullptr;
}

void WaylandClipboard::Delivered(std::shared_ptr<const ClipboardOffer> offer) {
    if (!onChange_) {
        Trace("change while not watching");
        return;
    }
    if (offer->ownedByUs && written_) {
        offer = written_;  // our own data is in memory
    }
    Trace("change%s%s%s", offer->ownedByUs ? " (ours)" : "", offer->secret ? " (secret)" : "",
          offer->problem.kind == ClipboardReadProblem::TimedOut   ? " (out of time)"
          : offer->problem.kind == ClipboardReadProblem::TooLarge ? " (too large)"
                                                                  : "");
    // A nested notification leaves the outer one's content as it was.
    std::shared_ptr<const ClipboardOffer> outer = current_;
    current_ = std::move(offer);
    ++delivering_;
    struct TRestore {
        WaylandClipboard& self;
        std::shared_ptr<const ClipboardOffer> outer;
        ~TRestore() {
            if (--self.delivering_ > 0) {
                self.current_ = std::move(outer);
            } else if (self.current_ && !self.current_->ownedByUs &&
                       (self.current_->image || self.current_->metafile)) {
                // Only the capture reads pictures, and it is over.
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

bool WaylandClipboard::OwnedByUs() const {
    if (delivering_ > 0 && current_) {
        return current_->ownedByUs;
    }
    return reader_.Owned();
}

bool WaylandClipboard::MarkedSecret() const {
    return current_ && current_->secret;
}

ClipboardReadProblem WaylandClipboard::ReadProblem() const {
    return current_ ? current_->problem : ClipboardReadProblem{};
}

bool WaylandClipboard::HasFormat(ClipFormat format) const {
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
            return o.uriList && !LocalFilesOfUriList(*o.uriList).files.isEmpty();
    }
    return false;
}

QString WaylandClipboard::ReadText() const {
    return current_ && current_->text ? *current_->text : QString();
}

QByteArray WaylandClipboard::ReadRichText() const {
    return current_ && current_->richText ? *current_->richText : QByteArray();
}

QByteArray WaylandClipboard::ReadHtmlFormat() const {
    return current_ ? current_->htmlBlock : QByteArray();
}

QImage WaylandClipboard::ReadBitmap() const {
    return current_ && current_->image ? *current_->image : QImage();
}

QByteArray WaylandClipboard::ReadMetafile() const {
    return current_ && current_->metafile ? *current_->metafile : QByteArray();
}

QStringList WaylandClipboard::ReadDroppedFiles() const {
    return current_ && current_->uriList ? LocalFilesOfUriList(*current_->uriList).files
                                         : QStringList();
}

void WaylandClipboard::SetReadLimits(const ClipboardLimits& limits) {
    reader_.SetLimits(limits);
    const qint64 megabytes = limits.maxPixels > 0 ? (limits.maxPixels * 4 >> 20) + 1 : 0;
    QImageReader::setAllocationLimit(
        limits.maxPixels > 0 ? int(std::clamp<qint64>(megabytes, 128, 1 << 20)) : 0);
}

void WaylandClipboard::Write(const ClipboardWrite& content) {
    if (!reader_.Running()) {
        context_ = std::make_unique<QObject>();
        if (!reader_.Start(context_.get(), [this](std::shared_ptr<const ClipboardOffer> offer) {
                Delivered(std::move(offer));
            })) {
            return;
        }
    }
    written_ = OfferOfWrite(content);
    reader_.Write(MimeTypesOfWrite(content));
    // Read back at once (typing a clip): the change it makes comes through the reader later.
    if (delivering_ == 0) {
        current_ = written_;
    }
}

}  // namespace platform
