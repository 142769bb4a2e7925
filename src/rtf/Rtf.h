#pragma once
// RTF to QTextDocument and back, and plain text from RTF without building a document.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace rtf {

// Fills `doc` from RTF bytes; bytes that are not RTF are read as plain text.
void Read(const QByteArray& bytes, QTextDocument& doc);
// As Read, but keeps only the document's first `maxChars` positions (a paragraph break or a
// picture takes one): the part of a huge clip that can be laid out at once. The last
// paragraph kept has its own formatting. Reading stops at the end of that paragraph, and the
// text past the limit is never decoded or stored. False when something was left out.
bool ReadHead(const QByteArray& bytes, QTextDocument& doc, qsizetype maxChars);
// A deterministic RTF document for `doc`.
QByteArray Write(const QTextDocument& doc);
// The document's plain text, paragraphs separated by CR LF, without building a document. List
// paragraphs start with the number or bullet the writer put there.
QString PlainText(const QByteArray& bytes);
// What PlainText gives for the RTF of `doc`: its text with CR LF line ends, list paragraphs
// starting with their markers.
QString DocumentText(const QTextDocument& doc);

}  // namespace rtf
