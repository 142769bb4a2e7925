#pragma once
// One mail exchange with an SMTP server, run on a worker thread so that the window stays
// responsive. Progress comes back as signals, queued to the receiver's thread.

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "tools/SendMail.h"
#include "tools/SmtpExchange.h"

class QThread;

inline const QString kNoEncryption = QStringLiteral(
    "Unable to Connect: the server does not offer an encrypted connection, so your user name "
    "and password were not sent.");

class TSmtpTransfer : public QObject {
    Q_OBJECT

  public:
    explicit TSmtpTransfer(TSmtpJob job, QObject* parent = nullptr);
    // Cancels a running transfer and waits for its thread.
    ~TSmtpTransfer() override;

    // Starts the exchange on a worker thread; Finished follows on this object's thread.
    void Start();
    // Asks the worker to stop; it does so within about a second.
    void Cancel();
    bool Running() const { return running_; }
    const TSmtpResult& Result() const { return result_; }

    // The whole exchange on the calling thread. Status and Progress are emitted from it.
    TSmtpResult Run();

  signals:
    void Status(const QString& text);
    // Bytes of the encoded message written so far, of `total` (0 while unknown).
    void Progress(qint64 sent, qint64 total);
    void WorkEnd();
    // A connection that had been made is closed.
    void Disconnected();
    void Finished(const TSmtpResult& result);

  private:
    void OnThreadFinished();

    TSmtpJob job_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    TSmtpResult result_;
    QThread* thread_ = nullptr;
};

// Loads the mail module and readies its network library, once per process; safe to call
// more than once. False, with the reason in `error`, when the module cannot be had.
bool InitMailTransport(QString* error = nullptr);
