#include "Icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace icons {

namespace {

// Every picture is designed on a 16 by 16 grid; strokes sit on half units so that they land
// on whole pixels at 16, 32 and 48 pixels.
constexpr qreal kGrid = 16.0;

QPen Outline(const QColor& color) {
    QPen pen(color, 1.0);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void PaintClipboard(QPainter& p) {
    p.setPen(Outline(QColor(0x6b, 0x45, 0x26)));
    p.setBrush(QColor(0xb5, 0x83, 0x5a));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12.5), 1.2, 1.2);
    p.setPen(Outline(QColor(0x9a, 0x9a, 0x9a)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 4.5, 7, 9));
    p.setPen(Outline(QColor(0x7a, 0x8c, 0xa8)));
    for (qreal y : {7.0, 9.0, 11.0}) {
        p.drawLine(QPointF(6, y), QPointF(10, y));
    }
    p.setPen(Outline(QColor(0x4d, 0x52, 0x5a)));
    p.setBrush(QColor(0xa9, 0xb0, 0xba));
    p.drawRoundedRect(QRectF(5.5, 1.5, 5, 2.5), 0.8, 0.8);
}

void PaintOpenBook(QPainter& p) {
    // Cover behind both pages.
    QPainterPath cover;
    cover.moveTo(0.5, 4.5);
    cover.lineTo(8, 5.5);
    cover.lineTo(15.5, 4.5);
    cover.lineTo(15.5, 14);
    cover.lineTo(8, 15);
    cover.lineTo(0.5, 14);
    cover.closeSubpath();
    p.setPen(Outline(QColor(0x1f, 0x3f, 0x70)));
    p.setBrush(QColor(0x2f, 0x5f, 0xa7));
    p.drawPath(cover);

    QPainterPath left;
    left.moveTo(1.5, 3);
    left.cubicTo(4, 2.5, 6.5, 3, 8, 4.5);
    left.lineTo(8, 13.5);
    left.cubicTo(6.5, 12, 4, 11.5, 1.5, 12);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(14.5, 3);
    right.cubicTo(12, 2.5, 9.5, 3, 8, 4.5);
    right.lineTo(8, 13.5);
    right.cubicTo(9.5, 12, 12, 11.5, 14.5, 12);
    right.closeSubpath();
    p.setPen(Outline(QColor(0x55, 0x5d, 0x6b)));
    p.setBrush(QColor(0xfb, 0xfa, 0xf4));
    p.drawPath(left);
    p.drawPath(right);

    p.setPen(Outline(QColor(0x9a, 0xa8, 0xc0)));
    for (qreal y : {6.0, 8.0, 10.0}) {
        p.drawLine(QPointF(3, y - 0.5), QPointF(6.5, y + 0.3));
        p.drawLine(QPointF(9.5, y + 0.3), QPointF(13, y - 0.5));
    }
}

void PaintFolder(QPainter& p) {
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.setPen(Outline(QColor(0xa0, 0x78, 0x10)));
    p.setBrush(QColor(0xe8, 0xb7, 0x30));
    p.drawPath(back);
    p.setBrush(QColor(0xf6, 0xd3, 0x65));
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

void PaintBin(QPainter& p) {
    const QColor edge(0x4a, 0x54, 0x60);
    p.setPen(Outline(edge));
    p.setBrush(QColor(0xb8, 0xc0, 0xc8));
    QPainterPath body;
    body.moveTo(3.5, 5.5);
    body.lineTo(12.5, 5.5);
    body.lineTo(11.5, 14.5);
    body.lineTo(4.5, 14.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(0x95, 0x9f, 0xab));
    p.drawRoundedRect(QRectF(2.5, 3.5, 11, 2), 0.6, 0.6);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6.5, 1.5, 3, 2), 0.6, 0.6);
    p.setPen(Outline(QColor(0x6e, 0x78, 0x84)));
    for (qreal x : {6.0, 8.0, 10.0}) {
        p.drawLine(QPointF(x, 7.5), QPointF(x, 12.5));
    }
}

class TDrawnIconEngine : public QIconEngine {
  public:
    explicit TDrawnIconEngine(TCategoryIcon kind) : kind_(kind) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (mode == QIcon::Normal || mode == QIcon::Active) {
            PaintCategoryIcon(*painter, rect, kind_);
            return;
        }
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = Render((QSizeF(rect.size()) * dpr).toSize(), mode);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return Render(size, mode);
    }

    // QIcon asks with the size already in device pixels; `scale` only tags the result.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        QPixmap pm = Render(size, mode);
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    QIconEngine* clone() const override { return new TDrawnIconEngine(kind_); }
    QString key() const override { return QStringLiteral("hoardwell-drawn"); }

  private:
    QPixmap Render(const QSize& pixels, QIcon::Mode mode) {
        if (pixels.isEmpty()) {
            return {};
        }
        const quint64 key =
            (quint64(pixels.width()) << 32) | (quint64(pixels.height()) << 4) | quint64(mode);
        auto cached = cache_.constFind(key);
        if (cached != cache_.constEnd()) {
            return *cached;
        }
        QPixmap pm(pixels);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            PaintCategoryIcon(p, QRectF(QPointF(0, 0), QSizeF(pixels)), kind_);
        }
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            if (QStyle* style = QApplication::style()) {
                QStyleOption option;
                pm = style->generatedIconPixmap(mode, pm, &option);
            }
        }
        cache_.insert(key, pm);
        return pm;
    }

    TCategoryIcon kind_;
    QHash<quint64, QPixmap> cache_;
};

}  // namespace

void PaintCategoryIcon(QPainter& painter, const QRectF& rect, TCategoryIcon kind) {
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    painter.scale(side / kGrid, side / kGrid);
    switch (kind) {
        case TCategoryIcon::Root:
            PaintClipboard(painter);
            break;
        case TCategoryIcon::Default:
            PaintOpenBook(painter);
            break;
        case TCategoryIcon::Normal:
            PaintFolder(painter);
            break;
        case TCategoryIcon::Trash:
            PaintBin(painter);
            break;
    }
    painter.restore();
}

QIcon CategoryIcon(TCategoryIcon kind) {
    static QHash<int, QIcon> made;
    auto found = made.constFind(int(kind));
    if (found != made.constEnd()) {
        return *found;
    }
    QIcon icon(new TDrawnIconEngine(kind));
    made.insert(int(kind), icon);
    return icon;
}

}  // namespace icons
