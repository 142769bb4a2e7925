#pragma once
// A real SMTP server on 127.0.0.1 for the mail tests (aiosmtpd under Debian's python3), run as
// a child process for the life of the object.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace testsmtp {

struct TSinkOptions {
    QString certFile;  // with keyFile: offers STARTTLS
    QString keyFile;
    QString user;  // with password: offers AUTH (also without encryption)
    QString password;
};

inline TSinkOptions WithLogin(const QString& user, const QString& password) {
    TSinkOptions options;
    options.user = user;
    options.password = password;
    return options;
}

class TSmtpSink {
  public:
    explicit TSmtpSink(const TSinkOptions& options = {});
    ~TSmtpSink();
    TSmtpSink(const TSmtpSink&) = delete;
    TSmtpSink& operator=(const TSmtpSink&) = delete;

    // Empty when the server listens; why it does not otherwise.
    QString StartError() const { return error_; }
    int Port() const { return port_; }
    QString Server() const;  // "127.0.0.1:<port>"

    // Messages received and complete so far.
    int MessageCount() const;
    // meta.json of message `n` (1-based): envelope, headers, tls, login, body.
    QJsonObject Meta(int n) const;
    QByteArray Raw(int n) const;
    // A decoded attachment of message `n`, by file name; empty when missing.
    QByteArray Attachment(int n, const QString& name) const;
    QStringList AttachmentNames(int n) const;
    // One line per AUTH command received.
    QStringList AuthLog() const;

  private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

// A self-signed certificate for 127.0.0.1 made with openssl in `dir`; false on failure.
bool MakeSelfSignedCertificate(const QString& dir, QString* certFile, QString* keyFile);

// A loopback port nobody listens on (probed, then released).
int ClosedPort();

// Runs the event loop until `done` or the timeout; answers `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace testsmtp
