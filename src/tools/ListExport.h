#pragma once
// The clip list written to a file: the list file (.txt), the delimited file (.csv) and the
// HTML table (.htm, .html), made from the rows as the list shows them.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tools {

struct TExportColumn {
    QString Caption;
    int Width = 0;  // pixels
    Qt::Alignment Alignment = Qt::AlignLeft;
};

// One list row: the caption (column 0) and the cells of columns 1 to 7.
struct TExportRow {
    QString Caption;
    QStringList Cells;
    int Icon = 0;
    // Column `j` of the row; empty when the row has no such cell.
    QString Cell(int j) const;
};

struct TExportList {
    std::vector<TExportColumn> Columns;
    std::vector<TExportRow> Rows;
};

enum class TExportFormat { ListFile, Delimited, Html };

// The format an upper-cased extension selects; nothing for any other extension.
std::optional<TExportFormat> ExportFormatFor(const QString& fileName);

// Markup removal of the list file: <BR> and <HR> become line breaks, <z>..</z>, <Z>..</Z> and
// <..> go. An opening mark without its closing one leaves the rest of the text as it is.
QString RemoveListMarks(const QString& text);

struct THtmlOptions {
    QColor HeaderColour;  // the desktop's active-border colour
    bool DisableURLs = false;
};

// The file contents. Delimited and HTML give nothing for a list without rows.
QByteArray ListFileBytes(const TExportList& list);
std::optional<QByteArray> DelimitedBytes(const TExportList& list, QChar separator = u'\t');
std::optional<QByteArray> HtmlBytes(const TExportList& list, const THtmlOptions& options);

enum class TExportResult { Written, NothingToWrite, UnknownExtension, CannotCreate };

// Writes the list to `fileName` in the format its extension selects. `error` receives the
// message for the user when the file cannot be created.
TExportResult ExportList(const QString& fileName, const TExportList& list,
                         const THtmlOptions& options, QString* error = nullptr);

}  // namespace tools
