#include "LocalInstance.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>

namespace platform {

namespace {
QString DefaultFolder() {
    // XDG_RUNTIME_DIR is private to the user (0700); without it use a per-user name in /tmp.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        return runtime;
    }
    QString dir = QDir::tempPath() + QStringLiteral("/hoardwell-%1").arg(getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}
}  // namespace

LocalInstance::LocalInstance(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        folder_ = DefaultFolder();
    }
}

LocalInstance::~LocalInstance() {
    Release();
}

QString LocalInstance::PathFor(const QString& name, const char* suffix) const {
    return folder_ + QLatin1Char('/') + name + QLatin1String(suffix);
}

bool LocalInstance::Acquire(const QString& name) {
    lock_ = std::make_unique<QLockFile>(PathFor(name, ".lock"));
    lock_->setStaleLockTime(0);  // stale only when its process is gone
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    QString socketPath = PathFor(name, ".sock");
    QLocalServer::removeServer(socketPath);  // left by a copy that crashed; we hold the lock
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] { AcceptConnection(); });
    server_->listen(socketPath);
    return true;
}

void LocalInstance::AcceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            QByteArray data = socket->readAll();
            if (data.size() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            socket->setProperty("hw_buffer", socket->property("hw_buffer").toByteArray() + data);
            QByteArray all = socket->property("hw_buffer").toByteArray();
            if (all.size() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            int nl = all.indexOf('\n');
            if (nl < 0) {
                return;
            }
            QString message = QString::fromUtf8(all.left(nl));
            socket->disconnectFromServer();
            if (handler_) {
                handler_(message);
            }
        });
    }
}

void LocalInstance::Broadcast(const QString& name, const QString& message) {
    QLocalSocket socket;
    socket.connectToServer(PathFor(name, ".sock"));
    if (!socket.waitForConnected(500)) {
        return;
    }
    socket.write(message.toUtf8() + '\n');
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(200);
    }
}

void LocalInstance::SetMessageHandler(std::function<void(const QString&)> handler) {
    handler_ = std::move(handler);
}

void LocalInstance::Release() {
    if (server_) {
        server_->close();
        server_.reset();
    }
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

}  // namespace platform
