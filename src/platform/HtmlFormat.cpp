#include "platform/HtmlFormat.h"

#include <QStringDecoder>
#include <algorithm>

namespace platform {

namespace {

const QByteArray kStartMarker = "<!--StartFragment-->";
const QByteArray kEndMarker = "<!--EndFragment-->";

QString FromUtf16(const QByteArray& bytes, bool littleEndian) {
    QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    return decoder.decode(bytes.left(bytes.size() & ~qsizetype(1)));
}

QString Decode(const QByteArray& bytes) {
    const auto b = [&](qsizetype i) { return static_cast<quint8>(bytes.at(i)); };
    QString text;
    if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
        text = FromUtf16(bytes.mid(2), true);
    } else if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
        text = FromUtf16(bytes.mid(2), false);
    } else if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.size() >= 2 && b(0) != 0 && b(1) == 0) {
        text = FromUtf16(bytes, true);  // ASCII first character, no mark: little-endian
    } else if (bytes.size() >= 2 && b(0) == 0 && b(1) != 0) {
        text = FromUtf16(bytes, false);
    } else {
        text = QString::fromUtf8(bytes);
    }
    const qsizetype zero = text.indexOf(QChar(0));
    return zero >= 0 ? text.left(zero) : text;
}

// Positions of the fragment markers' insides, or false when the HTML lacks them.
bool FindMarkers(const QByteArray& body, qsizetype& fragmentStart, qsizetype& fragmentEnd) {
    const qsizetype start = body.indexOf(kStartMarker);
    if (start < 0) {
        return false;
    }
    const qsizetype end = body.indexOf(kEndMarker, start + kStartMarker.size());
    if (end < 0) {
        return false;
    }
    fragmentStart = start + kStartMarker.size();
    fragmentEnd = end;
    return true;
}

// The HTML part of the block with the fragment marked.
QByteArray MarkedBody(const QString& html) {
    QByteArray body = html.toUtf8();
    qsizetype s = 0;
    qsizetype e = 0;
    if (FindMarkers(body, s, e)) {
        return body;
    }
    const QByteArray lower = body.toLower();
    const qsizetype bodyOpen = lower.indexOf("<body");
    const qsizetype bodyOpenEnd = bodyOpen >= 0 ? lower.indexOf('>', bodyOpen) : -1;
    const qsizetype bodyClose = lower.lastIndexOf("</body");
    if (bodyOpenEnd >= 0 && bodyClose > bodyOpenEnd) {
        body.insert(bodyClose, kEndMarker);
        body.insert(bodyOpenEnd + 1, kStartMarker);
        return body;
    }
    return "<html>\r\n<body>\r\n" + kStartMarker + body + kEndMarker + "\r\n</body>\r\n</html>";
}

// Decimal digits of `text` read as a number; other characters are skipped.
qint64 DigitsValue(const QByteArray& text) {
    qint64 n = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            if (n > (qint64(1) << 40)) {
                break;  // far past any block's end; stop before it can overflow
            }
        }
    }
    return n;
}

QByteArray Offset(qsizetype value) {
    return QByteArray::number(value).rightJustified(10, '0');
}

}  // namespace

QString DecodeHtmlOffer(const QByteArray& bytes) {
    return Decode(bytes);
}

QString DecodeSourceAddress(const QByteArray& bytes) {
    const QString text = Decode(bytes);
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
        ++end;
    }
    return text.left(end).trimmed();
}

QByteArray BuildHtmlFormat(const QString& html, const QString& sourceUrl) {
    QString url = sourceUrl;
    for (qsizetype i = 0; i < url.size(); ++i) {
        if (url[i] == u'\r' || url[i] == u'\n') {
            url.truncate(i);
            break;
        }
    }
    const QByteArray body = MarkedBody(html);
    qsizetype fragmentStart = 0;
    qsizetype fragmentEnd = 0;
    FindMarkers(body, fragmentStart, fragmentEnd);

    const QByteArray sourceLine = "SourceURL:" + url.trimmed().toUtf8() + "\r\n";
    // Every header line has a fixed length, so the header size is known before the numbers.
    const qsizetype headerSize =
        QByteArray("Version:0.9\r\n").size() + QByteArray("StartHTML:0000000000\r\n").size() +
        QByteArray("EndHTML:0000000000\r\n").size() +
        QByteArray("StartFragment:0000000000\r\n").size() +
        QByteArray("EndFragment:0000000000\r\n").size() + sourceLine.size();
    QByteArray block;
    block.reserve(headerSize + body.size());
    block += "Version:0.9\r\n";
    block += "StartHTML:" + Offset(headerSize) + "\r\n";
    block += "EndHTML:" + Offset(headerSize + body.size()) + "\r\n";
    block += "StartFragment:" + Offset(headerSize + fragmentStart) + "\r\n";
    block += "EndFragment:" + Offset(headerSize + fragmentEnd) + "\r\n";
    block += sourceLine;
    block += body;
    return block;
}

THtmlFormatParts ReadHtmlFormat(const QByteArray& block) {
    THtmlFormatParts out;
    // The header's offsets count bytes, so the HTML part is cut from the bytes; cutting the
    // decoded text would lose characters whenever the header holds a non-ASCII address.
    qsizetype start = block.indexOf("StartHTML");
    if (start < 0) {
        start = 0;
    }
    const qsizetype lf = block.indexOf('\n', start);
    const qint64 n = lf < 0 ? 0 : DigitsValue(block.mid(start, lf - start + 1));
    const qint64 from = std::max<qint64>(n, 1) - 1;
    if (from < block.size()) {
        out.html = QString::fromUtf8(block.mid(from));
    }

    const QString text = QString::fromUtf8(block);
    const qsizetype source = text.indexOf(QStringLiteral("SourceURL:"));
    if (source >= 0) {
        const qsizetype cr = text.indexOf(u'\r', source + 10);
        if (cr >= 0) {
            out.sourceUrl = text.mid(source + 10, cr - source - 10 + 1);
        }
    }
    return out;
}

}  // namespace platform
