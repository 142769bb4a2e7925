#include "SmtpTransfer.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// How long a silent server is waited for.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kResponseTimeoutSeconds = 60;

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;

void Append(SlistPtr& list, const QByteArray& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

QByteArray Angled(const QString& address) {
    return "<" + address.toUtf8() + ">";
}

QString ServerText(const TSmtpServer& server) {
    const QString host = server.host.contains(u':') ? u'[' + server.host + u']' : server.host;
    return host + u':' + QString::number(server.port);
}

// Overwrites a secret's bytes before the buffer goes back to the allocator.
void Wipe(QByteArray& secret) {
    if (!secret.isEmpty()) {
        std::fill(secret.data(), secret.data() + secret.size(), '\0');
    }
}

}  // namespace

// libcurl's callbacks, with access to the transfer's worker-side state.
struct TSmtpCallbacks {
    static int XferInfo(void* clientp, curl_off_t, curl_off_t, curl_off_t ultotal,
                        curl_off_t ulnow) {
        auto* self = static_cast<TSmtpTransfer*>(clientp);
        if (self->cancel_.load()) {
            return 1;
        }
        if (ulnow > 0 && !self->sending_) {
            self->sending_ = true;
            emit self->Status(QStringLiteral("Sending message..."));
        }
        if (ulnow != self->lastSent_) {
            self->lastSent_ = ulnow;
            emit self->Progress(ulnow, std::max<curl_off_t>(ultotal, 0));
        }
        return 0;
    }

    static int Prereq(void* clientp, char*, char*, int, int) {
        auto* self = static_cast<TSmtpTransfer*>(clientp);
        self->connected_ = true;
        emit self->Status(QStringLiteral("Connected."));
        return self->cancel_.load() ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
    }
};

void InitMailTransport() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TSmtpTransfer::TSmtpTransfer(TSmtpJob job, QObject* parent)
    : QObject(parent), job_(std::move(job)) {}

TSmtpTransfer::~TSmtpTransfer() {
    if (thread_) {
        cancel_ = true;
        thread_->wait();
        delete thread_;
    }
}

void TSmtpTransfer::Start() {
    if (running_) {
        return;
    }
    InitMailTransport();
    cancel_ = false;
    running_ = true;
    result_ = {};
    thread_ = QThread::create([this] { result_ = Run(); });
    connect(thread_, &QThread::finished, this, &TSmtpTransfer::OnThreadFinished);
    thread_->start();
}

void TSmtpTransfer::Cancel() {
    cancel_ = true;
}

void TSmtpTransfer::OnThreadFinished() {
    if (!thread_) {
        return;
    }
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    running_ = false;
    emit Finished(result_);
}

TSmtpResult TSmtpTransfer::Run() {
    InitMailTransport();
    lastSent_ = -1;
    connected_ = false;
    sending_ = false;

    CurlPtr curl(curl_easy_init());
    if (!curl) {
        return {TSmtpOutcome::Failed, QStringLiteral("The network library could not start.")};
    }
    CURL* c = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    const TMailMessage& m = job_.message;
    const bool login = !job_.user.isEmpty();

    const QByteArray url =
        (job_.server.implicitTls ? "smtps://" : "smtp://") + ServerText(job_.server).toUtf8();
    const QByteArray from = Angled(m.from.address);
    const QByteArray user = job_.user.toUtf8();
    QByteArray pass = job_.password.toUtf8();
    const QByteArray caFile = job_.caFile.toLocal8Bit();
    const QByteArray attachment = m.attachmentPath.toLocal8Bit();
    const QByteArray attachmentName = m.attachmentName.toUtf8();
    const QByteArray attachmentType = m.attachmentType.toUtf8();
    const QByteArray body = MailBodyText(m.bodyLines);

    SlistPtr recipients;
    for (const TMailAddress& to : m.to) {
        Append(recipients, Angled(to.address));
    }
    SlistPtr headers;
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (const QByteArray& line : MailHeaderLines(m, QDateTime::currentDateTime(), token)) {
        Append(headers, line);
    }

    MimePtr mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=utf-8");
    // libcurl can size 7bit and base64 parts in advance, not quoted-printable ones: a known
    // size gives the progress bar its maximum.
    const bool ascii = std::all_of(body.begin(), body.end(), [](char ch) { return ch > 0; });
    curl_mime_encoder(text, ascii ? "7bit" : "base64");
    curl_mimepart* file = curl_mime_addpart(mime.get());
    curl_mime_filedata(file, attachment.constData());
    curl_mime_filename(file, attachmentName.constData());
    curl_mime_type(file, attachmentType.constData());
    curl_mime_encoder(file, "base64");

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutSeconds);
    // A login never crosses the network in clear text: without one, encryption is used when
    // the server offers it; with one, a server that cannot encrypt gets nothing.
    curl_easy_setopt(c, CURLOPT_USE_SSL, login ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    if (login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
    }
    if (!caFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TSmtpCallbacks::XferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &TSmtpCallbacks::Prereq);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, this);

    emit Status(QStringLiteral("Connecting to %1...").arg(ServerText(job_.server)));
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        emit WorkEnd();
    }
    // The session ends (QUIT) when the handle goes.
    curl.reset();
    Wipe(pass);
    if (connected_) {
        emit Disconnected();
    }

    TSmtpResult result;
    if (code == CURLE_OK) {
        result.outcome = TSmtpOutcome::Sent;
    } else if (cancel_.load()) {
        result.outcome = TSmtpOutcome::Cancelled;
    } else if (code == CURLE_USE_SSL_FAILED && login) {
        result.outcome = TSmtpOutcome::Insecure;
    } else {
        result.outcome = TSmtpOutcome::Failed;
    }
    if (code != CURLE_OK) {
        result.detail = errorText[0] ? QString::fromLocal8Bit(errorText)
                                     : QString::fromUtf8(curl_easy_strerror(code));
    }
    return result;
}
