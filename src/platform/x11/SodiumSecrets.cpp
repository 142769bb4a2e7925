#include "SodiumSecrets.h"

#include <sodium.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <optional>

#include "platform/x11/SecretServiceKey.h"

namespace platform {

namespace {

const QString kPrefix = QStringLiteral("hwsec1:");
constexpr qsizetype kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr qsizetype kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

void Wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) {
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
    bytes.clear();
}

QByteArray NewKey() {
    QByteArray key(kKeyBytes, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

QString Seal(const QString& plain, const QByteArray& key) {
    QByteArray message = plain.toUtf8();
    QByteArray box(kOverhead + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          message.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    Wipe(message);
    return kPrefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> Open(const QByteArray& box, const QByteArray& key) {
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray plain(box.size() - kOverhead, '\0');
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                        nonce + crypto_secretbox_NONCEBYTES,
                                        box.size() - crypto_secretbox_NONCEBYTES, nonce,
                                        reinterpret_cast<const unsigned char*>(key.constData()));
    if (rc != 0) {
        return std::nullopt;
    }
    QString result = QString::fromUtf8(plain);
    Wipe(plain);
    return result;
}

QString Join(const QString& first, const QString& second) {
    return first.isEmpty() ? second : second.isEmpty() ? first : first + u' ' + second;
}

}  // namespace

SodiumSecrets::SodiumSecrets(QString keyFile)
    : SodiumSecrets(std::move(keyFile), std::make_unique<SecretServiceKey>()) {}

SodiumSecrets::SodiumSecrets(QString keyFile, std::unique_ptr<SecretServiceKey> service)
    : keyFile_(std::move(keyFile)), service_(std::move(service)) {
    if (keyFile_.isEmpty()) {
        keyFile_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/VORNEX/hoardwell.key");
    }
    if (sodium_init() < 0) {
        qFatal("libsodium could not be initialised");
    }
}

SodiumSecrets::~SodiumSecrets() = default;

bool SodiumSecrets::IsProtected(const QString& stored) {
    return stored.startsWith(kPrefix);
}

SodiumSecrets::TFileKey SodiumSecrets::ReadKeyFile() const {
    QFile f(keyFile_);
    if (!f.exists()) {
        return {};
    }
    const QString shown = QDir::toNativeSeparators(keyFile_);
    if (!f.open(QIODevice::ReadOnly)) {
        return {{},
                true,
                QStringLiteral("The key file %1 cannot be read: %2.").arg(shown, f.errorString())};
    }
    QByteArray key = f.read(kKeyBytes + 1);
    if (key.size() != kKeyBytes) {
        Wipe(key);
        return {{}, true, QStringLiteral("The key file %1 is damaged.").arg(shown)};
    }
    return {key, true, {}};
}

QString SodiumSecrets::WriteKeyFile(const QByteArray& key) const {
    const QString folder = QFileInfo(keyFile_).absolutePath();
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("The key file %1 cannot be written: its folder cannot be created.")
            .arg(QDir::toNativeSeparators(keyFile_));
    }
    QSaveFile out(keyFile_);
    if (out.open(QIODevice::WriteOnly)) {
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        out.write(key);
        if (out.commit()) {
            return {};
        }
    }
    return QStringLiteral("The key file %1 cannot be written: %2.")
        .arg(QDir::toNativeSeparators(keyFile_), out.errorString());
}

// The key the Secret Service holds. When it holds none yet, a usable key file moves into it
// (the file goes only once the service gives the key back), so that passwords saved before
// still open; with `create`, a new key is made there.
QByteArray SodiumSecrets::ServiceKey(QString* error, bool create) {
    if (!service_) {
        return {};
    }
    SecretServiceKey::TResult found = service_->Read();
    switch (found.state) {
        case SecretServiceKey::State::NoService:
            return {};
        case SecretServiceKey::State::Failed:
            *error = found.error;
            return {};
        case SecretServiceKey::State::Found:
            if (found.key.size() == kKeyBytes) {
                return found.key;
            }
            Wipe(found.key);
            *error = QStringLiteral("The key in the desktop keyring is damaged.");
            return {};
        case SecretServiceKey::State::Missing:
            break;
    }
    TFileKey file = ReadKeyFile();
    QByteArray key = file.key;
    if (key.isEmpty()) {
        if (!create || file.exists) {
            return {};
        }
        key = NewKey();
    }
    SecretServiceKey::TResult stored = service_->Write(key);
    if (stored.state != SecretServiceKey::State::Found) {
        if (stored.state == SecretServiceKey::State::Failed) {
            *error = stored.error;
        }
        if (file.key.isEmpty()) {
            Wipe(key);  // made for the service; the caller falls back to the key file
        }
        Wipe(file.key);
        return {};
    }
    if (!file.key.isEmpty()) {
        SecretServiceKey::TResult back = service_->Read();
        if (back.state == SecretServiceKey::State::Found && back.key == file.key) {
            QFile::remove(keyFile_);
        }
        Wipe(back.key);
        Wipe(file.key);
    }
    return key;
}

TSecretResult SodiumSecrets::Protect(const QString& plain) {
    if (plain.isEmpty()) {
        return {};
    }
    QString serviceError;
    QByteArray key = ServiceKey(&serviceError, true);
    if (key.isEmpty()) {
        TFileKey file = ReadKeyFile();
        if (!file.key.isEmpty()) {
            key = file.key;
        } else if (file.exists) {
            // A key file that cannot be used may still open passwords saved with it: keep it.
            return {{}, Join(serviceError, file.error)};
        } else {
            key = NewKey();
            QString written = WriteKeyFile(key);
            if (!written.isEmpty()) {
                Wipe(key);
                return {{}, Join(serviceError, written)};
            }
        }
        Wipe(file.key);
    }
    QString sealed = Seal(plain, key);
    Wipe(key);
    return {sealed, {}};
}

TSecretResult SodiumSecrets::Unprotect(const QString& stored) {
    if (!IsProtected(stored)) {
        return {stored, {}};
    }
    const QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    if (box.size() < kOverhead) {
        return {{}, QStringLiteral("The saved value is damaged.")};
    }
    QString serviceError;
    QByteArray serviceKey = ServiceKey(&serviceError, false);
    TFileKey file = ReadKeyFile();
    std::optional<QString> plain;
    for (const QByteArray* key : {&serviceKey, &file.key}) {
        if (!plain && !key->isEmpty()) {
            plain = Open(box, *key);
        }
    }
    const bool hadKey = !serviceKey.isEmpty() || !file.key.isEmpty();
    Wipe(serviceKey);
    Wipe(file.key);
    if (plain) {
        return {*plain, {}};
    }
    if (hadKey) {
        return {{},
                Join(QStringLiteral("Its key does not open it: the key was replaced, or the "
                                    "saved value is damaged."),
                     serviceError)};
    }
    QString why = Join(serviceError, file.error);
    if (why.isEmpty()) {
        why = QStringLiteral(
                  "The key that protects it is missing (it is kept in the desktop "
                  "keyring or in the key file %1).")
                  .arg(QDir::toNativeSeparators(keyFile_));
    }
    return {{}, why};
}

}  // namespace platform
