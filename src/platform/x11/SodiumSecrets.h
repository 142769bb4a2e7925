#pragma once
#include <memory>

#include "platform/Platform.h"
#include "platform/x11/SecretServiceKey.h"

namespace platform {

// Secrets sealed with libsodium's secretbox under a per-user key. The key lives in the
// desktop's Secret Service when one runs, otherwise in a 0600 key file; a key file from before
// a Secret Service ran moves into it. The stored text is "hwsec1:" + base64(nonce |
// ciphertext); anything else is plain text.
class SodiumSecrets : public ISecrets {
  public:
    // `keyFile` empty: $XDG_CONFIG_HOME/VORNEX/hoardwell.key; the Secret Service of the
    // session bus.
    explicit SodiumSecrets(QString keyFile = {});
    // `service` null: the key file only.
    SodiumSecrets(QString keyFile, std::unique_ptr<SecretServiceKey> service);
    ~SodiumSecrets() override;

    TSecretResult Protect(const QString& plain) override;
    TSecretResult Unprotect(const QString& stored) override;

    static bool IsProtected(const QString& stored);

  private:
    struct TFileKey {
        QByteArray key;  // empty when there is none that can be used
        bool exists = false;
        QString error;
    };
    TFileKey ReadKeyFile() const;
    QString WriteKeyFile(const QByteArray& key) const;
    QByteArray ServiceKey(QString* error, bool create);

    QString keyFile_;
    std::unique_ptr<SecretServiceKey> service_;
};

}  // namespace platform
