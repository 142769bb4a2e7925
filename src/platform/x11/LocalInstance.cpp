#include "LocalInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

struct LocalInstance::Connection {
    enum class Phase { Reading, Waiting, Writing };
    quint64 id = 0;
    int fd = -1;
    Phase phase = Phase::Reading;
    QSocketNotifier* notifier = nullptr;
    QSocketNotifier* writer = nullptr;
    QTimer* idle = nullptr;      // no bytes for a while while reading
    QTimer* deadline = nullptr;  // the bound of the current phase
    frames::RequestReader reader;
    QByteArray out;
    qsizetype sent = 0;
};

namespace {

constexpr int kRetryAcceptMs = 200;

// A folder of this user only: created 0700 when missing; an existing one counts only when it
// is a real folder (no link), owned by this user, with mode 0700. A shared temporary folder
// lets anyone create the name first.
bool PrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

int OpenSpare() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Only processes of this user may talk to the running copy; the socket's mode says the same,
// this holds also where a file system ignores it.
bool PeerIsUs(int fd) {
    ucred cred{};
    socklen_t length = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 &&
           length == sizeof(cred) && cred.uid == ::geteuid();
}

int MsLeft(const QElapsedTimer& clock, int totalMs) {
    return int(std::max<qint64>(0, totalMs - clock.elapsed()));
}

}  // namespace

QString LocalInstance::DefaultFolder() {
    // XDG_RUNTIME_DIR is private to the user (0700) by its definition.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        return runtime;
    }
    const QString name = QStringLiteral("hoardwell-%1").arg(::geteuid());
    const QString temp = QDir::tempPath() + QLatin1Char('/') + name;
    if (PrivateFolder(temp)) {
        return temp;
    }
    // The name in the temporary folder belongs to someone else or is unsafe: the user's own
    // cache folder cannot be taken by another user.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache)) {
        const QString own = cache + QLatin1Char('/') + name;
        if (PrivateFolder(own)) {
            return own;
        }
    }
    return {};
}

LocalInstance::LocalInstance(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        folder_ = DefaultFolder();
    }
    retryAccept_.setSingleShot(true);
    retryAccept_.setInterval(kRetryAcceptMs);
    QObject::connect(&retryAccept_, &QTimer::timeout, &context_, [this] {
        if (acceptNotifier_) {
            acceptNotifier_->setEnabled(true);
            AcceptPending();
        }
    });
}

LocalInstance::~LocalInstance() {
    Release();
}

QString LocalInstance::PathFor(const QString& name, const char* suffix) const {
    return folder_ + QLatin1Char('/') + name + QLatin1String(suffix);
}

bool LocalInstance::Acquire(const QString& name) {
    if (folder_.isEmpty()) {
        // Nowhere safe for the lock and the socket: run, but unguarded.
        qWarning("hoardwell: no private folder for the single-instance lock; running anyway");
        return true;
    }
    lock_ = std::make_unique<QLockFile>(PathFor(name, ".lock"));
    lock_->setStaleLockTime(0);  // stale only when its process is gone
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    if (!Listen(PathFor(name, ".sock"))) {
        qWarning("hoardwell: the single-instance socket cannot listen: %s", std::strerror(errno));
    }
    return true;
}

bool LocalInstance::Listen(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.size() >= qsizetype(sizeof(address.sun_path))) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    ::unlink(native.constData());  // left by a copy that crashed; we hold the lock
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(native.constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    listenFd_ = fd;
    socketPath_ = path;
    spareFd_ = OpenSpare();
    acceptNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, &context_);
    QObject::connect(acceptNotifier_, &QSocketNotifier::activated, &context_,
                     [this] { AcceptPending(); });
    return true;
}

void LocalInstance::AcceptPending() {
    // Bounded so that a stream of connections cannot hold the window's thread.
    for (int i = 0; i < 4 * kMaxConnections && listenFd_ >= 0; ++i) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Adopt(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        }
        if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
            // Out of descriptors: the reserve makes room for this one connection.
            ::close(spareFd_);
            spareFd_ = -1;
            continue;
        }
        // Nothing to make room with: the waiting peer stays queued and is taken later.
        // Giving up here would leave later starts without an answer.
        acceptNotifier_->setEnabled(false);
        retryAccept_.start();
        return;
    }
}

void LocalInstance::Adopt(int fd) {
    if (!PeerIsUs(fd)) {
        ::close(fd);
        return;
    }
    if (int(connections_.size()) >= kMaxConnections) {
        Drop(connections_.front().get());
    }
    auto connection = std::make_unique<Connection>();
    Connection* c = connection.get();
    c->id = nextId_++;
    c->fd = fd;
    c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &context_);
    QObject::connect(c->notifier, &QSocketNotifier::activated, &context_,
                     [this, c] { ReadFrom(c); });
    c->idle = new QTimer(&context_);
    c->idle->setSingleShot(true);
    QObject::connect(c->idle, &QTimer::timeout, &context_, [this, c] { Drop(c); });
    c->idle->start(kIdleMs);
    c->deadline = new QTimer(&context_);
    c->deadline->setSingleShot(true);
    QObject::connect(c->deadline, &QTimer::timeout, &context_, [this, c] { Drop(c); });
    c->deadline->start(kReadMs);
    connections_.push_back(std::move(connection));
}

void LocalInstance::ReadFrom(Connection* c) {
    if (c->phase != Connection::Phase::Reading) {
        return;
    }
    char buffer[64 * 1024];
    for (qsizetype taken = 0; taken < kReadSliceBytes;) {
        const ssize_t n = ::recv(c->fd, buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Drop(c);  // closed before a whole message, or broken
            return;
        }
        taken += n;
        c->idle->start(kIdleMs);
        switch (c->reader.Feed(QByteArrayView(buffer, qsizetype(n)))) {
            case frames::RequestReader::State::NeedMore:
                continue;
            case frames::RequestReader::State::OneWay: {
                const QString message = QString::fromUtf8(c->reader.Line());
                Drop(c);
                Deliver(message);
                return;
            }
            case frames::RequestReader::State::Malformed:
                c->phase = Connection::Phase::Waiting;
                Answer(c->id, {2,
                               {},
                               QStringLiteral("Hoardwell cannot read the request: %1.\n")
                                   .arg(c->reader.Problem())
                                   .toUtf8()});
                return;
            case frames::RequestReader::State::Request:
                c->phase = Connection::Phase::Waiting;
                c->notifier->setEnabled(false);
                c->idle->stop();
                c->deadline->start(kWaitMs);
                Dispatch(c);
                return;
        }
    }
}

void LocalInstance::Dispatch(Connection* c) {
    if (!requestHandler_) {
        return;  // taken up once the window sets its handler
    }
    // A copy: the handler may let events run, and this connection may go meanwhile.
    const InstanceRequest request = c->reader.Request();
    const quint64 id = c->id;
    std::weak_ptr<char> alive = alive_;
    requestHandler_(request, [this, id, alive](const InstanceAnswer& answer) {
        if (!alive.expired()) {
            Answer(id, answer);
        }
    });
}

void LocalInstance::DispatchWaiting() {
    std::vector<quint64> waiting;
    for (const auto& c : connections_) {
        if (c->phase == Connection::Phase::Waiting) {
            waiting.push_back(c->id);
        }
    }
    for (const quint64 id : waiting) {
        auto it = std::find_if(connections_.begin(), connections_.end(),
                               [id](const std::unique_ptr<Connection>& p) { return p->id == id; });
        if (it != connections_.end() && requestHandler_) {
            Dispatch(it->get());
        }
    }
}

void LocalInstance::SetRequestHandler(RequestHandler handler) {
    requestHandler_ = std::move(handler);
    if (requestHandler_) {
        QTimer::singleShot(0, &context_, [this] { DispatchWaiting(); });
    }
}

void LocalInstance::Answer(quint64 id, const InstanceAnswer& answer) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [id](const std::unique_ptr<Connection>& p) { return p->id == id; });
    if (it == connections_.end() || (*it)->phase != Connection::Phase::Waiting) {
        return;  // the peer went, or was answered already
    }
    Connection* c = it->get();
    if (answer.out.size() + answer.err.size() > frames::kMaxAnswerBytes) {
        c->out = frames::EncodeAnswer(
            {1,
             {},
             QStringLiteral("The answer is larger than %1 MB; ask for less (--limit).\n")
                 .arg(frames::kMaxAnswerBytes / (1024 * 1024))
                 .toUtf8()});
    } else {
        c->out = frames::EncodeAnswer(answer);
    }
    c->phase = Connection::Phase::Writing;
    c->notifier->setEnabled(false);
    c->idle->stop();
    c->deadline->start(kWriteMs);
    c->writer = new QSocketNotifier(c->fd, QSocketNotifier::Write, &context_);
    c->writer->setEnabled(false);
    QObject::connect(c->writer, &QSocketNotifier::activated, &context_, [this, c] { WriteTo(c); });
    WriteTo(c);
}

void LocalInstance::WriteTo(Connection* c) {
    while (c->sent < c->out.size()) {
        const ssize_t n = ::send(c->fd, c->out.constData() + c->sent,
                                 size_t(c->out.size() - c->sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            c->writer->setEnabled(true);  // the peer reads slowly: on when it has room
            return;
        }
        if (n <= 0) {
            Drop(c);
            return;
        }
        c->sent += n;
    }
    Drop(c);
}

void LocalInstance::Drop(Connection* c) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
    if (it == connections_.end()) {
        return;
    }
    c->notifier->setEnabled(false);
    if (c->writer) {
        c->writer->setEnabled(false);
        c->writer->deleteLater();
    }
    ::close(c->fd);
    // Any may be the sender of the signal being handled.
    c->notifier->deleteLater();
    c->idle->stop();
    c->idle->deleteLater();
    c->deadline->stop();
    c->deadline->deleteLater();
    connections_.erase(it);
    KeepSpare();
}

void LocalInstance::KeepSpare() {
    if (spareFd_ < 0 && listenFd_ >= 0) {
        spareFd_ = OpenSpare();
    }
}

void LocalInstance::Deliver(const QString& message) {
    if (handler_) {
        handler_(message);
        return;
    }
    // Too early for the window: it asks for these once it can act on them.
    if (waiting_.size() < kMaxWaitingMessages) {
        waiting_ << message;
    }
}

bool LocalInstance::Broadcast(const QString& name, const QString& message) {
    if (folder_.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(PathFor(name, ".sock"));
    if (!socket.waitForConnected(2000)) {
        return false;
    }
    socket.write(message.toUtf8() + '\n');
    const bool sent = socket.waitForBytesWritten(2000) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(200);
    }
    return sent;
}

bool LocalInstance::LockHeld(const QString& name) const {
    QLockFile lock(PathFor(name, ".lock"));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return true;
}

IInstance::RequestResult LocalInstance::Request(const QString& name, const InstanceRequest& request,
                                                int answerMs, InstanceAnswer& answer,
                                                QString& problem) {
    if (folder_.isEmpty()) {
        return RequestResult::NotRunning;  // nowhere a running copy could listen either
    }
    const QByteArray path = QFile::encodeName(PathFor(name, ".sock"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path))) {
        problem = QStringLiteral("the socket path is too long");
        return RequestResult::NoAnswer;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
        return RequestResult::NoAnswer;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A copy whose queue of connections is full would hold a blocking connect for good.
    timeval connectBound{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connectBound, sizeof(connectBound));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        if (!LockHeld(name)) {
            return RequestResult::NotRunning;
        }
        problem = error == EAGAIN ? QStringLiteral("it is busy with other requests")
                                  : QString::fromLocal8Bit(std::strerror(error));
        return RequestResult::NoAnswer;
    }
    if (!PeerIsUs(fd)) {
        problem = QStringLiteral("its socket belongs to another user");
        return RequestResult::NoAnswer;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    // Writing and reading go together: a request the copy cannot read is answered early.
    const QByteArray frame = frames::EncodeRequest(request);
    qsizetype sent = 0;
    frames::AnswerReader reader;
    QElapsedTimer clock;
    clock.start();
    char buffer[64 * 1024];
    while (reader.Current() == frames::AnswerReader::State::NeedMore) {
        const bool writing = sent < frame.size();
        const int left = writing ? MsLeft(clock, kWriteMs) : MsLeft(clock, answerMs);
        if (left == 0) {
            problem = writing ? QStringLiteral("it did not take the request in time")
                              : QStringLiteral("it did not answer in time");
            return RequestResult::NoAnswer;
        }
        pollfd p{fd, short(POLLIN | (writing ? POLLOUT : 0)), 0};
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno != EINTR) {
            problem = QString::fromLocal8Bit(std::strerror(errno));
            return RequestResult::NoAnswer;
        }
        if (ready <= 0) {
            continue;
        }
        if (writing && (p.revents & POLLOUT)) {
            const ssize_t n =
                ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                if (sent == frame.size()) {
                    clock.restart();  // the answer's time starts once it has the request
                }
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                sent = frame.size();  // it stopped reading; an answer may still be there
            }
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                continue;
            }
            if (n <= 0) {
                problem = QStringLiteral(
                    "it closed the connection without an answer (an older Hoardwell takes "
                    "no commands)");
                return RequestResult::NoAnswer;
            }
            reader.Feed(QByteArrayView(buffer, qsizetype(n)));
        }
    }
    if (reader.Current() == frames::AnswerReader::State::Malformed) {
        problem = QStringLiteral("its answer cannot be read: %1").arg(reader.Problem());
        return RequestResult::NoAnswer;
    }
    answer = reader.Answer();
    return RequestResult::Answered;
}

void LocalInstance::SetMessageHandler(std::function<void(const QString&)> handler) {
    handler_ = std::move(handler);
    if (handler_ && !waiting_.isEmpty()) {
        // Not from inside the caller's own set-up.
        QTimer::singleShot(0, &context_, [this] { DeliverWaiting(); });
    }
}

void LocalInstance::DeliverWaiting() {
    const QStringList messages = std::exchange(waiting_, {});
    for (const QString& message : messages) {
        Deliver(message);
    }
}

void LocalInstance::Release() {
    retryAccept_.stop();
    while (!connections_.empty()) {
        Drop(connections_.front().get());
    }
    if (acceptNotifier_) {
        acceptNotifier_->setEnabled(false);
        acceptNotifier_->deleteLater();
        acceptNotifier_ = nullptr;
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(QFile::encodeName(socketPath_).constData());
    }
    if (spareFd_ >= 0) {
        ::close(spareFd_);
        spareFd_ = -1;
    }
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

}  // namespace platform
