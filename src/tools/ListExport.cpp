#include "tools/ListExport.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include "rtf/Rtf.h"

namespace tools {
namespace {

constexpr int kColumnCount = 8;
const QString kLineEnd = QStringLiteral("\r\n");

QByteArray Utf16LeWithBom(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Removes every part from `open` to the next `close` (both included) from `text`. An `open`
// without a `close` after it ends the removal: the text from there on moves to the front of
// `frozen`, which no later pass touches.
QString RemovePairs(const QString& text, const QString& open, const QString& close,
                    QString& frozen) {
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0) {
            break;
        }
        const qsizetype end = text.indexOf(close, start + open.size());
        if (end < 0) {
            out += QStringView(text).mid(from, start - from);
            frozen.prepend(text.mid(start));
            return out;
        }
        out += QStringView(text).mid(from, start - from);
        from = end + close.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString AlignmentAttribute(Qt::Alignment alignment) {
    if (alignment & Qt::AlignRight) {
        return QStringLiteral(" align=\"right\"");
    }
    if (alignment & Qt::AlignHCenter) {
        return QStringLiteral(" align=\"center\"");
    }
    return {};
}

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// A cell as the table shows it: rich text as its plain text, an address as a link.
QString HtmlCell(const QString& raw, const THtmlOptions& options) {
    QString text = raw;
    if (text.startsWith(QStringLiteral("{\\"))) {
        text = rtf::PlainText(text.toUtf8());
    }
    if (!options.DisableURLs && !text.contains(QStringLiteral("</"))) {
        for (const QString& marker : {QStringLiteral("://"), QStringLiteral("mailto:")}) {
            const qsizetype at = text.indexOf(marker);
            if (at >= 0) {
                const QString shown = text.mid(at + marker.size(), 255);
                return QStringLiteral("<A HREF=\"") + Escaped(text) + QStringLiteral("\">") +
                       Escaped(shown) + QStringLiteral("</A>");
            }
        }
    }
    return Escaped(text);
}

}  // namespace

QString TExportRow::Cell(int j) const {
    if (j == 0) {
        return Caption;
    }
    return j - 1 < Cells.size() ? Cells.at(j - 1) : QString();
}

std::optional<TExportFormat> ExportFormatFor(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    if (suffix == QLatin1String("TXT")) {
        return TExportFormat::ListFile;
    }
    if (suffix == QLatin1String("CSV")) {
        return TExportFormat::Delimited;
    }
    if (suffix == QLatin1String("HTM") || suffix == QLatin1String("HTML")) {
        return TExportFormat::Html;
    }
    return std::nullopt;
}

QString RemoveListMarks(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("<BR>"), kLineEnd, Qt::CaseInsensitive);
    out.replace(QStringLiteral("<HR>"), kLineEnd, Qt::CaseInsensitive);
    QString frozen;
    out = RemovePairs(out, QStringLiteral("<z>"), QStringLiteral("</z>"), frozen);
    out = RemovePairs(out, QStringLiteral("<Z>"), QStringLiteral("</Z>"), frozen);
    return RemovePairs(out, QStringLiteral("<"), QStringLiteral(">"), frozen) + frozen;
}

QByteArray ListFileBytes(const TExportList& list) {
    QString text;
    text += QString::number(kColumnCount) + u',' + QString::number(list.Rows.size()) + kLineEnd;
    for (int i = 0; i < kColumnCount; ++i) {
        const int width = i < int(list.Columns.size()) ? list.Columns[i].Width : 0;
        text +=
            QStringLiteral("cw ") + QString::number(i) + u',' + QString::number(width) + kLineEnd;
    }
    for (qsizetype r = 0; r < qsizetype(list.Rows.size()); ++r) {
        const TExportRow& row = list.Rows[r];
        for (int j = 0; j < kColumnCount; ++j) {
            QString cell = RemoveListMarks(row.Cell(j));
            if (cell.isEmpty()) {
                continue;
            }
            cell.replace(u'\r', u'\t');
            cell.replace(u'\n', QChar(8));
            text += QString::number(j) + u',' + QString::number(r) + u',' +
                    QString::number(j == 0 ? row.Icon : -1) + u',' + cell + kLineEnd;
        }
    }
    return Utf16LeWithBom(text);
}

std::optional<QByteArray> DelimitedBytes(const TExportList& list, QChar separator) {
    if (list.Rows.empty()) {
        return std::nullopt;
    }
    QString text;
    for (const TExportRow& row : list.Rows) {
        QStringList cells;
        for (int j = 0; j < kColumnCount; ++j) {
            const QString cell = row.Cell(j);
            cells << (cell.contains(separator) ? u'"' + cell + u'"' : cell);
        }
        text += cells.join(separator) + kLineEnd;
    }
    return Utf16LeWithBom(text);
}

std::optional<QByteArray> HtmlBytes(const TExportList& list, const THtmlOptions& options) {
    if (list.Rows.empty()) {
        return std::nullopt;
    }
    auto alignmentOf = [&](int j) {
        return j < int(list.Columns.size()) ? AlignmentAttribute(list.Columns[j].Alignment)
                                            : QString();
    };
    const QColor c = options.HeaderColour;
    const QString colour = QStringLiteral("%1%2%3")
                               .arg(c.red(), 2, 16, QChar(u'0'))
                               .arg(c.green(), 2, 16, QChar(u'0'))
                               .arg(c.blue(), 2, 16, QChar(u'0'))
                               .toUpper();
    QStringList lines;
    lines << QStringLiteral("<table border=\"1\" cellspacing=\"0\" width=\"100%\">");
    lines << QStringLiteral("<tr>");
    for (int j = 0; j < kColumnCount; ++j) {
        const QString caption = j < int(list.Columns.size()) ? list.Columns[j].Caption : QString();
        lines << QStringLiteral("<td nowrap") + alignmentOf(j) + QStringLiteral(" BGCOLOR=\"#") +
                     colour + QStringLiteral("\"><B>") +
                     (caption.isEmpty() ? QStringLiteral("<BR>") : Escaped(caption)) +
                     QStringLiteral("</B></td>");
    }
    lines << QStringLiteral("</tr>");
    for (const TExportRow& row : list.Rows) {
        lines << QStringLiteral("<tr>");
        lines << QStringLiteral("<td nowrap") + alignmentOf(0) + u'>' +
                     (row.Caption.isEmpty() ? QStringLiteral("<br>")
                                            : HtmlCell(row.Caption, options)) +
                     QStringLiteral("</td>");
        if (!row.Cells.isEmpty()) {
            for (int j = 1; j < kColumnCount; ++j) {
                const QString cell = row.Cell(j);
                lines << QStringLiteral("<td nowrap") + alignmentOf(j) + u'>' +
                             (cell.isEmpty() ? QStringLiteral("<BR>") : HtmlCell(cell, options)) +
                             QStringLiteral("</td>");
            }
        }
        lines << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table><p>");
    return (lines.join(kLineEnd) + kLineEnd).toLocal8Bit();
}

TExportResult ExportList(const QString& fileName, const TExportList& list,
                         const THtmlOptions& options, QString* error) {
    const std::optional<TExportFormat> format = ExportFormatFor(fileName);
    if (!format) {
        return TExportResult::UnknownExtension;
    }
    std::optional<QByteArray> bytes;
    switch (*format) {
        case TExportFormat::ListFile:
            bytes = ListFileBytes(list);
            break;
        case TExportFormat::Delimited:
            bytes = DelimitedBytes(list, u'\t');
            break;
        case TExportFormat::Html:
            bytes = HtmlBytes(list, options);
            break;
    }
    if (!bytes) {
        return TExportResult::NothingToWrite;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        if (error) {
            *error = QStringLiteral("Cannot create file ") + fileName;
        }
        return TExportResult::CannotCreate;
    }
    return TExportResult::Written;
}

}  // namespace tools
