#pragma once
// Helpers shared by the RTF tests.
#include <QByteArray>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <memory>
#include <optional>
#include <ostream>

#include "rtf/Rtf.h"

// Failure messages show texts as UTF-8 rather than as lists of code units.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace rtftest {

inline std::unique_ptr<QTextDocument> ReadDoc(const QByteArray& bytes) {
    auto doc = std::make_unique<QTextDocument>();
    rtf::Read(bytes, *doc);
    return doc;
}

// The document's text as PlainText reports it: CR LF between paragraphs and lines, list
// markers before their paragraphs.
inline QString DocText(const QTextDocument& doc) {
    return rtf::DocumentText(doc);
}

// The first fragment whose text contains `needle`.
inline std::optional<QTextFragment> FindFragment(const QTextDocument& doc, const QString& needle) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(needle)) {
                return it.fragment();
            }
        }
    }
    return std::nullopt;
}

inline std::optional<QTextBlock> FindBlock(const QTextDocument& doc, const QString& needle) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.text().contains(needle)) {
            return b;
        }
    }
    return std::nullopt;
}

// Writes, reads back and writes again; the two outputs must match byte for byte.
inline bool WriteIsStable(const QTextDocument& doc, QByteArray* first = nullptr) {
    const QByteArray once = rtf::Write(doc);
    const auto again = ReadDoc(once);
    const QByteArray twice = rtf::Write(*again);
    if (first != nullptr) {
        *first = once;
    }
    return once == twice;
}

}  // namespace rtftest
