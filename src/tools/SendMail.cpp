#include "SendMail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "store/Clips.h"
#include "store/Settings.h"

namespace {

QString HistoryPath(const QString& dataDir) {
    return QDir(dataDir).filePath(kEmailHistoryFile);
}

bool IsControl(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

bool HasControl(const QString& text) {
    for (QChar c : text) {
        if (IsControl(c)) {
            return true;
        }
    }
    return false;
}

// Characters RFC 5322 allows in an unquoted word (atext), plus the spaces between words.
bool IsPhraseChar(QChar c) {
    if (c.unicode() >= 0x80) {
        return false;
    }
    if (c.isLetterOrNumber() || c == u' ') {
        return true;
    }
    return QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

// Strips the quotes of a quoted display name and undoes its backslash escapes.
QString Unquote(const QString& text) {
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"')) {
        return text;
    }
    QString out;
    const QString inner = text.mid(1, text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\' && i + 1 < inner.size()) {
            ++i;
        }
        out += inner[i];
    }
    return out;
}

// Splits at commas and semicolons that are outside quotes and angle brackets.
QStringList SplitAddressList(const QString& text) {
    QStringList parts;
    QString current;
    bool quoted = false;
    bool angled = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            current += c;
            if (c == u'\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (c == u'"') {
                quoted = false;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'<') {
            angled = true;
        } else if (c == u'>') {
            angled = false;
        } else if ((c == u',' || c == u';') && !angled) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

std::optional<TMailAddress> ParseEntry(const QString& entry) {
    const qsizetype open = entry.lastIndexOf(u'<');
    if (open < 0) {
        if (!IsPlainAddress(entry)) {
            return std::nullopt;
        }
        return TMailAddress{QString(), entry};
    }
    if (!entry.endsWith(u'>')) {
        return std::nullopt;
    }
    const QString address = entry.mid(open + 1, entry.size() - open - 2).trimmed();
    const QString display = Unquote(entry.left(open).trimmed());
    if (!IsPlainAddress(address)) {
        return std::nullopt;
    }
    return TMailAddress{display, address};
}

// An encoded word stays under 76 characters: at most 45 bytes of UTF-8 go into each.
QByteArray EncodedWords(const QString& text) {
    QList<QByteArray> words;
    QByteArray chunk;
    for (char32_t cp : text.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&cp, 1).toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty()) {
        words << chunk;
    }
    QList<QByteArray> encoded;
    for (const QByteArray& w : words) {
        encoded << "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return encoded.join(' ');
}

QByteArray DisplayName(const QString& display) {
    bool ascii = true;
    bool plain = true;
    for (QChar c : display) {
        if (c.unicode() >= 0x80) {
            ascii = false;
        }
        if (!IsPhraseChar(c)) {
            plain = false;
        }
    }
    if (!ascii) {
        return EncodedWords(display);
    }
    if (plain) {
        return display.toLatin1();
    }
    QByteArray quoted = "\"";
    for (QChar c : display) {
        if (c == u'"' || c == u'\\') {
            quoted += '\\';
        }
        quoted += char(c.unicode());
    }
    return quoted + "\"";
}

}  // namespace

// ---- Address history --------------------------------------------------------------------

QStringList ReadEmailHistory(const QString& dataDir) {
    QFile file(HistoryPath(dataDir));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(file.readAll()).split(kLineBreak);
    lines.removeAll(QString());
    return lines;
}

bool AddToEmailHistory(const QString& dataDir, const QString& recipient, QString* error) {
    QFile file(HistoryPath(dataDir));
    QByteArray existing;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) {
                *error = file.errorString();
            }
            return false;
        }
        existing = file.readAll();
        file.close();
    }
    if (QString::fromUtf8(existing).contains(recipient)) {
        return false;
    }
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    if (created) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QByteArray line;
    if (!existing.isEmpty() && !existing.endsWith('\n') && !existing.endsWith('\r')) {
        line += "\r\n";
    }
    line += recipient.toUtf8() + "\r\n";
    if (file.write(line) != line.size() || !file.flush()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

// ---- Addresses --------------------------------------------------------------------------

bool IsPlainAddress(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    if (at <= 0 || at != address.lastIndexOf(u'@') || at == address.size() - 1) {
        return false;
    }
    for (QChar c : address) {
        if (c.isSpace() || IsControl(c) || QStringView(u"<>()[],;:\"\\").contains(c)) {
            return false;
        }
    }
    const QString domain = address.mid(at + 1);
    return !domain.startsWith(u'.') && !domain.endsWith(u'.') && !domain.contains(u"..");
}

std::optional<QList<TMailAddress>> ParseAddressList(const QString& text) {
    if (HasControl(text)) {
        return std::nullopt;
    }
    QList<TMailAddress> list;
    for (const QString& part : SplitAddressList(text)) {
        const QString entry = part.trimmed();
        if (entry.isEmpty()) {
            continue;
        }
        std::optional<TMailAddress> address = ParseEntry(entry);
        if (!address) {
            return std::nullopt;
        }
        list << *address;
    }
    if (list.isEmpty()) {
        return std::nullopt;
    }
    return list;
}

QByteArray FormatAddressHeader(const QList<TMailAddress>& list) {
    QList<QByteArray> entries;
    for (const TMailAddress& a : list) {
        if (a.display.isEmpty()) {
            entries << a.address.toUtf8();
        } else {
            entries << DisplayName(a.display) + " <" + a.address.toUtf8() + ">";
        }
    }
    return entries.join(", ");
}

// ---- Server -----------------------------------------------------------------------------

std::optional<TSmtpServer> ParseSmtpServer(const QString& text) {
    const QString server = text.trimmed();
    if (server.isEmpty() || HasControl(server)) {
        return std::nullopt;
    }
    for (QChar c : server) {
        if (c.isSpace() || QStringView(u"/@\\?#").contains(c)) {
            return std::nullopt;
        }
    }
    TSmtpServer result;
    QString portText;
    if (server.startsWith(u'[')) {
        const qsizetype close = server.indexOf(u']');
        if (close < 0) {
            return std::nullopt;
        }
        result.host = server.mid(1, close - 1);
        const QString rest = server.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) {
                return std::nullopt;
            }
            portText = rest.mid(1);
            if (portText.isEmpty()) {
                return std::nullopt;
            }
        }
    } else if (server.count(u':') == 1) {
        const qsizetype colon = server.indexOf(u':');
        result.host = server.left(colon);
        portText = server.mid(colon + 1);
        if (portText.isEmpty()) {
            return std::nullopt;
        }
    } else {
        // No colon, or several: an IPv6 address without a port.
        result.host = server;
    }
    if (result.host.isEmpty()) {
        return std::nullopt;
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535 || portText.startsWith(u'+')) {
            return std::nullopt;
        }
        result.port = port;
    }
    result.implicitTls = result.port == 465;
    return result;
}

// ---- Attachment -------------------------------------------------------------------------

QString AttachmentFileName(const QString& clipType) {
    if (cliptype::Is(clipType, cliptype::kBitmap)) {
        return QStringLiteral("clip.bmp");
    }
    if (cliptype::Is(clipType, cliptype::kMetafile)) {
        return QStringLiteral("clip.emf");
    }
    return QStringLiteral("clip.rtf");
}

QString AttachmentMimeType(const QString& fileName) {
    if (fileName.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
        return QStringLiteral("image/bmp");
    }
    if (fileName.endsWith(QLatin1String(".emf"), Qt::CaseInsensitive)) {
        return QStringLiteral("image/emf");
    }
    if (fileName.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive)) {
        return QStringLiteral("application/rtf");
    }
    return QStringLiteral("application/octet-stream");
}

std::optional<QString> WriteAttachmentFile(const QString& dataDir, const TClipForMail& clip,
                                           QString* error) {
    const QString path = QDir(dataDir).filePath(AttachmentFileName(clip.type));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(clip.payload) != clip.payload.size() ||
        !file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return std::nullopt;
    }
    // A clip may hold anything the user copied.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// ---- Message ----------------------------------------------------------------------------

QStringList MailBodyLines() {
    return {
        QStringLiteral("Hoardwell Image Clip Attached ... "),
        QString(),
        QString(),
        QStringLiteral("This clipping was sent directly from Hoardwell, the clipboard manager "
                       "that keeps everything you copy, sorted and searchable. Hoardwell is "
                       "available at ") +
            kHoardwellHomePage,
        QString(),
    };
}

QByteArray MailBodyText(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) {
        text += line.toUtf8() + "\r\n";
    }
    return text;
}

QList<QByteArray> MailHeaderLines(const TMailMessage& message, const QDateTime& now,
                                  const QString& token) {
    const QString domain = message.from.address.mid(message.from.address.indexOf(u'@') + 1);
    QByteArray subject = message.subject.toUtf8();
    for (QChar c : message.subject) {
        if (c.unicode() >= 0x80) {
            subject = EncodedWords(message.subject);
            break;
        }
    }
    return {
        "Date: " + now.toString(Qt::RFC2822Date).toLatin1(),
        "From: " + FormatAddressHeader({message.from}),
        "Reply-To: " + FormatAddressHeader(message.replyTo),
        "To: " + FormatAddressHeader(message.to),
        "Subject: " + subject,
        "Message-ID: <" + token.toUtf8() + "@" + domain.toUtf8() + ">",
    };
}

std::variant<TSmtpJob, QString> BuildSmtpJob(const TSettings& settings, const QString& recipient,
                                             const QString& attachmentPath) {
    const QString to = recipient.trimmed();
    if (to.isEmpty()) {
        return kNoRecipient;
    }
    std::optional<QList<TMailAddress>> recipients = ParseAddressList(to);
    if (!recipients) {
        return kBadRecipient;
    }
    std::optional<QList<TMailAddress>> sender = ParseAddressList(settings.email);
    if (!sender || sender->size() != 1) {
        return kBadSender;
    }
    std::optional<TSmtpServer> server = ParseSmtpServer(settings.smtpserver);
    if (!server) {
        return kBadServer;
    }
    TSmtpJob job;
    job.server = *server;
    if (!settings.smtpuser.trimmed().isEmpty()) {
        job.user = settings.smtpuser;
        job.password = settings.smtppass;
    }
    TMailMessage& m = job.message;
    m.from = sender->front();
    m.replyTo = *sender;
    m.to = *recipients;
    m.subject = kMailSubject;
    m.bodyLines = MailBodyLines();
    m.attachmentPath = attachmentPath;
    m.attachmentName = QFileInfo(attachmentPath).fileName();
    m.attachmentType = AttachmentMimeType(m.attachmentName);
    return job;
}
