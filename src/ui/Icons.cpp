#include "Icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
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

// Greys of the picture's own lightness, faded: the usual look of a disabled button.
QImage Greyed(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const int grey = 96 + qGray(c) * 120 / 255;
            line[x] = qRgba(grey, grey, grey, qAlpha(c) * 11 / 20);
        }
    }
    return image;
}

class TDrawnIconEngine : public QIconEngine {
  public:
    explicit TDrawnIconEngine(TGridPicture picture) : picture_(picture) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (mode == QIcon::Normal || mode == QIcon::Active) {
            PaintGridPicture(*painter, rect, picture_);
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

    // Window managers take the window icon at these sizes.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    }

    QIconEngine* clone() const override { return new TDrawnIconEngine(picture_); }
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
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            PaintGridPicture(p, QRectF(QPointF(0, 0), QSizeF(pixels)), picture_);
        }
        QPixmap pm;
        if (mode == QIcon::Disabled) {
            pm = QPixmap::fromImage(Greyed(image));
        } else {
            pm = QPixmap::fromImage(image);
            if (mode == QIcon::Selected) {
                if (QStyle* style = QApplication::style()) {
                    QStyleOption option;
                    pm = style->generatedIconPixmap(mode, pm, &option);
                }
            }
        }
        cache_.insert(key, pm);
        return pm;
    }

    TGridPicture picture_;
    QHash<quint64, QPixmap> cache_;
};

TGridPicture CategoryPicture(TCategoryIcon kind) {
    switch (kind) {
        case TCategoryIcon::Root:
            return PaintClipboard;
        case TCategoryIcon::Default:
            return PaintOpenBook;
        case TCategoryIcon::Trash:
            return PaintBin;
        case TCategoryIcon::Normal:
            break;
    }
    return PaintFolder;
}

template <TClipPicture kind>
void ClipPictureOnGrid(QPainter& p) {
    PaintClipPicture(p, QRectF(0, 0, kGrid, kGrid), kind);
}

TGridPicture ClipPictureOf(TClipPicture kind) {
    switch (kind) {
        case TClipPicture::Bitmap:
            return ClipPictureOnGrid<TClipPicture::Bitmap>;
        case TClipPicture::TextWithAddress:
            return ClipPictureOnGrid<TClipPicture::TextWithAddress>;
        case TClipPicture::DropFiles:
            return ClipPictureOnGrid<TClipPicture::DropFiles>;
        case TClipPicture::Metafile:
            return ClipPictureOnGrid<TClipPicture::Metafile>;
        case TClipPicture::Text:
            break;
    }
    return ClipPictureOnGrid<TClipPicture::Text>;
}

// One icon per picture, made on first use: the engines keep their renderings.
QIcon CachedIcon(TGridPicture picture) {
    static QHash<quintptr, QIcon> made;
    const auto key = reinterpret_cast<quintptr>(picture);
    auto found = made.constFind(key);
    if (found != made.constEnd()) {
        return *found;
    }
    QIcon icon(new TDrawnIconEngine(picture));
    made.insert(key, icon);
    return icon;
}

}  // namespace

QIcon DrawnIcon(TGridPicture picture) {
    return CachedIcon(picture);
}

void PaintGridPicture(QPainter& painter, const QRectF& rect, TGridPicture picture) {
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0 || !picture) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    painter.scale(side / kGrid, side / kGrid);
    picture(painter);
    painter.restore();
}

void PaintCategoryIcon(QPainter& painter, const QRectF& rect, TCategoryIcon kind) {
    PaintGridPicture(painter, rect, CategoryPicture(kind));
}

QIcon CategoryIcon(TCategoryIcon kind) {
    return CachedIcon(CategoryPicture(kind));
}

QIcon ClipPictureIcon(TClipPicture kind) {
    return CachedIcon(ClipPictureOf(kind));
}

}  // namespace icons
