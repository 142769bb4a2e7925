#include "SmtpDialog.h"

#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <climits>

#include "dialogs/CategoryNameDialog.h"
#include "dialogs/MessageBox.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"

namespace {
const QString kNoClip = QStringLiteral("There is no clip to send.");
const QString kCancelling = QStringLiteral("Cancelling...");
const QString kCancelled = QStringLiteral("Cancelled");
}  // namespace

TfrmSMTP::TfrmSMTP(QWidget* owner, const TSettings& settings, const QString& dataDir,
                   TClipForMailSource clip)
    : QDialog(owner), settings_(settings), dataDir_(dataDir), clip_(std::move(clip)) {
    setObjectName(QStringLiteral("frmSMTP"));
    setWindowTitle(QStringLiteral("Send Clip to Email Recipient"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    Label1_ = new QLabel(QStringLiteral("Send to this email address :"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    cboEmail_ = new QComboBox(this);
    cboEmail_->setObjectName(QStringLiteral("cboEmail"));
    cboEmail_->setEditable(true);
    cboEmail_->setInsertPolicy(QComboBox::NoInsert);
    cboEmail_->setMaxVisibleItems(8);
    cboEmail_->completer()->setCompletionMode(QCompleter::InlineCompletion);
    cboEmail_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    Label1_->setBuddy(cboEmail_);

    btnSend_ = new QPushButton(QStringLiteral("Send"), this);
    btnSend_->setObjectName(QStringLiteral("btnSend"));
    btnSend_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    pb_ = new QProgressBar(this);
    pb_->setObjectName(QStringLiteral("pb"));
    pb_->setTextVisible(false);
    pb_->setRange(0, 100);
    pb_->setValue(0);

    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1_->setSizeGripEnabled(false);
    status_ = new QLabel(StatusBar1_);
    status_->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar1_->addWidget(status_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSend_);
    buttons->addWidget(btnCancel_);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 8, 8, 0);
    content->addWidget(Label1_);
    content->addWidget(cboEmail_);
    content->addLayout(buttons);
    content->addWidget(pb_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(content);
    layout->addWidget(StatusBar1_);
    setMinimumWidth(284);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSend_, &QPushButton::clicked, this, &TfrmSMTP::btnSendClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TfrmSMTP::btnCancelClick);
}

TfrmSMTP::~TfrmSMTP() = default;

QString TfrmSMTP::StatusText() const {
    return status_->text();
}

bool TfrmSMTP::Sending() const {
    return transfer_ && transfer_->Running();
}

void TfrmSMTP::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect ownerRect = owner ? owner->frameGeometry() : screen->availableGeometry();
        move(CentredDialogPosition(frameGeometry().size(), ownerRect, screen->availableGeometry()));
    }
    FormShow();
}

void TfrmSMTP::FormShow() {
    btnSend_->setEnabled(!Sending());
    btnCancel_->setEnabled(true);
    if (!Sending()) {
        ShowStatus(QString());
    }
    LoadHistory();
    cboEmail_->setFocus();
}

void TfrmSMTP::LoadHistory() {
    const QString typed = cboEmail_->currentText();
    cboEmail_->clear();
    cboEmail_->addItems(ReadEmailHistory(dataDir_));
    cboEmail_->setEditText(typed);
}

void TfrmSMTP::ShowStatus(const QString& text, const QString& detail) {
    status_->setText(text);
    status_->setToolTip(detail);
}

void TfrmSMTP::btnSendClick() {
    if (Sending()) {
        return;
    }
    pb_->setRange(0, 100);
    pb_->setValue(0);
    const QString recipient = cboEmail_->currentText().trimmed();
    if (recipient.isEmpty()) {
        ShowStatus(kNoRecipient);
        return;
    }
    if (!ParseAddressList(recipient)) {
        ShowStatus(kBadRecipient);
        return;
    }
    QString error;
    if (AddToEmailHistory(dataDir_, recipient, &error)) {
        LoadHistory();
    }

    std::optional<TClipForMail> clip;
    try {
        clip = clip_ ? clip_() : std::nullopt;
    } catch (const EStoreError& e) {
        hwui::Error(this, e.Message());
        return;
    }
    if (!clip) {
        ShowStatus(kNoClip);
        return;
    }
    std::optional<QString> path = WriteAttachmentFile(dataDir_, *clip, &error);
    if (!path) {
        ShowStatus(QStringLiteral("Unable to write %1").arg(AttachmentFileName(clip->type)), error);
        return;
    }
    std::variant<TSmtpJob, QString> built = BuildSmtpJob(settings_, recipient, *path);
    if (const QString* problem = std::get_if<QString>(&built)) {
        ShowStatus(*problem);
        return;
    }
    TSmtpJob job = std::get<TSmtpJob>(std::move(built));
    job.caFile = caFile_;

    transfer_ = std::make_unique<TSmtpTransfer>(std::move(job));
    connect(transfer_.get(), &TSmtpTransfer::Status, this, &TfrmSMTP::IdSMTP1Status);
    connect(transfer_.get(), &TSmtpTransfer::Progress, this, &TfrmSMTP::IdSMTP1Work);
    connect(transfer_.get(), &TSmtpTransfer::WorkEnd, this, &TfrmSMTP::IdSMTP1WorkEnd);
    connect(transfer_.get(), &TSmtpTransfer::Disconnected, this, &TfrmSMTP::IdSMTP1Disconnected);
    connect(transfer_.get(), &TSmtpTransfer::Finished, this, &TfrmSMTP::TransferFinished);
    btnSend_->setEnabled(false);
    transfer_->Start();
}

void TfrmSMTP::btnCancelClick() {
    reject();
}

void TfrmSMTP::reject() {
    if (Sending()) {
        closeWhenDone_ = true;
        transfer_->Cancel();
        btnCancel_->setEnabled(false);
        ShowStatus(kCancelling);
        return;
    }
    QDialog::reject();
}

void TfrmSMTP::IdSMTP1Status(const QString& text) {
    if (!closeWhenDone_) {
        ShowStatus(text);
    }
}

void TfrmSMTP::IdSMTP1Work(qint64 sent, qint64 total) {
    // The bar counts in ints: very large messages are shown in kilobytes.
    const int shift = total > INT_MAX ? 10 : 0;
    if (total > 0) {
        pb_->setMaximum(int(total >> shift));
    }
    pb_->setValue(int(std::min<qint64>(sent >> shift, pb_->maximum())));
}

void TfrmSMTP::IdSMTP1WorkEnd() {
    pb_->setValue(pb_->maximum());
}

void TfrmSMTP::IdSMTP1Disconnected() {
    if (!closeWhenDone_) {
        ShowStatus(kDisconnected);
    }
}

void TfrmSMTP::TransferFinished(const TSmtpResult& result) {
    btnSend_->setEnabled(true);
    btnCancel_->setEnabled(true);
    switch (result.outcome) {
        case TSmtpOutcome::Sent:
            ShowStatus(kAllDone);
            break;
        case TSmtpOutcome::Failed:
            ShowStatus(kUnableToConnect, result.detail);
            break;
        case TSmtpOutcome::Insecure:
            ShowStatus(kNoEncryption, result.detail);
            break;
        case TSmtpOutcome::Cancelled:
            ShowStatus(kCancelled);
            break;
    }
    emit SendFinished(result.outcome);
    if (closeWhenDone_) {
        closeWhenDone_ = false;
        QDialog::reject();
    }
}

// ---- Opening the dialog -----------------------------------------------------------------

std::optional<TClipForMail> ReadClipForMail(TClipStore& store, qint64 clipId) {
    TEditCache editCache;
    TImageCache imageCache;
    TClips clips(store, editCache, imageCache);
    std::optional<TClipRecord> record = clips.ReadClip(clipId);
    if (!record) {
        return std::nullopt;
    }
    return TClipForMail{record->Type, clips.ReadPayload(clipId)};
}

void SendClipByEmail(QWidget* owner, const TSettings& settings, const QString& dataDir,
                     TClipForMailSource clip) {
    if (settings.email.trimmed().isEmpty() || settings.smtpserver.trimmed().isEmpty()) {
        hwui::Inform(owner, kSmtpNotConfigured);
        return;
    }
    // Logging in with an empty password would only fail later with a vaguer reason.
    if (!settings.smtpuser.trimmed().isEmpty() && !settings.smtppassError.isEmpty()) {
        hwui::Error(owner, kSmtpPasswordUnreadable.arg(settings.smtppassError));
        return;
    }
    TfrmSMTP dialog(owner, settings, dataDir, std::move(clip));
    hwui::ExecDialog(dialog);
}

void SendClipByEmail(QWidget* owner, TClipStore& store, const TSettings& settings,
                     const QString& dataDir, qint64 clipId) {
    SendClipByEmail(owner, settings, dataDir,
                    [&store, clipId] { return ReadClipForMail(store, clipId); });
}
