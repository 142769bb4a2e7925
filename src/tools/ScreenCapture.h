#pragma once
// Screen capture to the clipboard: the whole virtual desktop, or an area the user drags out on
// a frozen picture of it. The program gets out of the way while the screen is grabbed.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

namespace platform {
class IClipboard;
}

// A picture of the whole desktop.
struct TDesktopGrab {
    QImage image;   // device pixels
    QRect desktop;  // logical geometry of the virtual desktop
    qreal ratio = 1.0;
};

// Grabs every screen and puts the pictures together. A null image when the system gives no
// screen picture (as under pure Wayland).
TDesktopGrab GrabVirtualDesktop();

// What capture needs from the main window.
class IScreenCaptureHost {
  public:
    virtual ~IScreenCaptureHost() = default;
    // Minimises the program's windows, remembering how they were.
    virtual void HideForCapture() = 0;
    // Brings the windows back as they were before HideForCapture.
    virtual void RestoreAfterCapture() = 0;
    // Parent of the error box.
    virtual QWidget* CaptureMessageParent() = 0;
};

// The usual host: minimises one window (the main window) and brings it back in the state it
// had; a window that was hidden (in the notification area) stays as it is.
class TWindowCaptureHost : public IScreenCaptureHost {
  public:
    explicit TWindowCaptureHost(QWidget& window) : window_(window) {}
    void HideForCapture() override;
    void RestoreAfterCapture() override;
    QWidget* CaptureMessageParent() override { return &window_; }

  private:
    QWidget& window_;
    bool wasShown_ = false;
    Qt::WindowStates states_;
};

// The full-screen overlay on which an area is dragged out: the frozen desktop, a cross
// cursor and a rubber band. Escape or the right button cancels.
class TScreenAreaOverlay : public QWidget {
    Q_OBJECT

  public:
    explicit TScreenAreaOverlay(const TDesktopGrab& grab, QWidget* parent = nullptr);

    // Shows the overlay over the desktop and waits for the user: the chosen pixels of the
    // grabbed picture, or nothing when cancelled.
    std::optional<QRect> Exec();

    // The finished selection in the overlay's coordinates; empty while none is made.
    QRect Selection() const { return selection_; }
    // The band being dragged, in the overlay's coordinates.
    QRect Band() const;
    bool Dragging() const { return dragging_; }
    bool Done() const { return done_; }
    // The selection in pixels of the grabbed picture.
    QRect SelectionInImage() const;

  signals:
    void Finished(bool accepted);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Finish(bool accepted);

    TDesktopGrab grab_;
    QPoint anchor_;
    QPoint current_;
    QRect selection_;
    bool dragging_ = false;
    bool done_ = false;
    bool accepted_ = false;
};

class TScreenCapture {
  public:
    // Wait after minimising, before grabbing, in milliseconds.
    static constexpr int kDefaultDelay = 500;

    // Without a clipboard writer the application's clipboard is used.
    TScreenCapture(IScreenCaptureHost& host, platform::IClipboard* clipboard);

    // "Capture Screen": the whole desktop to the clipboard. Answers the picture; null when
    // the screen could not be grabbed (the user was told).
    QImage CaptureScreen1Click();
    // "Capture Screen Area": a dragged rectangle to the clipboard. Null when cancelled (the
    // clipboard is left alone) or when the screen could not be grabbed.
    QImage CaptureScreenArea1Click();

    void SetDelay(int milliseconds) { delay_ = milliseconds; }
    // Tests replace the grab and the user's choice of area (in pixels of the picture).
    void SetGrabber(std::function<TDesktopGrab()> grab) { grab_ = std::move(grab); }
    void SetAreaPicker(std::function<std::optional<QRect>(const TDesktopGrab&)> pick) {
        pick_ = std::move(pick);
    }

  private:
    void Wait();
    std::optional<TDesktopGrab> GrabOrReport();
    void PutOnClipboard(const QImage& image);

    IScreenCaptureHost& host_;
    platform::IClipboard* clipboard_;
    int delay_ = kDefaultDelay;
    std::function<TDesktopGrab()> grab_;
    std::function<std::optional<QRect>(const TDesktopGrab&)> pick_;
};
