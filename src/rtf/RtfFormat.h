#pragma once
// The character and list formatting that survives RTF, and its mapping to and from Qt's
// text formats. Reader and writer share it so that a round trip is exact.
#include <QColor>
#include <QString>
#include <QTextFormat>
#include <QTextListFormat>

#include "RtfParser.h"

class QTextBlock;
class QTextDocument;

namespace rtf::detail {

// Scheme of the resource names given to pictures read from RTF.
inline constexpr char kImageScheme[] = "rtfpict";

// Block properties that keep the list marker read before a paragraph, and the item text its list
// gave the paragraph then: the marker stands while the list still numbers the paragraph so.
inline constexpr int kMarkerProperty = QTextFormat::UserProperty + 0x1910;
inline constexpr int kMarkerItemProperty = kMarkerProperty + 1;

// The marker a block's plain text starts with: the one read with it while it still holds, for
// other list items their list's own number or bullet and a tab; empty for other blocks.
QString BlockMarker(const QTextBlock& block);

// One run's resolved formatting, as RTF writes it.
struct TRunFormat {
    QString family;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    EUnderline underline = EUnderline::None;
    EVAlign vAlign = EVAlign::Normal;
    QColor fg;  // invalid: automatic
    QColor bg;  // invalid: none
    QString link;
};

QTextCharFormat ToCharFormat(const TRunFormat& run);
// The effective formatting of `format` inside `doc` (unset properties take the document's
// default font).
TRunFormat FromCharFormat(const QTextCharFormat& format, const QTextDocument& doc);

QTextListFormat::Style ToQtListStyle(EListStyle style);
EListStyle FromQtListStyle(QTextListFormat::Style style);

inline qreal TwipsToPixels(int twips) {
    return twips / 15.0;
}
int PixelsToTwips(qreal pixels);  // clamped to the reader's limits

}  // namespace rtf::detail
