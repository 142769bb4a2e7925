#pragma once
// Plain text from payload bytes at scanning speed: one pass over the bytes, no document and no
// character properties beyond those that decide the text (destination, font, hidden, \uc).
// It gives exactly what the general parser gives through its plain-text sink; that slower
// path stays as the yardstick the tests hold the scanner to.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace rtf {

// Puts what PlainText(bytes) returns into `out`, replacing its content. `out` keeps its
// capacity, so a caller extracting many payloads allocates only when one is larger than before.
void PlainTextInto(QByteArrayView bytes, QString& out);

namespace detail {

// PlainText through the general parser, as the document reader sees the bytes.
QString PlainTextReference(const QByteArray& bytes);

}  // namespace detail
}  // namespace rtf
