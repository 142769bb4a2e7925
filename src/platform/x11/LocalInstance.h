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
// The lock plays the part of the named mutex; the socket carries the activate message and
// commands (one request, one answer per connection; see InstanceFrames.h).
// The socket is outside input: only this user's processes are taken, connections are few and
// short-lived, read and written without blocking and with size and time bounds, and the
// listener outlives a process that has run out of file descriptors.
class LocalInstance : public IInstance {
  public:
    // `folder` holds the lock and the socket; empty picks DefaultFolder().
    explicit LocalInstance(QString folder = {});
    ~LocalInstance() override;

    bool Acquire(const QString& name) override;
    bool Broadcast(const QString& name, const QString& message) override;
    void SetMessageHandler(std::function<void(const QString&)> handler) override;
    void Release() override;
    void SetRequestHandler(RequestHandler handler) override;
    RequestResult Request(const QString& name, const InstanceRequest& request, int answerMs,
                          InstanceAnswer& answer, QString& problem) override;

    // XDG_RUNTIME_DIR when set; else a folder in the temporary directory, used only when it
    // is a real folder of this user with mode 0700; else one below the user's cache folder
    // under the same rule. Empty when no such folder can be had.
    static QString DefaultFolder();
    QString Folder() const { return folder_; }

    // True while some process (this one or another) holds the name.
    bool Held(const QString& name) const { return LockHeld(name); }
    // True while the socket accepts connections.
    bool Listening() const { return listenFd_ >= 0; }
    int OpenConnections() const { return int(connections_.size()); }

    static constexpr int kMaxMessageBytes = frames::kMaxOneWayBytes;
    // More connections than this drop the oldest; a quiet one is dropped after kIdleMs.
    static constexpr int kMaxConnections = 8;
    static constexpr int kIdleMs = 2000;
    // A whole request must arrive within kReadMs; an answer must be taken within kWriteMs.
    static constexpr int kReadMs = 10000;
    static constexpr int kWriteMs = 10000;
    // A request the window has not answered after this long is given up.
    static constexpr int kWaitMs = 10 * 60 * 1000;
    // Bytes read from one connection before other work gets its turn.
    static constexpr int kReadSliceBytes = 1024 * 1024;
    // Messages that arrive before a handler exists wait for it, up to this many.
    static constexpr int kMaxWaitingMessages = 4;

  private:
    struct Connection;
    QString PathFor(const QString& name, const char* suffix) const;
    bool Listen(const QString& path);
    void AcceptPending();
    void Adopt(int fd);
    void ReadFrom(Connection* connection);
    void Dispatch(Connection* connection);
    void DispatchWaiting();
    void Answer(quint64 id, const InstanceAnswer& answer);
    void WriteTo(Connection* connection);
    void Drop(Connection* connection);
    bool LockHeld(const QString& name) const;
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
    RequestHandler requestHandler_;
    quint64 nextId_ = 1;
    // Replies that arrive after this object is gone do nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace platform
