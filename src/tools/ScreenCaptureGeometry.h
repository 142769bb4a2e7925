#pragma once
// Rectangle arithmetic of screen capture: the virtual desktop, drags in any direction and the
// step from logical coordinates to the pixels of a grabbed picture.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

// The smallest rectangle holding every screen (logical coordinates; may start left of or
// above 0,0).
QRect VirtualDesktopRect(const QList<QRect>& screens);

// The rectangle a drag from `start` to `end` covers, whichever way it went; both end pixels
// belong to it. A drag back to its starting pixel covers that one pixel.
QRect NormalizedDrag(QPoint start, QPoint end);

// The part of `rect` on the desktop; empty when none is.
QRect ClampToDesktop(const QRect& rect, const QRect& desktop);

// A logical rectangle in device pixels at `ratio`: the left and top edges rounded down, the
// right and bottom rounded up, so no pixel the rectangle touches is lost.
QRect ToDevicePixels(const QRect& logical, qreal ratio);

// The pixels of a picture of the desktop (`desktop` in logical coordinates, drawn at `ratio`)
// under the global logical rectangle `selection`; empty when it lies off the picture.
QRect SelectionInPicture(const QRect& selection, const QRect& desktop, qreal ratio,
                         QSize pictureSize);

// One screen's grab: its logical geometry and its picture in device pixels.
struct TScreenGrab {
    QRect geometry;
    QImage image;
};

// The whole desktop as one picture. The ratio is the largest of the screens'; screens at a
// smaller one are scaled up to it, and parts of the desktop no screen covers are black.
// `ratio` receives it. A null picture when no screen gave a picture.
QImage ComposeDesktop(const QList<TScreenGrab>& grabs, qreal* ratio);
