#include "ToolbarIcons.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "ui/Icons.h"

namespace {

// Same grid, stroke and palette as the category pictures: 16 units, one-unit outlines on
// half units, flat fills with a darker edge of the same hue.
QPen Outline(const QColor& color, qreal width = 1.0) {
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

const QColor kInk(0x4d, 0x52, 0x5a);
const QColor kPaperEdge(0x5d, 0x65, 0x70);
const QColor kPaper(0xfd, 0xfd, 0xfb);
const QColor kTextLine(0x7a, 0x8c, 0xa8);
const QColor kBlue(0x3d, 0x7b, 0xd9);
const QColor kBlueEdge(0x1f, 0x4f, 0x94);
const QColor kGreen(0x3f, 0xa3, 0x4d);
const QColor kGreenEdge(0x21, 0x69, 0x2c);
const QColor kRed(0xe0, 0x44, 0x36);
const QColor kRedEdge(0x8e, 0x1f, 0x17);
const QColor kMetal(0xb8, 0xc0, 0xc8);
const QColor kMetalEdge(0x4a, 0x54, 0x60);

// A thick stroke with a darker rim, so that it reads on light and dark backgrounds alike.
void RimmedLine(QPainter& p, const QPointF& a, const QPointF& b, qreal width, const QColor& fill,
                const QColor& rim) {
    p.setPen(Outline(rim, width + 1.2));
    p.drawLine(a, b);
    p.setPen(Outline(fill, width));
    p.drawLine(a, b);
}

void RimmedPath(QPainter& p, const QPainterPath& path, qreal width, const QColor& fill,
                const QColor& rim) {
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(rim, width + 1.2));
    p.drawPath(path);
    p.setPen(Outline(fill, width));
    p.drawPath(path);
}

// Dark strokes with a pale halo, so that they do not vanish on a dark toolbar.
void HaloedPath(QPainter& p, const QPainterPath& path, const QPen& pen) {
    QPen halo = pen;
    halo.setColor(QColor(255, 255, 255, 170));
    halo.setWidthF(pen.widthF() + 1.4);
    p.setBrush(Qt::NoBrush);
    p.setPen(halo);
    p.drawPath(path);
    p.setPen(pen);
    p.drawPath(path);
}

// The green "new" badge in the lower right corner.
void PlusBadge(QPainter& p) {
    p.setPen(Outline(kGreenEdge));
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
    p.setPen(Outline(Qt::white, 1.3));
    p.drawLine(QPointF(12, 10), QPointF(12, 14));
    p.drawLine(QPointF(10, 12), QPointF(14, 12));
}

void Page(QPainter& p, const QRectF& r, qreal fold) {
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(Outline(kPaperEdge));
    p.setBrush(kPaper);
    p.drawPath(page);
    if (fold > 0) {
        QPainterPath corner;
        corner.moveTo(r.right() - fold, r.top());
        corner.lineTo(r.right() - fold, r.top() + fold);
        corner.lineTo(r.right(), r.top() + fold);
        p.setBrush(QColor(0xd8, 0xdc, 0xe2));
        p.drawPath(corner);
    }
}

void TextLines(QPainter& p, qreal left, qreal right, std::initializer_list<qreal> ys) {
    p.setPen(Outline(kTextLine));
    for (qreal y : ys) {
        p.drawLine(QPointF(left, y), QPointF(right, y));
    }
}

void PaintNewClip(QPainter& p) {
    Page(p, QRectF(2.5, 1.5, 10, 13), 3);
    TextLines(p, 4.5, 8.5, {6, 8, 10});
    PlusBadge(p);
}

void PaintSaveAs(QPainter& p) {
    // A floppy disk with a pencil over its corner.
    QPainterPath disk;
    disk.moveTo(1.5, 1.5);
    disk.lineTo(11.5, 1.5);
    disk.lineTo(13.5, 3.5);
    disk.lineTo(13.5, 13.5);
    disk.lineTo(1.5, 13.5);
    disk.closeSubpath();
    p.setPen(Outline(kBlueEdge));
    p.setBrush(kBlue);
    p.drawPath(disk);
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 1.5, 7, 4.5));
    p.setBrush(kBlueEdge);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(7.5, 2.5, 1.5, 2.5));
    p.setPen(Outline(kMetalEdge));
    p.setBrush(kMetal);
    p.drawRect(QRectF(3.5, 8.5, 8, 5));

    RimmedLine(p, QPointF(14.2, 8.3), QPointF(10, 12.5), 2.0, QColor(0xf0, 0xa8, 0x30),
               QColor(0x7a, 0x4a, 0x10));
    QPolygonF tip({QPointF(9.2, 11.3), QPointF(11.2, 13.3), QPointF(8.3, 14.2)});
    p.setPen(Outline(QColor(0x7a, 0x4a, 0x10), 0.8));
    p.setBrush(QColor(0xf3, 0xdc, 0xb0));
    p.drawPolygon(tip);
}

void PaintPrint(QPainter& p) {
    p.setPen(Outline(kPaperEdge));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setPen(Outline(kMetalEdge));
    p.setBrush(QColor(0x9a, 0xa4, 0xae));
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6.5), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(12.3, 7.7), 0.9, 0.9);
    p.setPen(Outline(kPaperEdge));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
    TextLines(p, 6, 10, {11.5, 13});
}

void PaintEmail(QPainter& p) {
    p.setPen(Outline(kBlueEdge));
    p.setBrush(QColor(0xf4, 0xf8, 0xff));
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.setPen(Outline(QColor(0x8a, 0xa6, 0xd0)));
    p.drawLine(QPointF(1.5, 12.5), QPointF(6.3, 7.8));
    p.drawLine(QPointF(14.5, 12.5), QPointF(9.7, 7.8));
    QPainterPath flap;
    flap.moveTo(1.5, 3.5);
    flap.lineTo(8, 9.5);
    flap.lineTo(14.5, 3.5);
    p.setPen(Outline(kBlueEdge));
    p.setBrush(QColor(0xdc, 0xe8, 0xfa));
    p.drawPath(flap);
}

void PaintDelete(QPainter& p) {
    p.setPen(Outline(kRedEdge, 3.6));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    p.setPen(Outline(kRed, 2.2));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void PaintCopy(QPainter& p) {
    Page(p, QRectF(1.5, 1.5, 8, 10), 0);
    TextLines(p, 3.5, 7.5, {4, 6});
    Page(p, QRectF(6.5, 4.5, 8, 10), 0);
    TextLines(p, 8.5, 12.5, {7, 9, 11, 12.8});
}

void PaintFind(QPainter& p) {
    RimmedLine(p, QPointF(10.2, 10.2), QPointF(13.8, 13.8), 2.2, QColor(0x8a, 0x5a, 0x33),
               QColor(0x4a, 0x2c, 0x14));
    p.setPen(Outline(QColor(0x2f, 0x4f, 0x7f), 1.5));
    p.setBrush(QColor(0xcf, 0xe6, 0xff));
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    p.setPen(Outline(Qt::white, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(3.8, 3.8, 5.4, 5.4), 100 * 16, 70 * 16);
}

void PaintFont(QPainter& p) {
    // "Aa": a capital drawn in strokes and a small red letter beside it.
    QPainterPath capital;
    capital.moveTo(1.5, 14);
    capital.lineTo(6, 2);
    capital.lineTo(10.5, 14);
    capital.moveTo(3.3, 9.8);
    capital.lineTo(8.7, 9.8);
    QPen pen(kBlueEdge, 2.0);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    HaloedPath(p, capital, pen);
    QPainterPath small;
    small.addEllipse(QPointF(12, 11.6), 1.9, 2.1);
    small.moveTo(13.9, 9);
    small.lineTo(13.9, 14);
    HaloedPath(p, small, Outline(QColor(0xc0, 0x39, 0x2b), 1.4));
}

void PaintNewCategory(QPainter& p) {
    icons::PaintCategoryIcon(p, QRectF(0, 0, 16, 16), TCategoryIcon::Normal);
    PlusBadge(p);
}

void PaintProperties(QPainter& p) {
    // A small form: title bar, two labelled fields and a ticked box.
    p.setPen(Outline(kMetalEdge));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(kBlue);
    p.drawRect(QRectF(1.5, 1.5, 13, 3));
    p.setPen(Outline(kInk));
    p.drawLine(QPointF(3.5, 7), QPointF(5, 7));
    p.drawLine(QPointF(3.5, 10), QPointF(5, 10));
    p.setPen(Outline(kTextLine));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 6, 6, 2));
    p.drawRect(QRectF(6.5, 9, 6, 2));
    p.setPen(Outline(kGreenEdge, 1.2));
    p.drawPolyline(QPolygonF({QPointF(3.3, 12.5), QPointF(4.4, 13.5), QPointF(6.3, 11.8)}));
}

void PaintFilters(QPainter& p) {
    QPainterPath funnel;
    funnel.moveTo(1.5, 2.5);
    funnel.lineTo(14.5, 2.5);
    funnel.lineTo(9.5, 8.5);
    funnel.lineTo(9.5, 13.5);
    funnel.lineTo(6.5, 15);
    funnel.lineTo(6.5, 8.5);
    funnel.closeSubpath();
    p.setPen(Outline(QColor(0x8a, 0x5a, 0x10)));
    p.setBrush(QColor(0xf0, 0xb0, 0x3a));
    p.drawPath(funnel);
    p.setPen(Outline(QColor(0xfb, 0xe3, 0xa8)));
    p.drawLine(QPointF(3.5, 3.7), QPointF(12.5, 3.7));
}

void PaintEmptyTrash(QPainter& p) {
    // The Trash bin with its lid lifted off and a green arrow: everything goes out.
    p.setPen(Outline(kMetalEdge));
    p.setBrush(kMetal);
    QPainterPath body;
    body.moveTo(2.5, 6.5);
    body.lineTo(11.5, 6.5);
    body.lineTo(10.5, 14.5);
    body.lineTo(3.5, 14.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(Outline(QColor(0x6e, 0x78, 0x84)));
    for (qreal x : {5.0, 7.0, 9.0}) {
        p.drawLine(QPointF(x, 8.5), QPointF(x, 12.5));
    }
    p.save();
    p.translate(2, 5);
    p.rotate(-28);
    p.setPen(Outline(kMetalEdge));
    p.setBrush(QColor(0x95, 0x9f, 0xab));
    p.drawRoundedRect(QRectF(0, -2, 10, 2), 0.6, 0.6);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, -3.8, 3, 1.8), 0.5, 0.5);
    p.restore();
    QPainterPath arrow;
    arrow.moveTo(12.5, 12.5);
    arrow.cubicTo(15, 11, 15, 7.5, 13.5, 5.5);
    RimmedPath(p, arrow, 1.3, kGreen, kGreenEdge);
    p.setPen(Outline(kGreenEdge, 0.8));
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({QPointF(12, 3.3), QPointF(15.6, 4.6), QPointF(12.6, 7)}));
}

void PaintLaunchUrl(QPainter& p) {
    // A globe with an arrow leaving it for the top right corner.
    const QPointF centre(6.5, 9.5);
    p.setPen(Outline(kBlueEdge));
    p.setBrush(QColor(0xb9, 0xdc, 0xff));
    p.drawEllipse(centre, 5.5, 5.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(QColor(0x3a, 0x6f, 0xbf), 0.9));
    p.drawEllipse(centre, 2.4, 5.5);
    p.drawLine(QPointF(1, 9.5), QPointF(12, 9.5));
    p.drawLine(QPointF(2, 6.7), QPointF(11, 6.7));
    p.drawLine(QPointF(2, 12.3), QPointF(11, 12.3));
    RimmedLine(p, QPointF(8, 8), QPointF(13.2, 2.8), 1.8, QColor(0xf0, 0x8a, 0x24),
               QColor(0x8a, 0x45, 0x08));
    p.setPen(Outline(QColor(0x8a, 0x45, 0x08), 0.8));
    p.setBrush(QColor(0xf0, 0x8a, 0x24));
    p.drawPolygon(QPolygonF({QPointF(15, 1), QPointF(14.6, 6.2), QPointF(9.8, 1.4)}));
}

void PaintReformat(QPainter& p) {
    // Lines of text with an arrow carrying the end of one line round to the next.
    QPainterPath lines;
    for (const QLineF& line : {QLineF(1.5, 3, 14.5, 3), QLineF(1.5, 7, 10.5, 7),
                               QLineF(1.5, 11, 5, 11), QLineF(1.5, 14.5, 12, 14.5)}) {
        lines.moveTo(line.p1());
        lines.lineTo(line.p2());
    }
    HaloedPath(p, lines, Outline(kInk, 1.3));
    QPainterPath wrap;
    wrap.moveTo(10.5, 7);
    wrap.lineTo(11.8, 7);
    wrap.cubicTo(15.2, 7, 15.2, 11, 11.8, 11);
    wrap.lineTo(9, 11);
    HaloedPath(p, wrap, Outline(kGreenEdge, 1.3));
    p.setPen(Outline(kGreenEdge, 0.8));
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({QPointF(6.8, 11), QPointF(9.6, 8.9), QPointF(9.6, 13.1)}));
}

void PaintSpellCheck(QPainter& p) {
    // "abc" in strokes, a red wavy underline and a green tick.
    QPainterPath letters;
    letters.addEllipse(QPointF(2.9, 5.3), 1.6, 1.8);
    letters.moveTo(4.5, 3.5);
    letters.lineTo(4.5, 7.1);
    letters.moveTo(6.4, 1.4);
    letters.lineTo(6.4, 7.1);
    letters.addEllipse(QPointF(8.0, 5.3), 1.6, 1.8);
    letters.arcMoveTo(QRectF(10.6, 3.5, 3.4, 3.6), 50);
    letters.arcTo(QRectF(10.6, 3.5, 3.4, 3.6), 50, 260);
    HaloedPath(p, letters, Outline(kInk, 1.2));
    QPainterPath wave;
    wave.moveTo(1.2, 9.5);
    for (int i = 0; i < 4; ++i) {
        const qreal x = 1.2 + i * 2.0;
        wave.quadTo(x + 0.5, 8.5, x + 1.0, 9.5);
        wave.quadTo(x + 1.5, 10.5, x + 2.0, 9.5);
    }
    HaloedPath(p, wave, Outline(QColor(0xd2, 0x2f, 0x27), 0.9));
    QPainterPath tick;
    tick.moveTo(7.5, 12);
    tick.lineTo(9.8, 14.3);
    tick.lineTo(14.8, 8.6);
    RimmedPath(p, tick, 1.8, kGreen, kGreenEdge);
}

void PaintHelp(QPainter& p) {
    p.setPen(Outline(kBlueEdge));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    QPainterPath mark;
    mark.moveTo(5.7, 6.1);
    mark.cubicTo(5.7, 3.4, 10.3, 3.4, 10.3, 6.0);
    mark.cubicTo(10.3, 7.8, 8, 7.8, 8, 9.7);
    p.setPen(Outline(Qt::white, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 12.1), 1.1, 1.1);
}

void PaintApplication(QPainter& p) {
    // A teal clipboard holding a stack of many-coloured clips.
    p.setPen(Outline(QColor(0x0e, 0x4a, 0x55)));
    p.setBrush(QColor(0x1c, 0x86, 0x98));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 13), 1.8, 1.8);
    p.setPen(Outline(QColor(0x7d, 0x88, 0x94)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 4.5, 9, 9.5));
    const QColor strips[] = {QColor(0xf2, 0x8c, 0x28), QColor(0x3f, 0xa3, 0x4d),
                             QColor(0x3d, 0x7b, 0xd9)};
    qreal y = 6.5;
    for (const QColor& strip : strips) {
        p.setPen(Qt::NoPen);
        p.setBrush(strip);
        p.drawRoundedRect(QRectF(4.8, y, 6.4, 1.8), 0.5, 0.5);
        y += 2.5;
    }
    p.setPen(Outline(QColor(0x3e, 0x44, 0x4c)));
    p.setBrush(QColor(0xd5, 0xdb, 0xe2));
    p.drawRoundedRect(QRectF(5.5, 1, 5, 3), 0.9, 0.9);
}

icons::TGridPicture PictureOf(TToolbarIcon which) {
    switch (which) {
        case TToolbarIcon::NewClip:
            return PaintNewClip;
        case TToolbarIcon::SaveAs:
            return PaintSaveAs;
        case TToolbarIcon::Print:
            return PaintPrint;
        case TToolbarIcon::Email:
            return PaintEmail;
        case TToolbarIcon::Delete:
            return PaintDelete;
        case TToolbarIcon::Copy:
            return PaintCopy;
        case TToolbarIcon::Find:
            return PaintFind;
        case TToolbarIcon::Font:
            return PaintFont;
        case TToolbarIcon::NewCategory:
            return PaintNewCategory;
        case TToolbarIcon::Properties:
            return PaintProperties;
        case TToolbarIcon::Filters:
            return PaintFilters;
        case TToolbarIcon::EmptyTrash:
            return PaintEmptyTrash;
        case TToolbarIcon::LaunchURL:
            return PaintLaunchUrl;
        case TToolbarIcon::Reformat:
            return PaintReformat;
        case TToolbarIcon::SpellCheck:
            return PaintSpellCheck;
        case TToolbarIcon::Help:
            break;
    }
    return PaintHelp;
}

}  // namespace

QIcon ToolbarIcon(TToolbarIcon which) {
    return icons::DrawnIcon(PictureOf(which));
}

QIcon ApplicationIcon() {
    return icons::DrawnIcon(PaintApplication);
}
