#pragma once
// The Windows "HTML Format" clipboard block, built from what X11 browsers offer.

#include <QByteArray>
#include <QString>

namespace platform {

// Text of a "text/html" offer: UTF-8, or UTF-16 (with or without a byte-order mark) as some
// browsers send it. A terminating zero is dropped.
QString DecodeHtmlOffer(const QByteArray& bytes);

// The page address a browser offers beside copied HTML ("text/x-moz-url-priv" in UTF-16LE,
// "chromium/x-source-url" in UTF-8; either encoding accepted): its first line, trimmed.
QString DecodeSourceAddress(const QByteArray& bytes);

// A UTF-8 "HTML Format" block: the Version, StartHTML, EndHTML, StartFragment and
// EndFragment header (ten-digit byte offsets from the start of the block), a SourceURL line,
// then the HTML with <!--StartFragment--> and <!--EndFragment--> around the fragment. The
// SourceURL line is always written, empty when the address is unknown, so that text inside
// the page can never be read as the header's address. Line breaks in `sourceUrl` end it.
QByteArray BuildHtmlFormat(const QString& html, const QString& sourceUrl);

// What the capture takes from a block, untrimmed: everything from the StartHTML offset on
// (read one byte early; without a StartHTML line, the first line's digits are the offset) and
// the text between "SourceURL:" and the next carriage return, that return included.
struct THtmlFormatParts {
    QString html;
    QString sourceUrl;
};
THtmlFormatParts ReadHtmlFormat(const QByteArray& block);

}  // namespace platform
