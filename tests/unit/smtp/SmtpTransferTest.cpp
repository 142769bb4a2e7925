// The mail exchange against a real SMTP server on the loopback interface.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include "SmtpSink.h"
#include "store/Bmp.h"
#include "store/Settings.h"
#include "support/TestSupport.h"
#include "tools/SendMail.h"
#include "tools/SmtpTransfer.h"

namespace {

using testsmtp::TSinkOptions;
using testsmtp::TSmtpSink;
using testsmtp::WaitUntil;

constexpr int kTransferTimeoutMs = 15000;

// A bitmap whose pixels run through every byte value, CR, LF and dots included.
QByteArray NoisyBmp() {
    QImage image(97, 61, QImage::Format_ARGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    return bmp::Write(image);
}

struct TRecorded {
    QStringList statuses;
    qint64 sent = -1;
    qint64 total = 0;
    int workEnds = 0;
    int disconnects = 0;
    int finishes = 0;
    std::optional<TSmtpResult> result;
};

class SmtpTransferTest : public ::testing::Test {
  protected:
    QString Attach(const QString& type, const QByteArray& bytes) {
        std::optional<QString> path = WriteAttachmentFile(dir_.Path(), {type, bytes});
        EXPECT_TRUE(path.has_value());
        return path.value_or(QString());
    }

    TSmtpJob Job(const QString& server, const QString& recipient, const QString& attachment,
                 const QString& user = QString(), const QString& password = QString()) {
        TSettings s;
        s.email = QStringLiteral("Sender <sender@example.org>");
        s.smtpserver = server;
        s.smtpuser = user;
        s.smtppass = password;
        auto built = BuildSmtpJob(s, recipient, attachment);
        EXPECT_TRUE(std::holds_alternative<TSmtpJob>(built));
        return std::holds_alternative<TSmtpJob>(built) ? std::get<TSmtpJob>(built) : TSmtpJob{};
    }

    // Runs the transfer on its worker thread while this thread keeps handling events.
    TSmtpResult Send(TSmtpJob job, TRecorded* rec) {
        TSmtpTransfer transfer(std::move(job));
        QObject::connect(&transfer, &TSmtpTransfer::Status,
                         [rec](const QString& s) { rec->statuses << s; });
        QObject::connect(&transfer, &TSmtpTransfer::Progress, [rec](qint64 sent, qint64 total) {
            rec->sent = sent;
            rec->total = total;
        });
        QObject::connect(&transfer, &TSmtpTransfer::WorkEnd, [rec] { ++rec->workEnds; });
        QObject::connect(&transfer, &TSmtpTransfer::Disconnected, [rec] { ++rec->disconnects; });
        QObject::connect(&transfer, &TSmtpTransfer::Finished, [rec](const TSmtpResult& r) {
            ++rec->finishes;
            rec->result = r;
        });
        transfer.Start();
        if (!WaitUntil([&] { return rec->finishes > 0; }, kTransferTimeoutMs)) {
            ADD_FAILURE() << "the transfer did not end";
            // No test expects a cancel from here.
            return {TSmtpOutcome::Cancelled, QStringLiteral("timed out")};
        }
        EXPECT_EQ(rec->finishes, 1);
        EXPECT_FALSE(transfer.Running());
        EXPECT_EQ(transfer.Result().outcome, rec->result->outcome);
        return *rec->result;
    }

    testsupport::TempDir dir_;
};

TEST_F(SmtpTransferTest, PictureArrivesWithItsAttachmentByteForByte) {
    TSmtpSink sink;
    ASSERT_TRUE(sink.StartError().isEmpty()) << sink.StartError().toStdString();
    const QByteArray picture = NoisyBmp();
    TRecorded rec;
    TSmtpResult result = Send(Job(sink.Server(), QStringLiteral("Ann <ann@example.net>"),
                                  Attach(QStringLiteral("Bitmap"), picture)),
                              &rec);

    ASSERT_EQ(result.outcome, TSmtpOutcome::Sent) << result.detail.toStdString();
    ASSERT_EQ(sink.MessageCount(), 1);
    EXPECT_EQ(sink.AttachmentNames(1), QStringList{QStringLiteral("clip.bmp")});
    EXPECT_EQ(sink.Attachment(1, QStringLiteral("clip.bmp")), picture);

    const QJsonObject meta = sink.Meta(1);
    EXPECT_EQ(meta["mail_from"].toString(), QStringLiteral("sender@example.org"));
    EXPECT_EQ(meta["rcpt_tos"].toArray(), QJsonArray{QStringLiteral("ann@example.net")});
    EXPECT_EQ(meta["from"].toString(), QStringLiteral("Sender <sender@example.org>"));
    EXPECT_EQ(meta["reply_to"].toString(), QStringLiteral("Sender <sender@example.org>"));
    EXPECT_EQ(meta["to"].toString(), QStringLiteral("Ann <ann@example.net>"));
    EXPECT_EQ(meta["subject"].toString(), QStringLiteral("Hoardwell Clip"));
    EXPECT_EQ(meta["content_type"].toString(), QStringLiteral("multipart/mixed"));
    EXPECT_FALSE(meta["date"].toString().isEmpty());
    EXPECT_TRUE(
        meta["body"].toString().startsWith(QStringLiteral("Hoardwell Image Clip Attached ... ")));
    // No login configured: none attempted.
    EXPECT_TRUE(meta["login"].isNull());
    EXPECT_TRUE(sink.AuthLog().isEmpty());

    // Progress ran up to the size of the encoded message, which holds the attachment in base64.
    EXPECT_GT(rec.total, picture.size() * 4 / 3);
    EXPECT_EQ(rec.sent, rec.total);
    EXPECT_EQ(rec.workEnds, 1);
    EXPECT_EQ(rec.disconnects, 1);
    ASSERT_FALSE(rec.statuses.isEmpty());
    EXPECT_EQ(rec.statuses.first(), QStringLiteral("Connecting to %1...").arg(sink.Server()));
    EXPECT_TRUE(rec.statuses.contains(QStringLiteral("Connected.")));
}

TEST_F(SmtpTransferTest, RichTextGoesToEveryRecipient) {
    TSmtpSink sink;
    ASSERT_TRUE(sink.StartError().isEmpty()) << sink.StartError().toStdString();
    const QByteArray rtf("{\\rtf1\\ansi line one\\par\r\n.\r\n\\u233?t\\'e9 caf\\'e9}\r\n");
    TRecorded rec;
    TSmtpResult result =
        Send(Job(sink.Server(), QStringLiteral("a@example.net; \"Lee, Bo\" <bo@example.com>"),
                 Attach(QStringLiteral("RTF"), rtf)),
             &rec);
    ASSERT_EQ(result.outcome, TSmtpOutcome::Sent) << result.detail.toStdString();
    ASSERT_EQ(sink.MessageCount(), 1);
    EXPECT_EQ(sink.Meta(1)["rcpt_tos"].toArray(),
              (QJsonArray{QStringLiteral("a@example.net"), QStringLiteral("bo@example.com")}));
    EXPECT_EQ(sink.Attachment(1, QStringLiteral("clip.rtf")), rtf);
}

TEST_F(SmtpTransferTest, ClosedPortFails) {
    const int port = testsmtp::ClosedPort();
    ASSERT_NE(port, 0);
    TRecorded rec;
    TSmtpResult result =
        Send(Job(QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("a@example.net"),
                 Attach(QStringLiteral("Text"), QByteArray("{\\rtf1 x}"))),
             &rec);
    EXPECT_EQ(result.outcome, TSmtpOutcome::Failed);
    EXPECT_FALSE(result.detail.isEmpty());
    EXPECT_EQ(rec.disconnects, 0);
    EXPECT_EQ(rec.workEnds, 0);
}

TEST_F(SmtpTransferTest, LoginIsNeverSentToAServerWithoutEncryption) {
    // The server offers AUTH in clear text and would accept these credentials.
    TSmtpSink sink(testsmtp::WithLogin(QStringLiteral("bob"), QStringLiteral("s3cret")));
    ASSERT_TRUE(sink.StartError().isEmpty()) << sink.StartError().toStdString();
    TRecorded rec;
    TSmtpResult result = Send(Job(sink.Server(), QStringLiteral("a@example.net"),
                                  Attach(QStringLiteral("Text"), QByteArray("{\\rtf1 x}")),
                                  QStringLiteral("bob"), QStringLiteral("s3cret")),
                              &rec);
    EXPECT_EQ(result.outcome, TSmtpOutcome::Insecure) << result.detail.toStdString();
    EXPECT_TRUE(sink.AuthLog().isEmpty()) << sink.AuthLog().join(u'\n').toStdString();
    EXPECT_EQ(sink.MessageCount(), 0);
    for (const QString& s : rec.statuses) {
        EXPECT_FALSE(s.contains(QStringLiteral("s3cret")));
    }
    EXPECT_FALSE(result.detail.contains(QStringLiteral("s3cret")));
}

TEST_F(SmtpTransferTest, StartTlsCarriesTheLoginWhenTheCertificateIsTrusted) {
    QString cert;
    QString key;
    ASSERT_TRUE(testsmtp::MakeSelfSignedCertificate(dir_.Path(), &cert, &key));
    TSinkOptions options = testsmtp::WithLogin(QStringLiteral("bob"), QStringLiteral("s3cret"));
    options.certFile = cert;
    options.keyFile = key;
    TSmtpSink sink(options);
    ASSERT_TRUE(sink.StartError().isEmpty()) << sink.StartError().toStdString();
    const QString attachment = Attach(QStringLiteral("Text"), QByteArray("{\\rtf1 secret}"));

    // The self-signed certificate is not trusted by the system: nothing goes out.
    TRecorded untrusted;
    TSmtpResult refused = Send(Job(sink.Server(), QStringLiteral("a@example.net"), attachment,
                                   QStringLiteral("bob"), QStringLiteral("s3cret")),
                               &untrusted);
    EXPECT_EQ(refused.outcome, TSmtpOutcome::Failed);
    EXPECT_TRUE(sink.AuthLog().isEmpty());
    EXPECT_EQ(sink.MessageCount(), 0);

    TSmtpJob job = Job(sink.Server(), QStringLiteral("a@example.net"), attachment,
                       QStringLiteral("bob"), QStringLiteral("s3cret"));
    job.caFile = cert;
    TRecorded rec;
    TSmtpResult result = Send(job, &rec);
    ASSERT_EQ(result.outcome, TSmtpOutcome::Sent) << result.detail.toStdString();
    ASSERT_EQ(sink.MessageCount(), 1);
    EXPECT_TRUE(sink.Meta(1)["tls"].toBool());
    EXPECT_EQ(sink.Meta(1)["login"].toString(), QStringLiteral("bob"));
    const QStringList auth = sink.AuthLog();
    ASSERT_EQ(auth.size(), 1);
    EXPECT_TRUE(auth[0].endsWith(QStringLiteral("tls=True"))) << auth[0].toStdString();

    // A wrong password is refused by the server and reported as a failure.
    TSmtpJob wrong = Job(sink.Server(), QStringLiteral("a@example.net"), attachment,
                         QStringLiteral("bob"), QStringLiteral("wrong"));
    wrong.caFile = cert;
    TRecorded denied;
    EXPECT_EQ(Send(wrong, &denied).outcome, TSmtpOutcome::Failed);
    EXPECT_EQ(sink.MessageCount(), 1);
}

TEST_F(SmtpTransferTest, CancelStopsATransferWaitingForASilentServer) {
    // Accepts the connection and never greets.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TSmtpTransfer transfer(Job(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
                               QStringLiteral("a@example.net"),
                               Attach(QStringLiteral("Text"), QByteArray("{\\rtf1 x}"))));
    int finishes = 0;
    TSmtpResult finished;
    QObject::connect(&transfer, &TSmtpTransfer::Finished, [&](const TSmtpResult& r) {
        ++finishes;
        finished = r;
    });
    transfer.Start();
    // This thread keeps running its events while the worker waits on the network.
    ASSERT_TRUE(WaitUntil([&] { return silent.hasPendingConnections(); }, 10000));
    std::unique_ptr<QTcpSocket> peer(silent.nextPendingConnection());
    EXPECT_TRUE(transfer.Running());
    transfer.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return finishes > 0; }, 5000));
    EXPECT_EQ(finished.outcome, TSmtpOutcome::Cancelled);
    EXPECT_FALSE(transfer.Running());
}

TEST_F(SmtpTransferTest, DestroyingARunningTransferStopsIt) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto transfer = std::make_unique<TSmtpTransfer>(Job(
        QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("a@example.net"),
        Attach(QStringLiteral("Text"), QByteArray("{\\rtf1 x}"))));
    transfer->Start();
    ASSERT_TRUE(WaitUntil([&] { return silent.hasPendingConnections(); }, 10000));
    QElapsedTimer clock;
    clock.start();
    transfer.reset();
    // Well under the connect and response timeouts: the worker saw the cancel.
    EXPECT_LT(clock.elapsed(), 5000);
}

}  // namespace
