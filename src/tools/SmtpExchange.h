#pragma once
// The conversation with the mail server, in the module "hoardwell-mail": the network library
// and the forty-odd libraries it needs are loaded only when a clip is first sent. The program
// and the module are built together, so they share these types.

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

#include "tools/SendMail.h"

enum class TSmtpOutcome {
    Sent,
    Failed,     // connecting, sending or disconnecting failed
    Insecure,   // a login was configured but the server offers no encryption: nothing was sent
    Cancelled,  // stopped by Cancel
};

struct TSmtpResult {
    TSmtpOutcome outcome = TSmtpOutcome::Failed;
    // What went wrong, in the network library's words; never holds the password.
    QString detail;
};

// One exchange: the job, the message already put together, and where its events go. The
// events are called on the thread that runs the exchange.
struct TSmtpExchange {
    const TSmtpJob* job = nullptr;
    QByteArray body;
    QList<QByteArray> headerLines;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(const QString&)> status;
    std::function<void(qint64 sent, qint64 total)> progress;
    std::function<void()> connected;
    std::function<void()> workEnd;
};

inline const QString kMailModule = QStringLiteral("hoardwell-mail");

// The module's entry points (C names, so that they can be looked up).
extern "C" {
// Readies the network library; called once, on the main thread, before any exchange.
using TMailInitFunction = void (*)();
inline constexpr char kMailInitSymbol[] = "hoardwell_mail_init";
// Runs the exchange on the calling thread.
using TMailExchangeFunction = TSmtpResult (*)(TSmtpExchange&);
inline constexpr char kMailExchangeSymbol[] = "hoardwell_mail_exchange";
}
