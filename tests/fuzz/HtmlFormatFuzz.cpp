// Fuzzes what becomes of a browser's HTML copy: the decoders of the "text/html" offer and of the
// page address, the "HTML Format" block built from them and the capture's reading of it back.
// The input's first line is the address offer, the rest the HTML offer. Besides crashes it
// checks that the header's offsets slice the block where its markers are, that the fragment
// is the copied HTML, and that reading the block gives back the address and the HTML.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/HtmlFormat.h"

namespace {

const QByteArray kStartMarker = "<!--StartFragment-->";
const QByteArray kEndMarker = "<!--EndFragment-->";

[[noreturn]] void Fail(const char* what, const QByteArray& block = {}) {
    if (!block.isEmpty()) {
        std::fprintf(stderr, "block:\n%s\n", block.left(2000).constData());
    }
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Require(bool holds, const char* what, const QByteArray& block = {}) {
    if (!holds) {
        Fail(what, block);
    }
}

// One "Name:0000000123\r\n" line at `at`; its number, or -1.
qint64 HeaderNumber(const QByteArray& block, qsizetype& at, const QByteArray& name) {
    const QByteArray prefix = name + ':';
    if (block.mid(at, prefix.size()) != prefix) {
        return -1;
    }
    const QByteArray digits = block.mid(at + prefix.size(), 10);
    if (digits.size() != 10 || block.mid(at + prefix.size() + 10, 2) != "\r\n") {
        return -1;
    }
    qint64 n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    at += prefix.size() + 12;
    return n;
}

// Text decoded the way the block stores it: what survives a trip through UTF-8 in the middle of
// a text (a byte-order mark at its very start would be dropped).
QString Stored(const QString& text) {
    return QString::fromUtf8("x" + text.toUtf8()).mid(1);
}

bool HasMarkersInOrder(const QByteArray& bytes) {
    const qsizetype start = bytes.indexOf(kStartMarker);
    return start >= 0 && bytes.indexOf(kEndMarker, start + kStartMarker.size()) >= 0;
}

void CheckDecoders(const QByteArray& bytes) {
    const QString html = platform::DecodeHtmlOffer(bytes);
    Require(!html.contains(QChar(0)), "the decoded HTML holds a zero");
    const QString address = platform::DecodeSourceAddress(bytes);
    Require(!address.contains(u'\r') && !address.contains(u'\n'), "the address has a line break");
    Require(address == address.trimmed(), "the address is not trimmed");
    // Both read the same text, the address being its first line.
    qsizetype end = 0;
    while (end < html.size() && html[end] != u'\r' && html[end] != u'\n') {
        ++end;
    }
    Require(address == html.left(end).trimmed(), "the address is not the text's first line");
}

void CheckBlock(const QString& html, const QString& url, const QString& expectedUrl) {
    const QByteArray block = platform::BuildHtmlFormat(html, url);
    qsizetype at = 0;
    Require(block.startsWith("Version:0.9\r\n"), "no version line", block);
    at = 13;
    const qint64 startHtml = HeaderNumber(block, at, "StartHTML");
    const qint64 endHtml = HeaderNumber(block, at, "EndHTML");
    const qint64 startFragment = HeaderNumber(block, at, "StartFragment");
    const qint64 endFragment = HeaderNumber(block, at, "EndFragment");
    Require(startHtml >= 0 && endHtml >= 0 && startFragment >= 0 && endFragment >= 0,
            "a header line is malformed", block);
    const QByteArray sourceLine = "SourceURL:" + expectedUrl.toUtf8() + "\r\n";
    Require(block.mid(at, sourceLine.size()) == sourceLine, "the SourceURL line is wrong", block);
    at += sourceLine.size();
    Require(startHtml == at, "StartHTML is not the end of the header", block);
    Require(endHtml == block.size(), "EndHTML is not the end of the block", block);
    Require(startHtml <= startFragment && startFragment <= endFragment && endFragment <= endHtml,
            "the offsets are out of order", block);
    Require(startFragment - startHtml >= kStartMarker.size() &&
                block.mid(startFragment - kStartMarker.size(), kStartMarker.size()) == kStartMarker,
            "StartFragment does not follow the start marker", block);
    Require(block.mid(endFragment, kEndMarker.size()) == kEndMarker,
            "EndFragment is not at the end marker", block);

    const QByteArray utf8 = html.toUtf8();
    const QByteArray body = block.mid(startHtml);
    const QByteArray fragment = block.mid(startFragment, endFragment - startFragment);
    if (HasMarkersInOrder(utf8)) {
        Require(body == utf8, "HTML with markers is not kept as it is", block);
    } else if (!utf8.contains(kStartMarker) && !utf8.contains(kEndMarker)) {
        // The markers are the only thing added: inside the page's body, or around the whole
        // HTML in a page of their own.
        QByteArray stripped = body;
        stripped.replace(kStartMarker, "").replace(kEndMarker, "");
        const QByteArray wrapped = "<html>\r\n<body>\r\n" + utf8 + "\r\n</body>\r\n</html>";
        if (stripped == wrapped) {
            Require(fragment == utf8, "the fragment is not the copied HTML", block);
        } else {
            Require(stripped == utf8, "the HTML changed beyond its markers", block);
        }
    }

    // The capture's reading of the block.
    const platform::THtmlFormatParts parts = platform::ReadHtmlFormat(block);
    Require(parts.sourceUrl == expectedUrl + u'\r', "the address read back differs", block);
    Require(parts.html == QString::fromUtf8("\n" + body), "the HTML read back differs", block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckDecoders(bytes);
    // A block of any bytes must be read without harm.
    const platform::THtmlFormatParts any = platform::ReadHtmlFormat(bytes);
    Require(any.sourceUrl.isEmpty() || any.sourceUrl.endsWith(u'\r'),
            "an address read from a block does not end at a carriage return");

    const qsizetype lf = bytes.indexOf('\n');
    const QByteArray addressOffer = lf < 0 ? QByteArray() : bytes.left(lf);
    const QByteArray htmlOffer = lf < 0 ? bytes : bytes.mid(lf + 1);
    // As the clipboard reader builds it, from decoded offers.
    const QString address = platform::DecodeSourceAddress(addressOffer);
    CheckBlock(platform::DecodeHtmlOffer(htmlOffer), address, Stored(address));
    // Any text as the address: only its first line counts, trimmed.
    const QString rawUrl = QString::fromUtf8(addressOffer);
    qsizetype end = 0;
    while (end < rawUrl.size() && rawUrl[end] != u'\r' && rawUrl[end] != u'\n') {
        ++end;
    }
    CheckBlock(QString::fromUtf8(htmlOffer), rawUrl, Stored(rawUrl.left(end).trimmed()));
    return 0;
}
