#include "tools/ScreenCaptureGeometry.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

QRect VirtualDesktopRect(const QList<QRect>& screens) {
    QRect all;
    for (const QRect& r : screens) {
        all = all.united(r);
    }
    return all;
}

QRect NormalizedDrag(QPoint start, QPoint end) {
    return QRect(QPoint(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                 QPoint(std::max(start.x(), end.x()), std::max(start.y(), end.y())));
}

QRect ClampToDesktop(const QRect& rect, const QRect& desktop) {
    return rect.normalized().intersected(desktop);
}

QRect ToDevicePixels(const QRect& logical, qreal ratio) {
    if (logical.isEmpty()) {
        return {};
    }
    const int left = int(std::floor(logical.x() * ratio));
    const int top = int(std::floor(logical.y() * ratio));
    const int right = int(std::ceil((qreal(logical.x()) + logical.width()) * ratio));
    const int bottom = int(std::ceil((qreal(logical.y()) + logical.height()) * ratio));
    return QRect(left, top, right - left, bottom - top);
}

QRect SelectionInPicture(const QRect& selection, const QRect& desktop, qreal ratio,
                         QSize pictureSize) {
    const QRect onDesktop = ClampToDesktop(selection, desktop);
    if (onDesktop.isEmpty()) {
        return {};
    }
    const QRect device = ToDevicePixels(onDesktop.translated(-desktop.topLeft()), ratio);
    return device.intersected(QRect(QPoint(0, 0), pictureSize));
}

QImage ComposeDesktop(const QList<TScreenGrab>& grabs, qreal* ratio) {
    QList<QRect> screens;
    qreal r = 1.0;
    for (const TScreenGrab& g : grabs) {
        if (g.image.isNull() || g.geometry.isEmpty()) {
            continue;
        }
        screens << g.geometry;
        r = std::max(r, qreal(g.image.width()) / g.geometry.width());
    }
    if (ratio) {
        *ratio = r;
    }
    if (screens.isEmpty()) {
        return {};
    }
    const QRect desktop = VirtualDesktopRect(screens);
    const QRect canvasRect = ToDevicePixels(QRect(QPoint(0, 0), desktop.size()), r);
    QImage canvas(canvasRect.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const TScreenGrab& g : grabs) {
        if (g.image.isNull() || g.geometry.isEmpty()) {
            continue;
        }
        QImage image = g.image;
        image.setDevicePixelRatio(1.0);
        const QRect target = ToDevicePixels(g.geometry.translated(-desktop.topLeft()), r);
        if (target.size() == image.size()) {
            painter.drawImage(target.topLeft(), image);
        } else {
            painter.drawImage(target, image);
        }
    }
    painter.end();
    return canvas;
}
