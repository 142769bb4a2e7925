#pragma once
// RTF to QTextDocument and back, and plain text from RTF without building a document.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace rtf {

// Fills `doc` from RTF bytes; bytes that are not RTF are read as plain text.
void Read(const QByteArray& bytes, QTextDocument& doc);
// A deterministic RTF document for `doc`.
QByteArray Write(const QTextDocument& doc);
// The document's plain text, paragraphs separated by CR LF, without building a document.
QString PlainText(const QByteArray& bytes);

}  // namespace rtf
