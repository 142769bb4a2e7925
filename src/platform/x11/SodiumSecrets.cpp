#include "SodiumSecrets.h"

#include <sodium.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {
const QString kPrefix = QStringLiteral("hwsec1:");
}

SodiumSecrets::SodiumSecrets(QString keyFile) : keyFile_(std::move(keyFile)) {
    if (keyFile_.isEmpty()) {
        keyFile_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/VORNEX/hoardwell.key");
    }
    if (sodium_init() < 0) {
        qFatal("libsodium could not be initialised");
    }
}

bool SodiumSecrets::IsProtected(const QString& stored) {
    return stored.startsWith(kPrefix);
}

QByteArray SodiumSecrets::Key(bool create) {
    QFile f(keyFile_);
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray key = f.read(crypto_secretbox_KEYBYTES + 1);
        if (key.size() == crypto_secretbox_KEYBYTES) {
            return key;
        }
        return {};
    }
    if (!create) {
        return {};
    }
    QDir().mkpath(QFileInfo(keyFile_).absolutePath());
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    QSaveFile out(keyFile_);
    if (!out.open(QIODevice::WriteOnly)) {
        return {};
    }
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.write(key);
    if (!out.commit()) {
        return {};
    }
    return key;
}

QString SodiumSecrets::Protect(const QString& plain) {
    if (plain.isEmpty()) {
        return {};
    }
    QByteArray key = Key(true);
    if (key.isEmpty()) {
        return {};  // never fall back to storing the secret in the clear
    }
    QByteArray message = plain.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          message.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(message.data(), message.size());
    sodium_memzero(key.data(), key.size());
    return kPrefix + QString::fromLatin1(box.toBase64());
}

QString SodiumSecrets::Unprotect(const QString& stored) {
    if (!IsProtected(stored)) {
        return stored;
    }
    QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    QByteArray key = Key(false);
    if (key.isEmpty() ||
        box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        return {};
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray plain(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                        nonce + crypto_secretbox_NONCEBYTES,
                                        box.size() - crypto_secretbox_NONCEBYTES, nonce,
                                        reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), key.size());
    if (rc != 0) {
        return {};
    }
    QString result = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), plain.size());
    return result;
}

}  // namespace platform
