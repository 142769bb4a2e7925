#pragma once
#include <QLocalServer>
#include <QLockFile>
#include <memory>

#include "platform/Platform.h"

namespace platform {

// Single instance through a lock file and a local socket in the user's private runtime folder.
// The lock plays the part of the named mutex; the socket carries the activate message.
class LocalInstance : public IInstance {
  public:
    // `folder` holds the lock and the socket; empty picks the user's runtime folder.
    explicit LocalInstance(QString folder = {});
    ~LocalInstance() override;

    bool Acquire(const QString& name) override;
    void Broadcast(const QString& name, const QString& message) override;
    void SetMessageHandler(std::function<void(const QString&)> handler) override;
    void Release() override;

    static constexpr int kMaxMessageBytes = 256;

  private:
    QString PathFor(const QString& name, const char* suffix) const;
    void AcceptConnection();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void(const QString&)> handler_;
};

}  // namespace platform
