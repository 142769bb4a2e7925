#pragma once
// The send-by-e-mail dialog and the command that opens it.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "store/Settings.h"
#include "tools/SendMail.h"
#include "tools/SmtpTransfer.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TClipStore;

inline const QString kSmtpNotConfigured = QStringLiteral(
    "You need to set your email address and SMTP server in Settings \n"
    "before you can send email.  Select Tools/Options and then Internet.");
// %1: why (from the secret protection)
inline const QString kSmtpPasswordUnreadable = QStringLiteral(
    "The saved SMTP password cannot be read. %1\n"
    "Enter the password again under Tools/Options, Internet.");
inline const QString kAllDone = QStringLiteral("All Done!");
inline const QString kUnableToConnect = QStringLiteral("Unable to Connect");
inline const QString kDisconnected = QStringLiteral("Disconnected");

// The clip to attach, asked for when Send is pressed; nothing when there is none.
using TClipForMailSource = std::function<std::optional<TClipForMail>()>;

class TfrmSMTP : public QDialog {
    Q_OBJECT

  public:
    // `dataDir` holds the address history and the attachment file.
    TfrmSMTP(QWidget* owner, const TSettings& settings, const QString& dataDir,
             TClipForMailSource clip);
    ~TfrmSMTP() override;

    // Extra trust anchors for the server's certificate (a PEM file); the system's otherwise.
    void SetCaFile(const QString& path) { caFile_ = path; }

    QLabel* Label1() const { return Label1_; }
    QComboBox* cboEmail() const { return cboEmail_; }
    QPushButton* btnSend() const { return btnSend_; }
    QPushButton* btnCancel() const { return btnCancel_; }
    QStatusBar* StatusBar1() const { return StatusBar1_; }
    QProgressBar* pb() const { return pb_; }
    QString StatusText() const;
    // True while a message is on its way.
    bool Sending() const;

    void FormShow();
    void btnSendClick();
    void btnCancelClick();
    void IdSMTP1Status(const QString& text);
    void IdSMTP1Work(qint64 sent, qint64 total);
    void IdSMTP1WorkEnd();
    void IdSMTP1Disconnected();

    // Closing while sending stops the transfer first.
    void reject() override;

  signals:
    // A send ended (sent, failed, refused or cancelled); the status bar shows the result.
    void SendFinished(TSmtpOutcome outcome);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowStatus(const QString& text, const QString& detail = QString());
    void LoadHistory();
    void TransferFinished(const TSmtpResult& result);

    TSettings settings_;
    QString dataDir_;
    TClipForMailSource clip_;
    QString caFile_;
    std::unique_ptr<TSmtpTransfer> transfer_;
    bool closeWhenDone_ = false;

    QLabel* Label1_ = nullptr;
    QComboBox* cboEmail_ = nullptr;
    QPushButton* btnSend_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QStatusBar* StatusBar1_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* pb_ = nullptr;
};

// The File menu's send command: opens the dialog for the clip `clipId` of `store` when a
// sender address and an SMTP server are set, and says what is missing otherwise.
void SendClipByEmail(QWidget* owner, TClipStore& store, const TSettings& settings,
                     const QString& dataDir, qint64 clipId);

// The same with the clip's content given by the caller (for instance the editor's unsaved
// text).
void SendClipByEmail(QWidget* owner, const TSettings& settings, const QString& dataDir,
                     TClipForMailSource clip);

// Reads a clip's type and payload from the store; nothing when the clip does not exist.
std::optional<TClipForMail> ReadClipForMail(TClipStore& store, qint64 clipId);
