#include "tools/ScreenCapture.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "dialogs/MessageBox.h"
#include "platform/Platform.h"
#include "tools/ScreenCaptureGeometry.h"

TDesktopGrab GrabVirtualDesktop() {
    QList<TScreenGrab> grabs;
    QList<QRect> covered;
    for (QScreen* screen : QGuiApplication::screens()) {
        TScreenGrab g{screen->geometry(), screen->grabWindow(0).toImage()};
        if (!g.image.isNull()) {
            covered << g.geometry;
        }
        grabs << g;
    }
    TDesktopGrab result;
    result.image = ComposeDesktop(grabs, &result.ratio);
    result.desktop = VirtualDesktopRect(covered);
    return result;
}

// ---- TWindowCaptureHost -----------------------------------------------------------------

void TWindowCaptureHost::HideForCapture() {
    wasShown_ = window_.isVisible() && !window_.isMinimized();
    states_ = window_.windowState();
    if (wasShown_) {
        window_.showMinimized();
    }
}

void TWindowCaptureHost::RestoreAfterCapture() {
    if (!wasShown_) {
        return;
    }
    wasShown_ = false;
    window_.setWindowState(states_ & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

// ---- TScreenAreaOverlay -----------------------------------------------------------------

TScreenAreaOverlay::TScreenAreaOverlay(const TDesktopGrab& grab, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::BypassWindowManagerHint | Qt::Tool),
      grab_(grab) {
    setObjectName(QStringLiteral("ScreenAreaOverlay"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(grab_.desktop);
}

QRect TScreenAreaOverlay::Band() const {
    if (dragging_) {
        return ClampToDesktop(NormalizedDrag(anchor_, current_), rect());
    }
    return selection_;
}

QRect TScreenAreaOverlay::SelectionInImage() const {
    return SelectionInPicture(selection_.translated(grab_.desktop.topLeft()), grab_.desktop,
                              grab_.ratio, grab_.image.size());
}

std::optional<QRect> TScreenAreaOverlay::Exec() {
    setGeometry(grab_.desktop);
    show();
    raise();
    activateWindow();
    setFocus();
    // Escape must reach the overlay even where the window manager gives it no focus.
    grabKeyboard();
    if (!done_) {
        QEventLoop loop;
        connect(this, &TScreenAreaOverlay::Finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    releaseKeyboard();
    hide();
    if (!accepted_) {
        return std::nullopt;
    }
    const QRect pixels = SelectionInImage();
    if (pixels.isEmpty()) {
        return std::nullopt;
    }
    return pixels;
}

void TScreenAreaOverlay::Finish(bool accepted) {
    if (done_) {
        return;
    }
    done_ = true;
    accepted_ = accepted;
    dragging_ = false;
    if (!accepted) {
        selection_ = QRect();
    }
    update();
    emit Finished(accepted);
}

void TScreenAreaOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), grab_.image);
    const QRect band = Band();
    // Dim all but the band, so the chosen area stands out.
    QRegion dim(rect());
    if (!band.isEmpty()) {
        dim -= QRegion(band);
    }
    painter.setClipRegion(dim);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
    painter.setClipping(false);
    if (!band.isEmpty()) {
        painter.setPen(QPen(QColor(255, 255, 255), 1, Qt::SolidLine));
        painter.drawRect(band.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::DashLine));
        painter.drawRect(band.adjusted(0, 0, -1, -1));
        const QString size = QStringLiteral("%1 x %2").arg(band.width()).arg(band.height());
        const QFontMetrics fm(font());
        QRect label(band.left(), band.top() - fm.height() - 4, fm.horizontalAdvance(size) + 8,
                    fm.height() + 2);
        if (label.top() < 0) {
            label.moveTop(band.bottom() + 3);
        }
        painter.fillRect(label, QColor(0, 0, 0, 160));
        painter.setPen(Qt::white);
        painter.drawText(label, Qt::AlignCenter, size);
    }
}

void TScreenAreaOverlay::mousePressEvent(QMouseEvent* event) {
    if (done_) {
        return;
    }
    if (event->button() == Qt::RightButton) {
        Finish(false);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        anchor_ = current_ = event->position().toPoint();
        dragging_ = true;
        update();
    }
}

void TScreenAreaOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        current_ = event->position().toPoint();
        update();
    }
}

void TScreenAreaOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        return;
    }
    current_ = event->position().toPoint();
    dragging_ = false;
    // A click without a drag chooses nothing; the overlay waits for a real drag.
    if (current_ == anchor_) {
        update();
        return;
    }
    selection_ = ClampToDesktop(NormalizedDrag(anchor_, current_), rect());
    Finish(!selection_.isEmpty());
}

void TScreenAreaOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Finish(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TScreenAreaOverlay::closeEvent(QCloseEvent* event) {
    Finish(false);
    event->accept();
}

// ---- TScreenCapture ---------------------------------------------------------------------

TScreenCapture::TScreenCapture(IScreenCaptureHost& host, platform::IClipboard* clipboard)
    : host_(host), clipboard_(clipboard) {}

void TScreenCapture::Wait() {
    // The window manager needs a moment to take the windows off the screen.
    if (delay_ <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(delay_, &loop, &QEventLoop::quit);
    loop.exec();
}

std::optional<TDesktopGrab> TScreenCapture::GrabOrReport() {
    TDesktopGrab grab = grab_ ? grab_() : GrabVirtualDesktop();
    if (grab.image.isNull() || grab.desktop.isEmpty()) {
        host_.RestoreAfterCapture();
        hwui::Error(host_.CaptureMessageParent(),
                    QStringLiteral("The screen could not be captured."));
        return std::nullopt;
    }
    return grab;
}

void TScreenCapture::PutOnClipboard(const QImage& image) {
    if (clipboard_) {
        platform::ClipboardWrite content;
        content.bitmap = image;
        clipboard_->Write(content);
    } else {
        QGuiApplication::clipboard()->setImage(image);
    }
}

QImage TScreenCapture::CaptureScreen1Click() {
    host_.HideForCapture();
    Wait();
    const auto grab = GrabOrReport();
    if (!grab) {
        return {};
    }
    PutOnClipboard(grab->image);
    host_.RestoreAfterCapture();
    return grab->image;
}

QImage TScreenCapture::CaptureScreenArea1Click() {
    host_.HideForCapture();
    Wait();
    const auto grab = GrabOrReport();
    if (!grab) {
        return {};
    }
    std::optional<QRect> area;
    if (pick_) {
        area = pick_(*grab);
    } else {
        TScreenAreaOverlay overlay(*grab);
        area = overlay.Exec();
    }
    if (area) {
        *area = area->intersected(grab->image.rect());
    }
    if (!area || area->isEmpty()) {
        host_.RestoreAfterCapture();
        return {};
    }
    const QImage result = grab->image.copy(*area);
    // Let the overlay leave the screen before the program comes back.
    Wait();
    PutOnClipboard(result);
    host_.RestoreAfterCapture();
    return result;
}
