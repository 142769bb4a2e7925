// Rectangle arithmetic of screen capture.
#include <gtest/gtest.h>

#include <QPainter>

#include "tools/ScreenCaptureGeometry.h"

namespace {

TEST(NormalizedDrag, EveryDirectionGivesTheSameRectangle) {
    const QRect expected(QPoint(10, 20), QPoint(110, 70));  // both end pixels included
    const struct {
        QPoint start, end;
    } drags[] = {
        {{10, 20}, {110, 70}},  // down-right
        {{110, 70}, {10, 20}},  // up-left
        {{110, 20}, {10, 70}},  // down-left
        {{10, 70}, {110, 20}},  // up-right
    };
    for (const auto& d : drags) {
        EXPECT_EQ(NormalizedDrag(d.start, d.end), expected)
            << d.start.x() << "," << d.start.y() << " -> " << d.end.x() << "," << d.end.y();
    }
    EXPECT_EQ(NormalizedDrag({5, 5}, {5, 5}), QRect(5, 5, 1, 1));
    EXPECT_EQ(NormalizedDrag({-30, -10}, {-40, 5}), QRect(QPoint(-40, -10), QPoint(-30, 5)));
}

TEST(VirtualDesktop, SpansScreensWhereverTheyLie) {
    EXPECT_EQ(VirtualDesktopRect({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}),
              QRect(0, 0, 3200, 1080));
    // A screen left of and above the primary one.
    EXPECT_EQ(VirtualDesktopRect({QRect(0, 0, 1920, 1080), QRect(-1280, -200, 1280, 1024)}),
              QRect(-1280, -200, 3200, 1280));
    EXPECT_TRUE(VirtualDesktopRect({}).isEmpty());
}

TEST(ClampToDesktop, KeepsOnlyThePartOnTheDesktop) {
    const QRect desktop(-100, 0, 300, 200);
    EXPECT_EQ(ClampToDesktop(QRect(-150, -20, 100, 100), desktop), QRect(-100, 0, 50, 80));
    EXPECT_EQ(ClampToDesktop(QRect(150, 150, 100, 100), desktop), QRect(150, 150, 50, 50));
    EXPECT_TRUE(ClampToDesktop(QRect(500, 500, 10, 10), desktop).isEmpty());
}

TEST(ToDevicePixels, RoundsOutwardAtFractionalRatios) {
    EXPECT_EQ(ToDevicePixels(QRect(10, 20, 30, 40), 1.0), QRect(10, 20, 30, 40));
    EXPECT_EQ(ToDevicePixels(QRect(10, 20, 30, 40), 2.0), QRect(20, 40, 60, 80));
    // 1.5: 3 -> 4.5 (down to 4), 3 + 3 = 6 -> 9.
    EXPECT_EQ(ToDevicePixels(QRect(3, 3, 3, 3), 1.5), QRect(4, 4, 5, 5));
    EXPECT_TRUE(ToDevicePixels(QRect(), 2.0).isEmpty());
}

TEST(SelectionInPicture, MapsGlobalSelectionsIntoThePicture) {
    // Desktop starting left of the primary screen, drawn at ratio 2.
    const QRect desktop(-100, 0, 300, 200);
    const QSize picture(600, 400);
    EXPECT_EQ(SelectionInPicture(QRect(-100, 0, 10, 10), desktop, 2.0, picture),
              QRect(0, 0, 20, 20));
    EXPECT_EQ(SelectionInPicture(QRect(150, 150, 100, 100), desktop, 2.0, picture),
              QRect(500, 300, 100, 100));
    EXPECT_TRUE(SelectionInPicture(QRect(400, 0, 10, 10), desktop, 2.0, picture).isEmpty());
}

QImage Filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(ComposeDesktop, TwoScreensSideBySideMakeOnePicture) {
    qreal ratio = 0;
    const QImage all = ComposeDesktop({{QRect(0, 0, 200, 100), Filled({200, 100}, Qt::red)},
                                       {QRect(200, 20, 100, 60), Filled({100, 60}, Qt::blue)}},
                                      &ratio);
    EXPECT_EQ(ratio, 1.0);
    ASSERT_EQ(all.size(), QSize(300, 100));
    EXPECT_EQ(all.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(all.pixelColor(199, 99), QColor(Qt::red));
    EXPECT_EQ(all.pixelColor(200, 20), QColor(Qt::blue));
    EXPECT_EQ(all.pixelColor(299, 79), QColor(Qt::blue));
    EXPECT_EQ(all.pixelColor(250, 10), QColor(Qt::black));  // no screen there
}

TEST(ComposeDesktop, ScreenLeftOfPrimaryAndMixedRatios) {
    qreal ratio = 0;
    // The left screen has twice the pixel density; the other one is scaled up to it.
    const QImage all = ComposeDesktop({{QRect(-100, 0, 100, 50), Filled({200, 100}, Qt::green)},
                                       {QRect(0, 0, 100, 50), Filled({100, 50}, Qt::blue)}},
                                      &ratio);
    EXPECT_EQ(ratio, 2.0);
    ASSERT_EQ(all.size(), QSize(400, 100));
    EXPECT_EQ(all.pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(all.pixelColor(199, 99), QColor(Qt::green));
    EXPECT_EQ(all.pixelColor(200, 0), QColor(Qt::blue));
    EXPECT_EQ(all.pixelColor(399, 99), QColor(Qt::blue));

    EXPECT_TRUE(ComposeDesktop({{QRect(0, 0, 10, 10), QImage()}}, &ratio).isNull());
}

}  // namespace
