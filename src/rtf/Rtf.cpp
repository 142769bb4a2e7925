// Placeholder until the RTF reader and writer land: plain text only.
#include "Rtf.h"

#include <QTextDocument>

namespace rtf {

void Read(const QByteArray& bytes, QTextDocument& doc) { doc.setPlainText(QString::fromUtf8(bytes)); }

QByteArray Write(const QTextDocument& doc) { return doc.toPlainText().toUtf8(); }

QString PlainText(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

}  // namespace rtf
