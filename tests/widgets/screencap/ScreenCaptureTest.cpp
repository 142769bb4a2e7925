// The area overlay driven with the mouse and keyboard, and the capture commands over the fake
// clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "dialogs/MessageBox.h"
#include "platform/fake/FakePlatform.h"
#include "tools/ScreenCapture.h"
#include "tools/ScreenCaptureGeometry.h"

namespace {

// Four coloured quarters, so that a crop shows where it came from.
QImage Quarters(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2, h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QColor c =
                y < h ? (x < w ? Qt::red : Qt::green) : (x < w ? Qt::blue : Qt::yellow);
            image.setPixelColor(x, y, c);
        }
    }
    return image;
}

TDesktopGrab Grab(QRect desktop, qreal ratio) {
    TDesktopGrab g;
    g.desktop = desktop;
    g.ratio = ratio;
    g.image = Quarters(desktop.size() * ratio);
    return g;
}

void Drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

TEST(ScreenAreaOverlay, DragInEitherDirectionSelectsTheSamePixels) {
    const TDesktopGrab grab = Grab(QRect(-200, 0, 400, 300), 2.0);
    QRect results[2];
    const QPoint a(300, 200), b(100, 50);
    for (int i = 0; i < 2; ++i) {
        TScreenAreaOverlay overlay(grab);
        overlay.show();
        QSignalSpy finished(&overlay, &TScreenAreaOverlay::Finished);
        i == 0 ? Drag(&overlay, a, b) : Drag(&overlay, b, a);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_TRUE(finished.at(0).at(0).toBool());
        EXPECT_TRUE(overlay.Done());
        EXPECT_EQ(overlay.Selection(), QRect(QPoint(100, 50), QPoint(300, 200)));
        results[i] = overlay.SelectionInImage();
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], QRect(200, 100, 402, 302));
}

TEST(ScreenAreaOverlay, ShowsTheFrozenScreenWithTheBandUndimmed) {
    const TDesktopGrab grab = Grab(QRect(0, 0, 400, 300), 1.0);
    TScreenAreaOverlay overlay(grab);
    overlay.show();
    EXPECT_EQ(overlay.geometry(), grab.desktop);
    EXPECT_EQ(overlay.cursor().shape(), Qt::CrossCursor);
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(&overlay, QPoint(120, 100));
    EXPECT_TRUE(overlay.Dragging());
    EXPECT_EQ(overlay.Band(), QRect(QPoint(20, 20), QPoint(120, 100)));

    const QImage shown = overlay.grab().toImage();
    const QColor inside = shown.pixelColor(60, 60);
    const QColor outside = shown.pixelColor(10, 280);  // blue quarter, dimmed
    EXPECT_EQ(inside, QColor(Qt::red));
    EXPECT_LT(outside.blue(), 255);
    EXPECT_GT(outside.blue(), 100);
    EXPECT_LT(outside.red(), 40);
}

TEST(ScreenAreaOverlay, EscapeRightClickAndBareClicks) {
    const TDesktopGrab grab = Grab(QRect(0, 0, 400, 300), 1.0);
    {
        TScreenAreaOverlay overlay(grab);
        overlay.show();
        QSignalSpy finished(&overlay, &TScreenAreaOverlay::Finished);
        // A click without a drag chooses nothing and leaves the overlay waiting.
        QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_FALSE(overlay.Done());
        QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(&overlay, QPoint(90, 90));
        QTest::keyClick(&overlay, Qt::Key_Escape);  // cancels mid-drag too
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(finished.at(0).at(0).toBool());
        EXPECT_TRUE(overlay.Selection().isEmpty());
        QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(90, 90));
        EXPECT_EQ(finished.count(), 1);
    }
    {
        TScreenAreaOverlay overlay(grab);
        overlay.show();
        QSignalSpy finished(&overlay, &TScreenAreaOverlay::Finished);
        QTest::mouseClick(&overlay, Qt::RightButton, {}, QPoint(50, 50));
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(finished.at(0).at(0).toBool());
    }
    {
        // A drag past the overlay's edge is cut at the desktop.
        TScreenAreaOverlay overlay(grab);
        overlay.show();
        Drag(&overlay, QPoint(350, 250), QPoint(450, 350));
        EXPECT_EQ(overlay.Selection(), QRect(QPoint(350, 250), QPoint(399, 299)));
    }
}

// Plays the user once the overlay is on screen (it appears only after the grab). Gives up
// after a few seconds by closing it, which cancels.
void WhenOverlayShown(std::function<void(QWidget*)> play) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, play] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("ScreenAreaOverlay") && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                if (++*tries < 500) {
                    play(w);
                } else {
                    w->close();
                }
                return;
            }
        }
        if (++*tries >= 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

class FakeCaptureHost : public IScreenCaptureHost {
  public:
    explicit FakeCaptureHost(platform::FakeClipboard& clipboard) : clipboard_(clipboard) {}
    void HideForCapture() override { events << QStringLiteral("hide"); }
    void RestoreAfterCapture() override {
        events << QStringLiteral("restore writes=%1").arg(clipboard_.writes);
    }
    QWidget* CaptureMessageParent() override { return nullptr; }

    QStringList events;

  private:
    platform::FakeClipboard& clipboard_;
};

class ScreenCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        capture.SetDelay(0);
        capture.SetGrabber([this] {
            ++grabs;
            EXPECT_EQ(host.events.value(host.events.size() - 1), QStringLiteral("hide"));
            return grab;
        });
    }

    platform::FakeClipboard clipboard;
    FakeCaptureHost host{clipboard};
    TScreenCapture capture{host, &clipboard};
    TDesktopGrab grab = Grab(QRect(0, 0, 400, 300), 1.0);
    int grabs = 0;
};

TEST_F(ScreenCaptureTest, WholeScreenGoesToTheClipboardBeforeTheWindowComesBack) {
    const QImage result = capture.CaptureScreen1Click();
    EXPECT_EQ(grabs, 1);
    EXPECT_EQ(result, grab.image);
    EXPECT_EQ(clipboard.writes, 1);
    ASSERT_TRUE(clipboard.content.bitmap.has_value());
    EXPECT_EQ(*clipboard.content.bitmap, grab.image);
    EXPECT_FALSE(clipboard.content.text.has_value());
    EXPECT_EQ(host.events,
              (QStringList{QStringLiteral("hide"), QStringLiteral("restore writes=1")}));
}

TEST_F(ScreenCaptureTest, AreaDraggedOnTheOverlayIsCroppedFromTheFrozenScreen) {
    bool driven = false;
    WhenOverlayShown([&](QWidget* w) {
        driven = true;
        Drag(w, QPoint(299, 199), QPoint(150, 100));  // up-left, over the middle
    });
    const QImage result = capture.CaptureScreenArea1Click();
    EXPECT_TRUE(driven);
    ASSERT_EQ(result.size(), QSize(150, 100));
    EXPECT_EQ(result, grab.image.copy(QRect(QPoint(150, 100), QPoint(299, 199))));
    EXPECT_EQ(result.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(result.pixelColor(149, 99), QColor(Qt::yellow));
    ASSERT_TRUE(clipboard.content.bitmap.has_value());
    EXPECT_EQ(*clipboard.content.bitmap, result);
    EXPECT_EQ(host.events,
              (QStringList{QStringLiteral("hide"), QStringLiteral("restore writes=1")}));
}

TEST_F(ScreenCaptureTest, EscapeOnTheOverlayLeavesTheClipboardAlone) {
    bool driven = false;
    WhenOverlayShown([&](QWidget* w) {
        driven = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_TRUE(capture.CaptureScreenArea1Click().isNull());
    EXPECT_TRUE(driven);
    EXPECT_EQ(clipboard.writes, 0);
    EXPECT_EQ(host.events,
              (QStringList{QStringLiteral("hide"), QStringLiteral("restore writes=0")}));
}

TEST_F(ScreenCaptureTest, ChosenAreaIsKeptInsideThePicture) {
    capture.SetAreaPicker([](const TDesktopGrab&) { return QRect(350, 250, 500, 500); });
    const QImage result = capture.CaptureScreenArea1Click();
    EXPECT_EQ(result.size(), QSize(50, 50));
    EXPECT_EQ(result.pixelColor(0, 0), QColor(Qt::yellow));
}

TEST_F(ScreenCaptureTest, ScreenThatCannotBeGrabbedIsReported) {
    hwui::TScriptedMessages messages;
    grab = TDesktopGrab();
    EXPECT_TRUE(capture.CaptureScreen1Click().isNull());
    EXPECT_TRUE(capture.CaptureScreenArea1Click().isNull());
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("The screen could not be captured."),
                                             QStringLiteral("The screen could not be captured.")}));
    EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Error);
    EXPECT_EQ(clipboard.writes, 0);
    EXPECT_EQ(host.events.count(QStringLiteral("restore writes=0")), 2);
}

TEST(ScreenCapture, WithoutAPlatformWriterTheApplicationClipboardIsUsed) {
    platform::FakeClipboard unused;
    FakeCaptureHost host(unused);
    TScreenCapture capture(host, nullptr);
    capture.SetDelay(0);
    const TDesktopGrab grab = Grab(QRect(0, 0, 64, 48), 1.0);
    capture.SetGrabber([&] { return grab; });
    capture.CaptureScreen1Click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              grab.image);
}

TEST(WindowCaptureHost, MinimisesAShownWindowAndBringsItBackAsItWas) {
    QWidget window;
    window.show();
    window.setWindowState(Qt::WindowMaximized);
    TWindowCaptureHost host(window);
    host.HideForCapture();
    EXPECT_TRUE(window.isMinimized());
    host.RestoreAfterCapture();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);

    // A window hidden in the notification area is left hidden.
    window.hide();
    host.HideForCapture();
    host.RestoreAfterCapture();
    EXPECT_FALSE(window.isVisible());
}

TEST(GrabVirtualDesktop, CoversEveryScreen) {
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens()) {
        screens << s->geometry();
    }
    const TDesktopGrab grab = GrabVirtualDesktop();
    ASSERT_FALSE(grab.image.isNull());
    EXPECT_EQ(grab.desktop, VirtualDesktopRect(screens));
    EXPECT_EQ(grab.image.size(),
              ToDevicePixels(QRect(QPoint(0, 0), grab.desktop.size()), grab.ratio).size());
}

}  // namespace
