#include <QCoreApplication>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// A window of another X client, named and mapped through a connection of its own.
class ForeignWindow {
  public:
    explicit ForeignWindow(const char* title) : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_) != 0)
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        id = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, screen->root, 100, 100, 200, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        Rename(title);
        xcb_map_window(c_, id);
        xcb_flush(c_);
    }
    ~ForeignWindow() { xcb_disconnect(c_); }
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    void Rename(const char* title) {
        const xcb_atom_t name = platform::x11::Atom(c_, "_NET_WM_NAME");
        const xcb_atom_t utf8 = platform::x11::Atom(c_, "UTF8_STRING");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id, name, utf8, 8,
                            uint32_t(std::strlen(title)), title);
        xcb_flush(c_);
    }

    xcb_window_t id = XCB_WINDOW_NONE;

  private:
    xcb_connection_t* c_;
};

uint32_t OurEventMask(xcb_window_t w) {
    xcb_connection_t* c = platform::x11::Connection();
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const uint32_t mask = reply ? reply->your_event_mask : 0;
    std::free(reply);
    return mask;
}

TEST_F(X11WindowsTest, ForegroundWatchFollowsSwitchesAndTitles) {
    QWidget ours;
    ours.setWindowTitle(QStringLiteral("Hoardwell watch"));
    ASSERT_TRUE(x11test::ShowActive(ours, windows));
    ForeignWindow other("Foreign first");
    ASSERT_NE(other.id, xcb_window_t(XCB_WINDOW_NONE));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.IsVisible(other.id); }, kWaitMs));
    // The manager may give a new window the focus: the watch starts with ours in front, so
    // that the switch below is a change.
    ASSERT_TRUE(windows.SetForeground(ours.winId()));

    // What the tracker would answer at each report.
    std::vector<std::pair<platform::WinId, QString>> seen;
    ASSERT_TRUE(windows.WatchForeground([&](bool watching) {
        EXPECT_TRUE(watching);
        const platform::WinId front = windows.Foreground();
        seen.emplace_back(front, windows.Text(front));
    }));
    auto last = [&] { return seen.empty() ? std::pair<platform::WinId, QString>() : seen.back(); };

    ASSERT_TRUE(windows.SetForeground(other.id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return last().first == other.id; }, kWaitMs));
    EXPECT_EQ(last().second, QStringLiteral("Foreign first"));

    other.Rename("Foreign renamed");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return last() ==
                   std::make_pair(platform::WinId(other.id), QStringLiteral("Foreign renamed"));
        },
        kWaitMs));

    ASSERT_TRUE(windows.SetForeground(ours.winId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return last().first == ours.winId(); }, kWaitMs));
    EXPECT_EQ(last().second, QStringLiteral("Hoardwell watch"));
    // The other client's window is ours to watch only while it is in front.
    EXPECT_TRUE(QTest::qWaitFor([&] { return OurEventMask(other.id) == 0; }, kWaitMs));

    // A title change of a window not in front is no change of the foreground.
    const size_t reports = seen.size();
    other.Rename("Foreign in the back");
    QTest::qWait(300);
    EXPECT_EQ(seen.size(), reports);

    windows.StopWatchingForeground();
    ASSERT_TRUE(windows.SetForeground(other.id));
    QTest::qWait(300);
    EXPECT_EQ(seen.size(), reports) << "nothing is reported after the watch ended";
}

}  // namespace
