#pragma once
// Pictures drawn in code, so that they stay sharp at every size and device pixel ratio.

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include "store/TreeState.h"

namespace icons {

// Paints a picture designed on a 16 by 16 grid; the painter arrives already scaled to it.
using TGridPicture = void (*)(QPainter& painter);

// An icon that paints `picture` afresh at every size and pixel ratio asked for; its disabled
// form is the same picture in faded greys.
QIcon DrawnIcon(TGridPicture picture);

// Paints `picture` to fill `rect` (kept square and centred), antialiased.
void PaintGridPicture(QPainter& painter, const QRectF& rect, TGridPicture picture);

// The node pictures of the category tree: root (a clipboard), default category (an open
// book), normal category (a folder) and Trash (a bin).
QIcon CategoryIcon(TCategoryIcon kind);

// Paints the picture of `kind` to fill `rect` (kept square and centred).
void PaintCategoryIcon(QPainter& painter, const QRectF& rect, TCategoryIcon kind);

// The pictures of a clip's kind of content.
enum class TClipPicture { Bitmap, Text, TextWithAddress, DropFiles, Metafile };

QIcon ClipPictureIcon(TClipPicture kind);

// Paints the picture of `kind` to fill `rect` (kept square and centred). Defined here so that
// code built without the window library can draw it too.
inline void PaintClipPicture(QPainter& p, const QRectF& rect, TClipPicture kind) {
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    // Designed on a 32 by 32 grid: the pictures are shown large in the properties dialog.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    p.scale(side / 32.0, side / 32.0);
    const QPen outline(QColor(60, 60, 60), 1.5);
    p.setPen(outline);
    switch (kind) {
        case TClipPicture::Bitmap:
        case TClipPicture::Metafile: {
            // A framed picture: hills and a sun; the metafile's frame is drawn dashed.
            p.setBrush(QColor(225, 240, 255));
            QPen frame = outline;
            if (kind == TClipPicture::Metafile) {
                frame.setStyle(Qt::DashLine);
            }
            p.setPen(frame);
            p.drawRect(QRectF(3, 6, 26, 20));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(240, 190, 40));
            p.drawEllipse(QPointF(22, 12), 3, 3);
            p.setBrush(QColor(70, 150, 70));
            QPainterPath hills;
            hills.moveTo(4, 25);
            hills.lineTo(12, 14);
            hills.lineTo(18, 21);
            hills.lineTo(22, 17);
            hills.lineTo(28, 25);
            hills.closeSubpath();
            p.drawPath(hills);
            break;
        }
        case TClipPicture::Text:
        case TClipPicture::TextWithAddress: {
            p.setBrush(Qt::white);
            p.drawRect(QRectF(7, 3, 18, 26));
            p.setPen(QPen(QColor(90, 90, 90), 1.2));
            for (int y = 9; y <= 23; y += 4) {
                p.drawLine(QPointF(10, y), QPointF(22, y));
            }
            if (kind == TClipPicture::TextWithAddress) {
                // A globe over the page's corner: the clip came from a web address.
                p.setPen(QPen(QColor(20, 80, 170), 1.3));
                p.setBrush(QColor(200, 225, 255));
                p.drawEllipse(QPointF(23, 23), 7, 7);
                p.drawLine(QPointF(16, 23), QPointF(30, 23));
                p.drawEllipse(QPointF(23, 23), 3, 7);
            }
            break;
        }
        case TClipPicture::DropFiles: {
            p.setBrush(QColor(245, 210, 110));
            p.drawRect(QRectF(3, 9, 26, 18));
            p.drawRect(QRectF(3, 6, 11, 4));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(9, 13, 14, 11));
            break;
        }
    }
    p.restore();
}

}  // namespace icons
