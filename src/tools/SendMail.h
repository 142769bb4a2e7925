#pragma once
// Sending a clip by e-mail, the parts without a window or a network: the address history, the
// attachment file, the addresses and the message that goes out.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

struct TSettings;

inline const QString kEmailHistoryFile = QStringLiteral("_emails");
inline const QString kMailSubject = QStringLiteral("Hoardwell Clip");
inline const QString kHoardwellHomePage = QStringLiteral("https://hoardwell.example.org/");

// Problems with what the user entered or configured, shown in the dialog's status bar.
inline const QString kNoRecipient = QStringLiteral("Enter the recipient's email address.");
inline const QString kBadRecipient = QStringLiteral("This is not a valid email address.");
inline const QString kBadSender =
    QStringLiteral("Your email address in Tools/Options/Internet is not valid.");
inline const QString kBadServer =
    QStringLiteral("The SMTP server in Tools/Options/Internet is not valid.");

// ---- Address history --------------------------------------------------------------------

// The recipients of the history file in `dataDir`, one a line (any line break); empty lines are
// skipped. Empty when the file does not exist.
QStringList ReadEmailHistory(const QString& dataDir);

// Appends `recipient` as a new line unless the file's text already contains it anywhere (also
// inside a longer line). Creates the file when missing. True when the file was changed; false
// when nothing was added or the file could not be written (`error` then says why).
bool AddToEmailHistory(const QString& dataDir, const QString& recipient, QString* error = nullptr);

// ---- Addresses --------------------------------------------------------------------------

struct TMailAddress {
    QString display;  // may be empty
    QString address;  // local@domain

    bool operator==(const TMailAddress&) const = default;
};

// Parses an address list: entries separated by commas or semicolons, each either a bare
// address or "Display Name <address>" (the name may be quoted). Nothing when the text holds no
// entry, when an entry is not an address, or when it holds control characters (a line break
// would let the text write its own mail headers).
std::optional<QList<TMailAddress>> ParseAddressList(const QString& text);

// "local@domain" with no spaces, brackets, quotes, separators or control characters.
bool IsPlainAddress(const QString& address);

// The list as a header value: "a@x.org, Name <b@y.org>". Names outside plain ASCII words are
// quoted or written as RFC 2047 encoded words.
QByteArray FormatAddressHeader(const QList<TMailAddress>& list);

// ---- Server -----------------------------------------------------------------------------

struct TSmtpServer {
    QString host;
    int port = 25;
    // Port 465 speaks TLS from the first byte; every other port starts in clear text and is
    // upgraded with STARTTLS.
    bool implicitTls = false;

    bool operator==(const TSmtpServer&) const = default;
};

// "host", "host:port" or "[v6-address]:port". Nothing for an empty or malformed text.
std::optional<TSmtpServer> ParseSmtpServer(const QString& text);

// ---- Attachment -------------------------------------------------------------------------

// What is sent of a clip: its stored type and its payload bytes.
struct TClipForMail {
    QString type;
    QByteArray payload;
};

// "clip.bmp" for a bitmap, "clip.emf" for a metafile (kept in its own format, so it is named as
// one), "clip.rtf" for every other type.
QString AttachmentFileName(const QString& clipType);
QString AttachmentMimeType(const QString& fileName);

// Writes the payload to the attachment file of its kind in `dataDir`, replacing the former one,
// readable by the owner only. The file's path, or nothing (`error` says why).
std::optional<QString> WriteAttachmentFile(const QString& dataDir, const TClipForMail& clip,
                                           QString* error = nullptr);

// ---- Message ----------------------------------------------------------------------------

struct TMailMessage {
    TMailAddress from;
    QList<TMailAddress> replyTo;
    QList<TMailAddress> to;
    QString subject;
    QStringList bodyLines;
    QString attachmentPath;  // the file sent
    QString attachmentName;  // its name in the message
    QString attachmentType;  // its MIME type
};

// The body text, the same for every kind of clip.
QStringList MailBodyLines();

// The body as sent: lines joined with CR LF, ending with one.
QByteArray MailBodyText(const QStringList& lines);

// The message's own header lines (no line breaks in them): Date, From, Reply-To, To, Subject,
// Message-ID. `now` dates the message; `token` makes the Message-ID unique.
QList<QByteArray> MailHeaderLines(const TMailMessage& message, const QDateTime& now,
                                  const QString& token);

// Everything one send needs.
struct TSmtpJob {
    TSmtpServer server;
    QString user;      // empty: no login
    QString password;  // only with a user
    TMailMessage message;
    // Extra trust anchors (a PEM file) for the server's certificate; empty: the system's.
    QString caFile;
};

// Builds the job from the settings, the recipient text and the attachment file. The text of a
// problem the user must fix instead, when something is missing or malformed.
std::variant<TSmtpJob, QString> BuildSmtpJob(const TSettings& settings, const QString& recipient,
                                             const QString& attachmentPath);
