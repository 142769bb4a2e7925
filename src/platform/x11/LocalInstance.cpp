#include "LocalInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

struct LocalInstance::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;
    QByteArray data;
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
    if (int(connections_.size()) >= kMaxConnections) {
        Drop(connections_.front().get());
    }
    auto connection = std::make_unique<Connection>();
    Connection* c = connection.get();
    c->fd = fd;
    c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &context_);
    QObject::connect(c->notifier, &QSocketNotifier::activated, &context_,
                     [this, c] { ReadFrom(c); });
    c->idle = new QTimer(&context_);
    c->idle->setSingleShot(true);
    QObject::connect(c->idle, &QTimer::timeout, &context_, [this, c] { Drop(c); });
    c->idle->start(kIdleMs);
    connections_.push_back(std::move(connection));
}

void LocalInstance::ReadFrom(Connection* c) {
    char buffer[kMaxMessageBytes + 1];
    const qsizetype room = kMaxMessageBytes + 1 - c->data.size();
    const ssize_t n = ::recv(c->fd, buffer, size_t(room), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    if (n <= 0) {
        Drop(c);  // closed before a whole message, or broken
        return;
    }
    c->data.append(buffer, qsizetype(n));
    const qsizetype end = c->data.indexOf('\n');
    if (end < 0 || end >= kMaxMessageBytes) {
        if (end >= 0 || c->data.size() > kMaxMessageBytes) {
            Drop(c);
        }
        return;
    }
    const QString message = QString::fromUtf8(c->data.left(end));
    Drop(c);
    Deliver(message);
}

void LocalInstance::Drop(Connection* c) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
    if (it == connections_.end()) {
        return;
    }
    c->notifier->setEnabled(false);
    ::close(c->fd);
    // Either may be the sender of the signal being handled.
    c->notifier->deleteLater();
    c->idle->stop();
    c->idle->deleteLater();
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
