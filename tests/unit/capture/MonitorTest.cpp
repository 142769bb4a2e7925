#include <QFile>
#include <QTest>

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

// The watch calls the monitor from the event loop, as the program wires it. A store that
// fails ends that capture only: reported once, nothing earlier harmed, no part of the copy
// left behind, and capture works again as soon as the cause is gone.
TEST_F(CaptureTest, AStoreErrorIsReportedOnceAndCaptureResumesWhenTheCauseIsGone) {
    const QString path = dir.File(QStringLiteral("hoardwell.db3"));
    TClipStore other;  // another program with the same file open
    auto fillTheDisk = [&](bool full) {
        // The file may not grow beyond what it has: a real SQLITE_FULL on both connections.
        QString limit = QStringLiteral("1073741823");
        if (full) {
            TQueryCursor pages = store.Query(QStringLiteral("PRAGMA page_count"));
            pages.Step();
            limit = QString::number(pages.ColumnInt64(0));
        }
        store.Execute(QStringLiteral("PRAGMA max_page_count = ") + limit);
        store.Execute(QStringLiteral("PRAGMA max_page_count = ") + limit, {}, TConnection::Blob);
    };
    struct Case {
        const char* what;
        std::function<void()> cause;
        std::function<void()> cure;
        bool kept;  // the copy waits and is stored once the cause is gone
        const char* reason;
    };
    const std::vector<Case> cases{
        {"a full disk", [&] { fillTheDisk(true); }, [&] { fillTheDisk(false); }, true, "is full"},
        {"another program holds a write lock",
         [&] {
             other.Open(path);
             other.Execute(QStringLiteral("BEGIN IMMEDIATE"));
         },
         [&] { other.Close(); }, true, "another program is using the database"},
        {"a missing table",
         [&] { store.Execute(QStringLiteral("ALTER TABLE BLOBS RENAME TO BLOBS_AWAY")); },
         [&] { store.Execute(QStringLiteral("ALTER TABLE BLOBS_AWAY RENAME TO BLOBS")); }, false,
         "no such table"},
        {"the data folder moved away",
         [&] { ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved"))); },
         [&] { ASSERT_TRUE(QFile::rename(path + QStringLiteral(".moved"), path)); }, false,
         "was deleted or moved"},
    };
    // A large text, so that its payload needs pages of its own.
    const QString bulk = QStringLiteral(" and more").repeated(4000);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString earlier = QStringLiteral("earlier %1").arg(n);
        const QString lost = QStringLiteral("copy %1").arg(n++) + bulk;
        CopyText(earlier);
        ASSERT_EQ(Clips()[0].Name, earlier);
        const qint64 earlierId = Clips()[0].Id;
        const size_t before = Clips().size();

        c.cause();
        host.log.clear();
        host.reports.clear();
        CopyFromTheEventLoop(lost);
        ASSERT_EQ(host.reports.size(), 1);
        EXPECT_TRUE(host.reports[0].startsWith(QStringLiteral("problem: ")));
        EXPECT_TRUE(host.reports[0].contains(QString::fromUtf8(c.reason)))
            << host.reports[0].toStdString();
        EXPECT_EQ(monitor.LastEnd(), c.kept ? TCaptureEnd::Pending : TCaptureEnd::NotStored);
        EXPECT_EQ(pipeline.PendingCount(), c.kept ? 1u : 0u);
        EXPECT_EQ(host.log.last(), QStringLiteral("restart timer"));
        EXPECT_FALSE(monitor.SkipNextCapture());
        EXPECT_EQ(Clips().size(), before);

        c.cure();
        EXPECT_EQ(Debris(), QStringList());  // the failed capture took its rows back at once
        if (c.kept) {
            // The copy waiting is stored by itself once the store takes it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return pipeline.PendingCount() == 0; }, 10000));
        }
        // Copied again: stored now, or a repeat of the copy that waited.
        CopyFromTheEventLoop(lost);
        const std::vector<TClipRecord> now = Clips();
        ASSERT_EQ(now.size(), before + 1);
        EXPECT_EQ(now[0].Name, lost.left(200));
        EXPECT_EQ(PayloadText(now[0].Id), lost);
        EXPECT_EQ(now[1].Id, earlierId);
        EXPECT_EQ(PayloadText(earlierId), earlier);
        EXPECT_EQ(Debris(), QStringList());
    }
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
