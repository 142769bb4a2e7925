#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

class QDBusConnection;

namespace platform {

// One key kept as an item of the desktop's Secret Service (org.freedesktop.secrets), fetched
// over D-Bus with the plain-session algorithm. Each operation has one time budget for all its
// calls, so a stalled service cannot hold the window up for long.
class SecretServiceKey {
  public:
    enum class State {
        NoService,  // no bus, no service on it, or no default keyring to write to
        Found,      // Read: `key` holds the key; Write: stored
        Missing,    // Read: the service holds no key of ours
        Failed,     // the service is there but did not do it; `error` says why
    };
    struct TResult {
        State state = State::NoService;
        QByteArray key;
        QString error;
    };

    // `busAddress` empty: the session bus.
    explicit SecretServiceKey(QString busAddress = {}, int budgetMs = 3000);
    ~SecretServiceKey();
    SecretServiceKey(const SecretServiceKey&) = delete;
    SecretServiceKey& operator=(const SecretServiceKey&) = delete;

    TResult Read();
    // Stores `key` in the default keyring, replacing the one stored before.
    TResult Write(const QByteArray& key);

  private:
    QDBusConnection Bus();
    QString busAddress_;
    QString connectionName_;
    int budgetMs_;
};

}  // namespace platform
