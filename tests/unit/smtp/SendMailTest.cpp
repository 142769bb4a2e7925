#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "store/Bmp.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"
#include "support/TestSupport.h"
#include "tools/SendMail.h"
#include "tools/SmtpDialog.h"

namespace {

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ---- Address history --------------------------------------------------------------------

TEST(EmailHistory, MissingFileReadsEmptyAndIsCreatedOnFirstAdd) {
    testsupport::TempDir dir;
    EXPECT_TRUE(ReadEmailHistory(dir.Path()).isEmpty());
    EXPECT_TRUE(AddToEmailHistory(dir.Path(), QStringLiteral("ann@example.org")));
    EXPECT_EQ(ReadFile(dir.File(kEmailHistoryFile)), QByteArray("ann@example.org\r\n"));
    EXPECT_EQ(testsupport::UnixMode(dir.File(kEmailHistoryFile)), 0600);
    EXPECT_EQ(ReadEmailHistory(dir.Path()), QStringList{QStringLiteral("ann@example.org")});
}

TEST(EmailHistory, RecipientAlreadyPresentAnywhereIsNotAddedAgain) {
    testsupport::TempDir dir;
    WriteFile(dir.File(kEmailHistoryFile), "ann@example.org\r\nbigbob@example.org\r\n");
    const QByteArray before = ReadFile(dir.File(kEmailHistoryFile));
    // Whole line, and a text found only inside a longer line.
    for (const char* r : {"ann@example.org", "bob@example.org"}) {
        EXPECT_FALSE(AddToEmailHistory(dir.Path(), QString::fromUtf8(r))) << r;
    }
    EXPECT_EQ(ReadFile(dir.File(kEmailHistoryFile)), before);
    EXPECT_TRUE(AddToEmailHistory(dir.Path(), QStringLiteral("cy@example.org")));
    EXPECT_EQ(ReadEmailHistory(dir.Path()),
              (QStringList{QStringLiteral("ann@example.org"), QStringLiteral("bigbob@example.org"),
                           QStringLiteral("cy@example.org")}));
}

TEST(EmailHistory, AnyLineBreakReadsAndAMissingFinalBreakIsSupplied) {
    testsupport::TempDir dir;
    WriteFile(dir.File(kEmailHistoryFile), "a@x.org\nb@x.org\rc@x.org\r\n\r\nd@x.org");
    EXPECT_EQ(ReadEmailHistory(dir.Path()),
              (QStringList{QStringLiteral("a@x.org"), QStringLiteral("b@x.org"),
                           QStringLiteral("c@x.org"), QStringLiteral("d@x.org")}));
    EXPECT_TRUE(AddToEmailHistory(dir.Path(), QStringLiteral("e@x.org")));
    EXPECT_EQ(ReadEmailHistory(dir.Path()).last(), QStringLiteral("e@x.org"));
    EXPECT_EQ(ReadEmailHistory(dir.Path()).size(), 5);
}

TEST(EmailHistory, UnwritableFolderReportsTheError) {
    QString error;
    EXPECT_FALSE(AddToEmailHistory(QStringLiteral("/nonexistent/folder"), QStringLiteral("a@x.org"),
                                   &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- Addresses --------------------------------------------------------------------------

TEST(MailAddressList, ParsesBareAndNamedEntries) {
    struct Case {
        const char* text;
        QList<TMailAddress> expected;
    };
    const Case cases[] = {
        {"ann@example.org", {{"", "ann@example.org"}}},
        {"  ann@example.org  ", {{"", "ann@example.org"}}},
        {"Ann Lee <ann@example.org>", {{"Ann Lee", "ann@example.org"}}},
        {"\"Lee, Ann\" <ann@example.org>, bob@example.org",
         {{"Lee, Ann", "ann@example.org"}, {"", "bob@example.org"}}},
        {"a@x.org; b@y.org,", {{"", "a@x.org"}, {"", "b@y.org"}}},
        {"<a@x.org>", {{"", "a@x.org"}}},
    };
    for (const Case& c : cases) {
        std::optional<QList<TMailAddress>> got = ParseAddressList(QString::fromUtf8(c.text));
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, c.expected) << c.text;
    }
}

TEST(MailAddressList, RejectsWhatIsNoAddressAndLineBreaks) {
    for (const char* text :
         {"", " , ", "ann", "ann@", "@example.org", "a@b@c.org", "ann lee@example.org",
          "Ann <ann@example.org", "a@.org", "a@x..org", "a@x.org\r\nBcc: spy@evil.org",
          "a@x.org\nb@y.org", "Ann <a@x.org> trailing"}) {
        EXPECT_FALSE(ParseAddressList(QString::fromUtf8(text)).has_value()) << text;
    }
}

TEST(MailAddressList, HeaderQuotesOrEncodesDisplayNames) {
    EXPECT_EQ(FormatAddressHeader({{"", "a@x.org"}, {"Ann Lee", "ann@x.org"}}),
              QByteArray("a@x.org, Ann Lee <ann@x.org>"));
    EXPECT_EQ(FormatAddressHeader({{"Lee, \"Ann\"", "ann@x.org"}}),
              QByteArray("\"Lee, \\\"Ann\\\"\" <ann@x.org>"));
    const QByteArray encoded = FormatAddressHeader({{QStringLiteral("Zoë Ünal"), "z@x.org"}});
    EXPECT_EQ(encoded,
              "=?UTF-8?B?" + QStringLiteral("Zoë Ünal").toUtf8().toBase64() + "?= <z@x.org>");
    // Long names become several encoded words, each short enough for a header line.
    const QByteArray longName = FormatAddressHeader({{QString(40, QChar(0x00E9)), "z@x.org"}});
    for (const QByteArray& word : longName.split(' ')) {
        EXPECT_LE(word.size(), 75) << word.constData();
    }
    EXPECT_GE(longName.count("=?UTF-8?B?"), 2);
}

// ---- Server -----------------------------------------------------------------------------

TEST(SmtpServerText, HostWithOptionalPort) {
    struct Case {
        const char* text;
        std::optional<TSmtpServer> expected;
    };
    const Case cases[] = {
        {"mail.example.org", TSmtpServer{"mail.example.org", 25, false}},
        {" mail.example.org:587 ", TSmtpServer{"mail.example.org", 587, false}},
        {"mail.example.org:465", TSmtpServer{"mail.example.org", 465, true}},
        {"[::1]:2525", TSmtpServer{"::1", 2525, false}},
        {"[::1]", TSmtpServer{"::1", 25, false}},
        {"fe80::1", TSmtpServer{"fe80::1", 25, false}},
        {"", std::nullopt},
        {"mail.example.org:", std::nullopt},
        {"mail.example.org:0", std::nullopt},
        {"mail.example.org:70000", std::nullopt},
        {"mail.example.org:x", std::nullopt},
        {":25", std::nullopt},
        {"smtp://mail.example.org", std::nullopt},
        {"user@mail.example.org", std::nullopt},
        {"mail example.org", std::nullopt},
        {"[::1]x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseSmtpServer(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// ---- Attachment -------------------------------------------------------------------------

TEST(MailAttachment, FileNamedByClipType) {
    const std::pair<const char*, const char*> cases[] = {
        {"Text", "clip.rtf"},     {"RTF", "clip.rtf"},      {"Drop Files", "clip.rtf"},
        {" Bitmap ", "clip.bmp"}, {"Metafile", "clip.emf"}, {"", "clip.rtf"},
    };
    for (const auto& [type, name] : cases) {
        EXPECT_EQ(AttachmentFileName(QString::fromUtf8(type)), QString::fromUtf8(name)) << type;
    }
    EXPECT_EQ(AttachmentMimeType(QStringLiteral("clip.rtf")), QStringLiteral("application/rtf"));
    EXPECT_EQ(AttachmentMimeType(QStringLiteral("clip.bmp")), QStringLiteral("image/bmp"));
    EXPECT_EQ(AttachmentMimeType(QStringLiteral("clip.emf")), QStringLiteral("image/emf"));
}

TEST(MailAttachment, WrittenPrivatelyAndOverwrittenBySendsOfTheSameKind) {
    testsupport::TempDir dir;
    std::optional<QString> first =
        WriteAttachmentFile(dir.Path(), {QStringLiteral("RTF"), QByteArray("{\\rtf1 long one}")});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, dir.File(QStringLiteral("clip.rtf")));
    std::optional<QString> second =
        WriteAttachmentFile(dir.Path(), {QStringLiteral("Text"), QByteArray("{\\rtf1 b}")});
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(ReadFile(*second), QByteArray("{\\rtf1 b}"));
    EXPECT_EQ(testsupport::UnixMode(*second), 0600);

    QString error;
    EXPECT_FALSE(WriteAttachmentFile(QStringLiteral("/nonexistent/folder"),
                                     {QStringLiteral("Text"), QByteArray("x")}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- Message ----------------------------------------------------------------------------

TSettings MailSettings() {
    TSettings s;
    s.email = QStringLiteral("Me Myself <me@example.org>");
    s.smtpserver = QStringLiteral("mail.example.org:587");
    return s;
}

TEST(SmtpJob, BuiltFromSettingsAndRecipient) {
    TSettings s = MailSettings();
    auto built =
        BuildSmtpJob(s, QStringLiteral(" you@example.net "), QStringLiteral("/d/clip.rtf"));
    ASSERT_TRUE(std::holds_alternative<TSmtpJob>(built));
    const TSmtpJob& job = std::get<TSmtpJob>(built);
    EXPECT_EQ(job.server, (TSmtpServer{"mail.example.org", 587, false}));
    // An empty user name: no login, and the password is not carried along.
    EXPECT_TRUE(job.user.isEmpty());
    EXPECT_TRUE(job.password.isEmpty());
    EXPECT_EQ(job.message.from, (TMailAddress{"Me Myself", "me@example.org"}));
    EXPECT_EQ(job.message.replyTo, QList<TMailAddress>{job.message.from});
    EXPECT_EQ(job.message.to, (QList<TMailAddress>{{"", "you@example.net"}}));
    EXPECT_EQ(job.message.subject, QStringLiteral("Hoardwell Clip"));
    EXPECT_EQ(job.message.attachmentName, QStringLiteral("clip.rtf"));
    EXPECT_EQ(job.message.attachmentType, QStringLiteral("application/rtf"));

    s.smtpuser = QStringLiteral("me");
    s.smtppass = QStringLiteral("pw");
    built = BuildSmtpJob(s, QStringLiteral("you@example.net"), QStringLiteral("/d/clip.bmp"));
    ASSERT_TRUE(std::holds_alternative<TSmtpJob>(built));
    EXPECT_EQ(std::get<TSmtpJob>(built).user, QStringLiteral("me"));
    EXPECT_EQ(std::get<TSmtpJob>(built).password, QStringLiteral("pw"));
    EXPECT_EQ(std::get<TSmtpJob>(built).message.attachmentType, QStringLiteral("image/bmp"));
}

TEST(SmtpJob, ProblemsTheUserMustFix) {
    struct Case {
        const char* recipient;
        const char* email;
        const char* server;
        QString problem;
    };
    const Case cases[] = {
        {"  ", "me@example.org", "mail.example.org", kNoRecipient},
        {"not an address", "me@example.org", "mail.example.org", kBadRecipient},
        {"you@example.net", "me", "mail.example.org", kBadSender},
        {"you@example.net", "a@x.org, b@x.org", "mail.example.org", kBadSender},
        {"you@example.net", "me@example.org", "mail.example.org:99999", kBadServer},
    };
    for (const Case& c : cases) {
        TSettings s;
        s.email = QString::fromUtf8(c.email);
        s.smtpserver = QString::fromUtf8(c.server);
        auto built = BuildSmtpJob(s, QString::fromUtf8(c.recipient), QStringLiteral("/d/clip.rtf"));
        ASSERT_TRUE(std::holds_alternative<QString>(built)) << c.recipient << " " << c.email;
        EXPECT_EQ(std::get<QString>(built), c.problem);
    }
}

TEST(MailText, BodyAndHeaders) {
    const QStringList body = MailBodyLines();
    ASSERT_GE(body.size(), 5);
    EXPECT_EQ(body[0], QStringLiteral("Hoardwell Image Clip Attached ... "));
    EXPECT_TRUE(body[1].isEmpty());
    EXPECT_TRUE(body[2].isEmpty());
    EXPECT_TRUE(body[3].contains(kHoardwellHomePage));
    EXPECT_TRUE(body.last().isEmpty());
    EXPECT_EQ(MailBodyText({QStringLiteral("a"), QString()}), QByteArray("a\r\n\r\n"));

    auto built = BuildSmtpJob(MailSettings(), QStringLiteral("Zoë <z@example.net>"),
                              QStringLiteral("/d/clip.rtf"));
    ASSERT_TRUE(std::holds_alternative<TSmtpJob>(built));
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const QList<QByteArray> headers =
        MailHeaderLines(std::get<TSmtpJob>(built).message, when, QStringLiteral("tok"));
    const QList<QByteArray> expected{
        "Date: 04 Mar 2026 05:06:07 +0000",
        "From: Me Myself <me@example.org>",
        "Reply-To: Me Myself <me@example.org>",
        "To: =?UTF-8?B?" + QStringLiteral("Zoë").toUtf8().toBase64() + "?= <z@example.net>",
        "Subject: Hoardwell Clip",
        "Message-ID: <tok@example.org>",
    };
    EXPECT_EQ(headers, expected);
}

// ---- The clip read from the store -------------------------------------------------------

TEST(ClipForMail, ReadsTypeAndPayloadOfStoredClips) {
    testsupport::TempDir dir;
    TClipStore store;
    store.Open(dir.File(QStringLiteral("hoardwell.db3")));
    TEditCache edit;
    TImageCache image;
    TClips clips(store, edit, image);

    edit.SetPlainText(QStringLiteral("hello mail"));
    const qint64 textId = clips
                              .AddClip(QStringLiteral("hello"), QStringLiteral("10"), false,
                                       QString(), 1, QString(), cliptype::kText, QString())
                              .ClipId;
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image.SetBitmap(picture);
    const qint64 bmpId = clips
                             .AddClip(QStringLiteral("pic"), QStringLiteral("10"), false, QString(),
                                      1, QString(), cliptype::kBitmap, QString())
                             .ClipId;

    std::optional<TClipForMail> text = ReadClipForMail(store, textId);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->type, cliptype::kText);
    EXPECT_EQ(text->payload, clips.ReadPayload(textId));
    EXPECT_TRUE(text->payload.startsWith("{\\rtf1"));

    std::optional<TClipForMail> bmp = ReadClipForMail(store, bmpId);
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->type, cliptype::kBitmap);
    EXPECT_EQ(bmp->payload, bmp::Write(picture));

    EXPECT_FALSE(ReadClipForMail(store, bmpId + 100).has_value());
}

}  // namespace
