#include "SmtpSink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>

namespace testsmtp {

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TSmtpSink::TSmtpSink(const TSinkOptions& options) {
    QStringList args{QStringLiteral(HOARDWELL_SMTP_SINK), dir_.path()};
    if (!options.certFile.isEmpty()) {
        args << QStringLiteral("--tls") << options.certFile << options.keyFile;
    }
    if (!options.user.isEmpty()) {
        args << QStringLiteral("--auth") << options.user << options.password;
    }
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("python3 did not start: ") + process_.errorString();
        return;
    }
    QByteArray out;
    QDeadlineTimer deadline(15000);
    while (!out.contains('\n') && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        out += process_.readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        error_ = QStringLiteral("the SMTP test server did not start: ") +
                 QString::fromUtf8(out + process_.readAllStandardError());
        return;
    }
    port_ = line.mid(5).toInt();
}

TSmtpSink::~TSmtpSink() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

QString TSmtpSink::Server() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

int TSmtpSink::MessageCount() const {
    int n = 0;
    while (QFile::exists(dir_.filePath(QStringLiteral("%1/meta.json").arg(n + 1)))) {
        ++n;
    }
    return n;
}

QJsonObject TSmtpSink::Meta(int n) const {
    return QJsonDocument::fromJson(ReadAll(dir_.filePath(QStringLiteral("%1/meta.json").arg(n))))
        .object();
}

QByteArray TSmtpSink::Raw(int n) const {
    return ReadAll(dir_.filePath(QStringLiteral("%1/message.eml").arg(n)));
}

QByteArray TSmtpSink::Attachment(int n, const QString& name) const {
    return ReadAll(dir_.filePath(QStringLiteral("%1/attachments/").arg(n) + name));
}

QStringList TSmtpSink::AttachmentNames(int n) const {
    return QDir(dir_.filePath(QStringLiteral("%1/attachments").arg(n)))
        .entryList(QDir::Files, QDir::Name);
}

QStringList TSmtpSink::AuthLog() const {
    return QString::fromUtf8(ReadAll(dir_.filePath(QStringLiteral("auth.log"))))
        .split(u'\n', Qt::SkipEmptyParts);
}

bool MakeSelfSignedCertificate(const QString& dir, QString* certFile, QString* keyFile) {
    *certFile = QDir(dir).filePath(QStringLiteral("cert.pem"));
    *keyFile = QDir(dir).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                   *keyFile, QStringLiteral("-out"), *certFile});
    return openssl.waitForFinished(20000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0 && QFile::exists(*certFile);
}

int ClosedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    const int port = probe.serverPort();
    probe.close();
    return port;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

}  // namespace testsmtp
