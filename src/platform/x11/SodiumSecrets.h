#pragma once
#include "platform/Platform.h"

namespace platform {

// Secrets sealed with libsodium's secretbox under a per-user key kept in a 0600 key file.
// The stored text is "hwsec1:" + base64(nonce | ciphertext); anything else is plain text.
class SodiumSecrets : public ISecrets {
  public:
    // `keyFile` empty: $XDG_CONFIG_HOME/VORNEX/hoardwell.key
    explicit SodiumSecrets(QString keyFile = {});
    QString Protect(const QString& plain) override;
    QString Unprotect(const QString& stored) override;

    static bool IsProtected(const QString& stored);

  private:
    QByteArray Key(bool create);
    QString keyFile_;
};

}  // namespace platform
