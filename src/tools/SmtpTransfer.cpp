#include "SmtpTransfer.h"

#include <QDateTime>
#include <QThread>
#include <QUuid>

#include "platform/Modules.h"

namespace {

// The module's exchange, once it has been loaded and readied; the reason when it could not be.
struct TMailModule {
    TMailExchangeFunction exchange = nullptr;
    QString error;
};

const TMailModule& MailModule() {
    static const TMailModule module = [] {
        TMailModule m;
        const auto init = reinterpret_cast<TMailInitFunction>(
            platform::ModuleSymbol(kMailModule, kMailInitSymbol, &m.error));
        if (init) {
            m.exchange = reinterpret_cast<TMailExchangeFunction>(
                platform::ModuleSymbol(kMailModule, kMailExchangeSymbol, &m.error));
        }
        if (init && m.exchange) {
            init();
        }
        return m;
    }();
    return module;
}

}  // namespace

bool InitMailTransport(QString* error) {
    const TMailModule& module = MailModule();
    if (!module.exchange && error) {
        *error = module.error;
    }
    return module.exchange != nullptr;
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
    QString error;
    if (!InitMailTransport(&error)) {
        return {TSmtpOutcome::Failed, error};
    }
    bool connected = false;
    TSmtpExchange exchange;
    exchange.job = &job_;
    exchange.body = MailBodyText(job_.message.bodyLines);
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    exchange.headerLines = MailHeaderLines(job_.message, QDateTime::currentDateTime(), token);
    exchange.cancel = &cancel_;
    exchange.status = [this](const QString& text) { emit Status(text); };
    exchange.progress = [this](qint64 sent, qint64 total) { emit Progress(sent, total); };
    exchange.connected = [&connected] { connected = true; };
    exchange.workEnd = [this] { emit WorkEnd(); };
    TSmtpResult result = MailModule().exchange(exchange);
    if (connected) {
        emit Disconnected();
    }
    return result;
}
