#include <QCoreApplication>
#include <QLabel>
#include <algorithm>

#include "X11TestUtil.h"

namespace {

using x11test::kWaitMs;

bool Contains(const std::vector<platform::WinId>& list, platform::WinId w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

class X11WindowsTest : public ::testing::Test {
  protected:
    void SetUp() override { SKIP_WITHOUT_X(); }
    platform::X11Windows windows;
};

TEST_F(X11WindowsTest, ForegroundTitleAndProcessOfOurWindow) {
    QWidget first;
    first.setWindowTitle(QStringLiteral("Hoardwell first"));
    QWidget second;
    second.setWindowTitle(QStringLiteral("Hoardwell second — ünïcødé"));
    ASSERT_TRUE(x11test::ShowActive(first, windows));
    ASSERT_TRUE(x11test::ShowActive(second, windows));

    // Activation by id, as MagicPaste does it, waits until the manager has acted.
    EXPECT_TRUE(windows.SetForeground(first.winId()));
    EXPECT_EQ(windows.Foreground(), first.winId());
    EXPECT_TRUE(windows.SetForeground(second.winId()));
    EXPECT_EQ(windows.Foreground(), second.winId());

    const platform::WinId w = second.winId();
    EXPECT_EQ(windows.Text(w), second.windowTitle());
    EXPECT_FALSE(windows.ClassName(w).isEmpty());
    EXPECT_TRUE(windows.IsVisible(w));
    EXPECT_EQ(windows.ProcessOf(w), QCoreApplication::applicationPid());
    EXPECT_EQ(windows.ExecutablePath(w), QCoreApplication::applicationFilePath());
    EXPECT_EQ(windows.Parent(w), 0u);

    const auto top = windows.TopLevelWindows();
    ASSERT_TRUE(Contains(top, w));
    ASSERT_TRUE(Contains(top, first.winId()));
    // Top of the stack first: the window just activated comes before the other one.
    EXPECT_LT(std::find(top.begin(), top.end(), w),
              std::find(top.begin(), top.end(), first.winId()));

    const QRect rect = windows.Rect(w);
    EXPECT_TRUE(rect.contains(second.geometry())) << rect.x() << "," << rect.y();
}

TEST_F(X11WindowsTest, NativeChildIsADescendant) {
    QWidget top;
    top.setWindowTitle(QStringLiteral("Hoardwell parent"));
    top.resize(200, 100);
    QLabel child(QStringLiteral("child"), &top);
    child.setAttribute(Qt::WA_NativeWindow);
    child.setGeometry(10, 20, 50, 30);
    ASSERT_TRUE(x11test::ShowActive(top, windows));

    const auto below = windows.Descendants(top.winId());
    ASSERT_TRUE(Contains(below, child.winId()));
    EXPECT_EQ(windows.Parent(child.winId()), top.winId());
    EXPECT_TRUE(windows.IsVisible(child.winId()));
    const QRect rect = windows.Rect(child.winId());
    EXPECT_EQ(rect.topLeft(), child.mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(rect.size(), QSize(50, 30));
}

TEST_F(X11WindowsTest, MinimiseRestoreHideAndShow) {
    QWidget w;
    w.setWindowTitle(QStringLiteral("Hoardwell minimise"));
    ASSERT_TRUE(x11test::ShowActive(w, windows));
    const platform::WinId id = w.winId();
    EXPECT_FALSE(windows.IsMinimised(id));

    w.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.IsMinimised(id); }, kWaitMs));
    EXPECT_TRUE(windows.IsVisible(id));  // minimised windows still count as visible

    windows.Restore(id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.IsMinimised(id); }, kWaitMs));

    windows.Hide(id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.IsVisible(id); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Contains(windows.TopLevelWindows(), id); }, kWaitMs));
    windows.Show(id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.IsVisible(id); }, kWaitMs));
}

TEST_F(X11WindowsTest, VanishedWindowAnswersDefaults) {
    platform::WinId gone = 0;
    {
        QWidget w;
        w.setWindowTitle(QStringLiteral("Hoardwell short-lived"));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kWaitMs));
        gone = w.winId();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(windows.SetForeground(gone));
    EXPECT_TRUE(windows.Text(gone).isEmpty());
    EXPECT_FALSE(windows.IsVisible(gone));
    EXPECT_TRUE(windows.Rect(gone).isNull());
    EXPECT_EQ(windows.ProcessOf(gone), 0);
    EXPECT_TRUE(windows.Descendants(gone).empty());
    windows.RaiseWithoutMove(gone);
    windows.Hide(gone);
    windows.Restore(gone);
    EXPECT_NE(platform::x11::Connection(), nullptr);  // no error broke the connection
}

}  // namespace
