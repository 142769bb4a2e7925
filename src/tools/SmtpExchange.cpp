// The module "hoardwell-mail": the SMTP exchange over libcurl.
#include "tools/SmtpExchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <type_traits>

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

// What libcurl's callbacks see of one exchange.
struct TProgressState {
    TSmtpExchange* exchange;
    qint64 lastSent = -1;
    bool sending = false;
};

bool Cancelled(const TSmtpExchange& exchange) {
    return exchange.cancel && exchange.cancel->load();
}

int XferInfo(void* clientp, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* state = static_cast<TProgressState*>(clientp);
    TSmtpExchange& exchange = *state->exchange;
    if (Cancelled(exchange)) {
        return 1;
    }
    if (ulnow > 0 && !state->sending) {
        state->sending = true;
        exchange.status(QStringLiteral("Sending message..."));
    }
    if (ulnow != state->lastSent) {
        state->lastSent = ulnow;
        exchange.progress(ulnow, std::max<curl_off_t>(ultotal, 0));
    }
    return 0;
}

int Prereq(void* clientp, char*, char*, int, int) {
    TSmtpExchange& exchange = *static_cast<TProgressState*>(clientp)->exchange;
    exchange.connected();
    exchange.status(QStringLiteral("Connected."));
    return Cancelled(exchange) ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

TSmtpResult Exchange(TSmtpExchange& exchange) {
    CurlPtr curl(curl_easy_init());
    if (!curl) {
        return {TSmtpOutcome::Failed, QStringLiteral("The network library could not start.")};
    }
    CURL* c = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    const TSmtpJob& job = *exchange.job;
    const TMailMessage& m = job.message;
    const bool login = !job.user.isEmpty();

    const QByteArray url =
        (job.server.implicitTls ? "smtps://" : "smtp://") + ServerText(job.server).toUtf8();
    const QByteArray from = Angled(m.from.address);
    const QByteArray user = job.user.toUtf8();
    QByteArray pass = job.password.toUtf8();
    const QByteArray caFile = job.caFile.toLocal8Bit();
    const QByteArray attachment = m.attachmentPath.toLocal8Bit();
    const QByteArray attachmentName = m.attachmentName.toUtf8();
    const QByteArray attachmentType = m.attachmentType.toUtf8();
    const QByteArray& body = exchange.body;

    SlistPtr recipients;
    for (const TMailAddress& to : m.to) {
        Append(recipients, Angled(to.address));
    }
    SlistPtr headers;
    for (const QByteArray& line : exchange.headerLines) {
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

    TProgressState state{&exchange};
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
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &XferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &Prereq);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &state);

    exchange.status(QStringLiteral("Connecting to %1...").arg(ServerText(job.server)));
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        exchange.workEnd();
    }
    // The session ends (QUIT) when the handle goes.
    curl.reset();
    Wipe(pass);

    TSmtpResult result;
    if (code == CURLE_OK) {
        result.outcome = TSmtpOutcome::Sent;
    } else if (Cancelled(exchange)) {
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

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void hoardwell_mail_init() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

__attribute__((visibility("default"))) TSmtpResult hoardwell_mail_exchange(
    TSmtpExchange& exchange) {
    return Exchange(exchange);
}
}

static_assert(std::is_same_v<decltype(&hoardwell_mail_init), TMailInitFunction>);
static_assert(std::is_same_v<decltype(&hoardwell_mail_exchange), TMailExchangeFunction>);
