// The send-by-e-mail dialog against a real SMTP server on the loopback interface, with clips
// from a real store.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "SmtpSink.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "support/TestSupport.h"
#include "tools/SmtpDialog.h"

namespace {

using testsmtp::TSmtpSink;
using testsmtp::WaitUntil;

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SmtpDialogSendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_.Open(dir_.File(QStringLiteral("hoardwell.db3")));
        edit_.SetPlainText(QStringLiteral("A clip worth mailing.\nSecond line."));
        textId_ = clips_
                      .AddClip(QStringLiteral("A clip"), QStringLiteral("40"), false, QString(), 1,
                               QString(), cliptype::kText, QString())
                      .ClipId;
        QImage picture(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
            }
        }
        image_.SetBitmap(picture);
        bitmapId_ = clips_
                        .AddClip(QStringLiteral("A picture"), QStringLiteral("4854"), false,
                                 QString(), 1, QString(), cliptype::kBitmap, QString())
                        .ClipId;
    }

    TSettings Settings(const QString& server) {
        TSettings s;
        s.email = QStringLiteral("me@example.org");
        s.smtpserver = server;
        return s;
    }

    std::unique_ptr<TfrmSMTP> Dialog(const TSettings& s, qint64 clipId) {
        auto dialog = std::make_unique<TfrmSMTP>(
            nullptr, s, dir_.Path(), [this, clipId] { return ReadClipForMail(store_, clipId); });
        dialog->show();
        return dialog;
    }

    // Presses Send and runs events until the send ends; the outcome.
    std::optional<TSmtpOutcome> SendTo(TfrmSMTP& dialog, const QString& recipient) {
        QSignalSpy finished(&dialog, &TfrmSMTP::SendFinished);
        dialog.cboEmail()->setEditText(recipient);
        dialog.btnSend()->click();
        if (!WaitUntil([&] { return finished.count() > 0; }, 15000)) {
            return std::nullopt;
        }
        return finished.at(0).at(0).value<TSmtpOutcome>();
    }

    testsupport::TempDir dir_;
    TClipStore store_;
    TEditCache edit_;
    TImageCache image_;
    TClips clips_{store_, edit_, image_};
    qint64 textId_ = 0;
    qint64 bitmapId_ = 0;
};

TEST_F(SmtpDialogSendTest, TextClipIsSentAsRtfAndTheRecipientRemembered) {
    TSmtpSink sink;
    ASSERT_TRUE(sink.StartError().isEmpty()) << sink.StartError().toStdString();
    auto dialog = Dialog(Settings(sink.Server()), textId_);

    QSignalSpy finished(dialog.get(), &TfrmSMTP::SendFinished);
    dialog->cboEmail()->setEditText(QStringLiteral("you@example.net"));
    dialog->btnSend()->click();
    // The click returns at once; the window stays usable while the message goes out.
    EXPECT_TRUE(dialog->Sending());
    EXPECT_FALSE(dialog->btnSend()->isEnabled());
    EXPECT_TRUE(dialog->btnCancel()->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return finished.count() > 0; }, 15000));

    EXPECT_EQ(finished.at(0).at(0).value<TSmtpOutcome>(), TSmtpOutcome::Sent);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("All Done!"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->btnSend()->isEnabled());
    EXPECT_GT(dialog->pb()->maximum(), 100);
    EXPECT_EQ(dialog->pb()->value(), dialog->pb()->maximum());

    const QByteArray payload = clips_.ReadPayload(textId_);
    EXPECT_EQ(ReadFile(dir_.File(QStringLiteral("clip.rtf"))), payload);
    ASSERT_EQ(sink.MessageCount(), 1);
    EXPECT_EQ(sink.AttachmentNames(1), QStringList{QStringLiteral("clip.rtf")});
    EXPECT_EQ(sink.Attachment(1, QStringLiteral("clip.rtf")), payload);

    EXPECT_EQ(ReadEmailHistory(dir_.Path()), QStringList{QStringLiteral("you@example.net")});
    EXPECT_EQ(dialog->cboEmail()->findText(QStringLiteral("you@example.net")), 0);

    // Again to the same recipient: sent, and the history keeps one entry.
    EXPECT_EQ(SendTo(*dialog, QStringLiteral("you@example.net")), TSmtpOutcome::Sent);
    EXPECT_EQ(sink.MessageCount(), 2);
    EXPECT_EQ(ReadEmailHistory(dir_.Path()).size(), 1);
}

TEST_F(SmtpDialogSendTest, PictureClipIsSentAsBmp) {
    TSmtpSink sink;
    ASSERT_TRUE(sink.StartError().isEmpty()) << sink.StartError().toStdString();
    auto dialog = Dialog(Settings(sink.Server()), bitmapId_);
    EXPECT_EQ(SendTo(*dialog, QStringLiteral("you@example.net")), TSmtpOutcome::Sent);
    const QByteArray payload = clips_.ReadPayload(bitmapId_);
    ASSERT_TRUE(payload.startsWith("BM"));
    EXPECT_EQ(ReadFile(dir_.File(QStringLiteral("clip.bmp"))), payload);
    ASSERT_EQ(sink.MessageCount(), 1);
    EXPECT_EQ(sink.AttachmentNames(1), QStringList{QStringLiteral("clip.bmp")});
    EXPECT_EQ(sink.Attachment(1, QStringLiteral("clip.bmp")), payload);
}

TEST_F(SmtpDialogSendTest, ClosedPortShowsUnableToConnectAndStaysOpen) {
    const int port = testsmtp::ClosedPort();
    ASSERT_NE(port, 0);
    auto dialog = Dialog(Settings(QStringLiteral("127.0.0.1:%1").arg(port)), textId_);
    EXPECT_EQ(SendTo(*dialog, QStringLiteral("you@example.net")), TSmtpOutcome::Failed);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Unable to Connect"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->btnSend()->isEnabled());
}

TEST_F(SmtpDialogSendTest, LoginOverAnUnencryptedServerIsRefused) {
    TSmtpSink sink(testsmtp::WithLogin(QStringLiteral("me"), QStringLiteral("pw")));
    ASSERT_TRUE(sink.StartError().isEmpty()) << sink.StartError().toStdString();
    TSettings s = Settings(sink.Server());
    s.smtpuser = QStringLiteral("me");
    s.smtppass = QStringLiteral("pw");
    auto dialog = Dialog(s, textId_);
    EXPECT_EQ(SendTo(*dialog, QStringLiteral("you@example.net")), TSmtpOutcome::Insecure);
    EXPECT_EQ(dialog->StatusText(), kNoEncryption);
    EXPECT_TRUE(sink.AuthLog().isEmpty());
    EXPECT_EQ(sink.MessageCount(), 0);
}

TEST_F(SmtpDialogSendTest, CancelDuringASendStopsItAndCloses) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto dialog =
        Dialog(Settings(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort())), textId_);
    QSignalSpy finished(dialog.get(), &TfrmSMTP::SendFinished);
    dialog->cboEmail()->setEditText(QStringLiteral("you@example.net"));
    dialog->btnSend()->click();
    ASSERT_TRUE(WaitUntil([&] { return silent.hasPendingConnections(); }, 10000));
    std::unique_ptr<QTcpSocket> peer(silent.nextPendingConnection());

    dialog->btnCancel()->click();
    // Closing waits for the transfer to stop, without blocking the window.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->btnCancel()->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return finished.count() > 0; }, 5000));
    EXPECT_EQ(finished.at(0).at(0).value<TSmtpOutcome>(), TSmtpOutcome::Cancelled);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

}  // namespace
