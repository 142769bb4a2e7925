#include "RtfFormat.h"

#include <QBrush>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <cmath>

namespace rtf::detail {

QString BlockMarker(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    const QTextList* list = block.textList();
    const QString itemText = list != nullptr ? list->itemText(block) : QString();
    if (format.hasProperty(kMarkerProperty) &&
        format.stringProperty(kMarkerItemProperty) == itemText) {
        return format.stringProperty(kMarkerProperty);
    }
    if (list == nullptr) {
        return {};
    }
    switch (FromQtListStyle(list->format().style())) {
        case EListStyle::Circle:
            return QString(QChar(0x25E6)) + u'\t';
        case EListStyle::Square:
            return QString(QChar(0x25AA)) + u'\t';
        case EListStyle::Disc:
        case EListStyle::None:
            return QString(QChar(0x2022)) + u'\t';
        default:
            return itemText + u'\t';
    }
}

QTextCharFormat ToCharFormat(const TRunFormat& run) {
    QTextCharFormat f;
    if (!run.family.isEmpty()) {
        f.setFontFamilies({run.family});
    }
    f.setFontPointSize(run.halfPoints / 2.0);
    // Every property is set so that the document's default font cannot change the run.
    f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(run.italic);
    f.setFontStrikeOut(run.strike);
    switch (run.underline) {
        case EUnderline::None:
            f.setUnderlineStyle(QTextCharFormat::NoUnderline);
            break;
        case EUnderline::Single:
            f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            break;
        case EUnderline::Dot:
            f.setUnderlineStyle(QTextCharFormat::DotLine);
            break;
        case EUnderline::Dash:
            f.setUnderlineStyle(QTextCharFormat::DashUnderline);
            break;
        case EUnderline::DashDot:
            f.setUnderlineStyle(QTextCharFormat::DashDotLine);
            break;
        case EUnderline::DashDotDot:
            f.setUnderlineStyle(QTextCharFormat::DashDotDotLine);
            break;
        case EUnderline::Wave:
            f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            break;
    }
    if (run.vAlign == EVAlign::Super) {
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (run.vAlign == EVAlign::Sub) {
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    }
    if (run.fg.isValid()) {
        f.setForeground(run.fg);
    }
    if (run.bg.isValid()) {
        f.setBackground(run.bg);
    }
    if (!run.link.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(run.link);
    }
    return f;
}

TRunFormat FromCharFormat(const QTextCharFormat& format, const QTextDocument& doc) {
    TRunFormat run;
    // Formats taken from the document already carry its default font and size adjustments.
    const QFont font = format.font();
    const QStringList families = font.families();
    run.family = families.isEmpty() ? font.family() : families.first();
    if (run.family.isEmpty()) {
        run.family = doc.defaultFont().family();
    }
    qreal points = font.pointSizeF();
    if (points <= 0 && font.pixelSize() > 0) {
        points = font.pixelSize() * 0.75;
    }
    if (points <= 0) {
        points = 12;
    }
    run.halfPoints =
        std::clamp(static_cast<int>(std::lround(points * 2)), kMinHalfPoints, kMaxHalfPoints);
    run.bold = font.weight() >= QFont::DemiBold;
    run.italic = font.italic();
    run.strike = font.strikeOut();
    switch (format.underlineStyle()) {
        case QTextCharFormat::NoUnderline:
            run.underline =
                format.fontUnderline() || font.underline() ? EUnderline::Single : EUnderline::None;
            break;
        case QTextCharFormat::SingleUnderline:
            run.underline = EUnderline::Single;
            break;
        case QTextCharFormat::DashUnderline:
            run.underline = EUnderline::Dash;
            break;
        case QTextCharFormat::DotLine:
            run.underline = EUnderline::Dot;
            break;
        case QTextCharFormat::DashDotLine:
            run.underline = EUnderline::DashDot;
            break;
        case QTextCharFormat::DashDotDotLine:
            run.underline = EUnderline::DashDotDot;
            break;
        case QTextCharFormat::WaveUnderline:
        case QTextCharFormat::SpellCheckUnderline:
            run.underline = EUnderline::Wave;
            break;
    }
    switch (format.verticalAlignment()) {
        case QTextCharFormat::AlignSuperScript:
            run.vAlign = EVAlign::Super;
            break;
        case QTextCharFormat::AlignSubScript:
            run.vAlign = EVAlign::Sub;
            break;
        default:
            break;
    }
    if (format.foreground().style() != Qt::NoBrush) {
        run.fg = format.foreground().color().toRgb();
        run.fg.setAlpha(255);
    }
    if (format.background().style() != Qt::NoBrush) {
        run.bg = format.background().color().toRgb();
        run.bg.setAlpha(255);
    }
    if (format.isAnchor()) {
        run.link = format.anchorHref();
    }
    return run;
}

QTextListFormat::Style ToQtListStyle(EListStyle style) {
    switch (style) {
        case EListStyle::Circle:
            return QTextListFormat::ListCircle;
        case EListStyle::Square:
            return QTextListFormat::ListSquare;
        case EListStyle::Decimal:
            return QTextListFormat::ListDecimal;
        case EListStyle::LowerAlpha:
            return QTextListFormat::ListLowerAlpha;
        case EListStyle::UpperAlpha:
            return QTextListFormat::ListUpperAlpha;
        case EListStyle::LowerRoman:
            return QTextListFormat::ListLowerRoman;
        case EListStyle::UpperRoman:
            return QTextListFormat::ListUpperRoman;
        case EListStyle::None:
        case EListStyle::Disc:
            return QTextListFormat::ListDisc;
    }
    return QTextListFormat::ListDisc;
}

EListStyle FromQtListStyle(QTextListFormat::Style style) {
    switch (style) {
        case QTextListFormat::ListCircle:
            return EListStyle::Circle;
        case QTextListFormat::ListSquare:
            return EListStyle::Square;
        case QTextListFormat::ListDecimal:
            return EListStyle::Decimal;
        case QTextListFormat::ListLowerAlpha:
            return EListStyle::LowerAlpha;
        case QTextListFormat::ListUpperAlpha:
            return EListStyle::UpperAlpha;
        case QTextListFormat::ListLowerRoman:
            return EListStyle::LowerRoman;
        case QTextListFormat::ListUpperRoman:
            return EListStyle::UpperRoman;
        default:
            return EListStyle::Disc;
    }
}

int PixelsToTwips(qreal pixels) {
    if (!std::isfinite(pixels)) {
        return 0;
    }
    const qreal twips = std::clamp<qreal>(pixels * 15, -kMaxTwips, kMaxTwips);
    return static_cast<int>(std::lround(twips));
}

}  // namespace rtf::detail
