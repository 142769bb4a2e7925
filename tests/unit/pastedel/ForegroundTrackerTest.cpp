#include <gtest/gtest.h>

#include <QTest>

#include "paste/ForegroundTracker.h"
#include "platform/fake/FakePlatform.h"

namespace {

class ForegroundTrackerTest : public ::testing::Test {
  protected:
    platform::FakeWindows windows;
    int runs = 0;
    TForegroundTracker tracker{windows, [this] { ++runs; }};

    // Lets queued answers run.
    void Settle() { QTest::qWait(20); }
    void Report(bool watching = true) {
        ASSERT_TRUE(windows.watcher);
        windows.watcher(watching);
    }
};

TEST_F(ForegroundTrackerTest, ReportedChangesAreFollowedWithoutATimer) {
    windows.reportsChanges = true;
    tracker.Start();
    EXPECT_FALSE(tracker.Polling());
    Settle();
    EXPECT_EQ(runs, 1) << "the window in front at start is looked at once";

    // Nothing happens while nothing changes, however long.
    QTest::qWait(3 * TForegroundTracker::kPollIntervalMs);
    EXPECT_EQ(runs, 1);
    Report();
    Report();
    EXPECT_EQ(runs, 3);

    tracker.Stop();
    EXPECT_FALSE(windows.watcher) << "the watch ends with the tracker";
}

TEST_F(ForegroundTrackerTest, ChangesDuringACaptureAreLookedAtOnceAfter) {
    windows.reportsChanges = true;
    tracker.Start();
    Settle();
    tracker.Pause();
    Report();
    Report();
    EXPECT_EQ(runs, 1);
    tracker.Resume();
    Settle();
    EXPECT_EQ(runs, 2);

    // A pause with nothing changed costs nothing.
    tracker.Pause();
    tracker.Resume();
    Settle();
    EXPECT_EQ(runs, 2);
}

TEST_F(ForegroundTrackerTest, PollsOnlyWhereTheDesktopReportsNothing) {
    tracker.Start();
    EXPECT_TRUE(tracker.Polling());
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs >= 2; }, 5000));
    tracker.Pause();
    EXPECT_FALSE(tracker.Polling());
    tracker.Resume();
    EXPECT_TRUE(tracker.Polling());

    // A window manager that comes later brings its events, and the timer stops.
    windows.reportsChanges = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tracker.Polling(); }, 5000));
    const int before = runs;
    Report();
    EXPECT_EQ(runs, before + 1);

    // One that goes away leaves the tracker asking again.
    windows.reportsChanges = false;
    Report(false);
    EXPECT_TRUE(tracker.Polling());
}

TEST_F(ForegroundTrackerTest, NothingRunsAfterStop) {
    windows.reportsChanges = true;
    tracker.Start();
    tracker.Stop();
    Settle();
    EXPECT_EQ(runs, 0);
    tracker.Resume();
    EXPECT_FALSE(tracker.Polling());
}

}  // namespace
