#pragma once
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <list>
#include <memory>

#include "platform/Platform.h"

class QSocketNotifier;

namespace platform {

// Single instance through a lock file and a local socket in the user's private runtime folder.
// The lock plays the part of the named mutex; the socket carries the activate message.
// The socket is outside input: connections are few, short-lived and read with a size bound,
// and the listener outlives a process that has run out of file descriptors.
class LocalInstance : public IInstance {
  public:
    // `folder` holds the lock and the socket; empty picks DefaultFolder().
    explicit LocalInstance(QString folder = {});
    ~LocalInstance() override;

    bool Acquire(const QString& name) override;
    bool Broadcast(const QString& name, const QString& message) override;
    void SetMessageHandler(std::function<void(const QString&)> handler) override;
    void Release() override;

    // XDG_RUNTIME_DIR when set; else a folder in the temporary directory, used only when it
    // is a real folder of this user with mode 0700; else one below the user's cache folder
    // under the same rule. Empty when no such folder can be had.
    static QString DefaultFolder();
    QString Folder() const { return folder_; }

    // True while the socket accepts connections.
    bool Listening() const { return listenFd_ >= 0; }
    int OpenConnections() const { return int(connections_.size()); }

    static constexpr int kMaxMessageBytes = 256;
    // More connections than this drop the oldest; a quiet one is dropped after kIdleMs.
    static constexpr int kMaxConnections = 8;
    static constexpr int kIdleMs = 2000;
    // Messages that arrive before a handler exists wait for it, up to this many.
    static constexpr int kMaxWaitingMessages = 4;

  private:
    struct Connection;
    QString PathFor(const QString& name, const char* suffix) const;
    bool Listen(const QString& path);
    void AcceptPending();
    void Adopt(int fd);
    void ReadFrom(Connection* connection);
    void Drop(Connection* connection);
    void Deliver(const QString& message);
    void DeliverWaiting();
    void KeepSpare();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QString socketPath_;
    int listenFd_ = -1;
    // Held in reserve so that one connection can still be taken when the process has no
    // descriptor left.
    int spareFd_ = -1;
    QSocketNotifier* acceptNotifier_ = nullptr;
    QObject context_;
    QTimer retryAccept_;
    std::list<std::unique_ptr<Connection>> connections_;
    std::function<void(const QString&)> handler_;
    QStringList waiting_;
};

}  // namespace platform
