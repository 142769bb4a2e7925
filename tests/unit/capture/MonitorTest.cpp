#include "CaptureFixture.h"

// Whether a clipboard change is captured, and what every change does regardless.
TEST_F(CaptureTest, TheDecisionToCapture) {
    struct Case {
        const char* what;
        bool captureOn;
        bool skip;
        bool ownedByUs;
        bool mainInFront;
        bool browserVisible;
        bool captured;
    };
    const std::vector<Case> cases{
        {"another program's copy", true, false, false, false, false, true},
        {"capture off", false, false, false, false, false, false},
        {"skip flag", true, true, false, false, false, false},
        {"our own clipboard write", true, false, true, false, false, false},
        {"a copy in the main window", true, false, false, true, false, false},
        {"a copy in the built-in browser", true, false, false, true, true, true},
        {"browser visible but skipped", true, true, false, true, true, false},
        {"browser visible, capture off", false, false, false, true, true, false},
        {"browser shown behind another program", true, false, true, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        monitor.SetCaptureOn(c.captureOn);
        if (c.skip) {
            monitor.SetSkipNextCapture();
        }
        desk.clipboard.ownedByUs = c.ownedByUs;
        host.mainInFront = c.mainInFront;
        desk.windows.foreground = c.mainInFront ? kMain : kEditor;
        host.browserVisible = c.browserVisible;
        host.log.clear();
        const size_t before = Clips().size();
        const qint64 copies = monitor.CopiesMade();
        CopyText(QStringLiteral("copy %1").arg(n++));
        EXPECT_EQ(Clips().size(), before + (c.captured ? 1 : 0));
        EXPECT_EQ(monitor.CopiesMade(), copies + 1);
        EXPECT_EQ(host.log.first(), QStringLiteral("pause timer"));
        EXPECT_EQ(host.log.last(), QStringLiteral("restart timer"));
        EXPECT_FALSE(monitor.SkipNextCapture());
        if (c.captured) {
            EXPECT_EQ(Clips()[0].Window, c.mainInFront ? QStringLiteral("Hoardwell")
                                                       : QStringLiteral("notes.txt - Editor"));
        }
    }
}

TEST_F(CaptureTest, TheSkipFlagSwallowsExactlyOneChange) {
    monitor.SetSkipNextCapture();
    CopyText(QStringLiteral("pasted by us"));
    CopyText(QStringLiteral("typed by the user"));
    ASSERT_EQ(Clips().size(), 1u);
    EXPECT_EQ(Clips()[0].Name, QStringLiteral("typed by the user"));
}

TEST_F(CaptureTest, ToggleCaptureFlipsBothMarksAndTheStoredSetting) {
    ASSERT_TRUE(monitor.CaptureOn());
    monitor.ToggleCapture();
    EXPECT_FALSE(monitor.CaptureOn());
    EXPECT_EQ(store.GetSetting(QStringLiteral("CaptureOff")), QStringLiteral("1"));
    CopyText(QStringLiteral("while off"));
    EXPECT_TRUE(Clips().empty());

    monitor.ToggleCapture();
    EXPECT_TRUE(monitor.CaptureOn());
    EXPECT_EQ(store.GetSetting(QStringLiteral("CaptureOff")), QStringLiteral("0"));
    EXPECT_EQ(host.log.filter(QStringLiteral("checked")),
              (QStringList{QStringLiteral("checked off"), QStringLiteral("checked on")}));
    CopyText(QStringLiteral("while on"));
    EXPECT_EQ(Clips().size(), 1u);
}

TEST_F(CaptureTest, AStoreErrorIsRaisedAfterTheMonitorRecovers) {
    store.Execute(QStringLiteral("DROP TABLE BLOBS"));
    monitor.SetSkipNextCapture();
    CopyText(QStringLiteral("skipped"));
    host.log.clear();
    EXPECT_THROW(CopyText(QStringLiteral("fails to store")), EStoreError);
    EXPECT_EQ(host.log.last(), QStringLiteral("restart timer"));
    EXPECT_FALSE(monitor.SkipNextCapture());
}

TEST_F(CaptureTest, JoiningTheWatchPrefersTheListener) {
    EXPECT_TRUE(monitor.ListenerMode());
    EXPECT_TRUE(desk.watch.listening);
    monitor.ReconnectClipboardChain();  // no effect in listener mode
    EXPECT_FALSE(desk.watch.inChain);
    monitor.LeaveClipboardWatch();
    EXPECT_FALSE(desk.watch.listening);

    platform::FakePlatform chainOnly;
    chainOnly.watch.hasListener = false;
    TClipboardMonitor chained{
        chainOnly.watch, chainOnly.clipboard, chainOnly.windows, store, pipeline, host};
    chained.JoinClipboardWatch();
    EXPECT_FALSE(chained.ListenerMode());
    EXPECT_TRUE(chainOnly.watch.inChain);
    chained.ReconnectClipboardChain();
    EXPECT_TRUE(chainOnly.watch.inChain);
    chainOnly.watch.Change();
    EXPECT_EQ(chained.CopiesMade(), 1);
    chained.LeaveClipboardWatch();
    EXPECT_FALSE(chainOnly.watch.inChain);
}
