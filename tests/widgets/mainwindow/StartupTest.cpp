#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/fake/FakePlatform.h"
#include "store/Settings.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "ui/ClipViewer.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"
#include "ui/WelcomePage.h"

namespace {

class StartupTest : public TMainWindowFixture {
  protected:
    QString DataDir() const { return dir.File("appdata/Hoardwell"); }

    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(StartupTest, FirstStartCreatesTheStoreLoadsSettingsAndJoinsTheClipboard) {
    auto w = Start();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_TRUE(w->CreationComplete());
    EXPECT_EQ(w->DataDir(), DataDir());
    EXPECT_EQ(testsupport::UnixMode(DataDir()), 0700);
    EXPECT_EQ(testsupport::UnixMode(DataDir() + "/hoardwell.db3"), 0600);
    EXPECT_EQ(w->Store().GetSetting("NumClips"), "10");
    EXPECT_EQ(w->StatusPanelText(1), "MagicPaste Off");
    EXPECT_TRUE(w->ListenerMode());
    EXPECT_TRUE(platform.watch.listening);
    EXPECT_EQ(w->CopiesMade(), 0);
    platform.watch.Change();
    platform.watch.Change();
    EXPECT_EQ(w->CopiesMade(), 2);
    // Alt+Up and Alt+Down under their atoms
    quint16 prev = platform.hotkeys.atoms.Find("HPPrevClip");
    quint16 next = platform.hotkeys.atoms.Find("HPNextClip");
    ASSERT_NE(prev, 0);
    EXPECT_EQ(platform.hotkeys.registered[prev].modifiers, platform::ModAlt);
    EXPECT_EQ(platform.hotkeys.registered[prev].virtualKey, 0x26u);
    EXPECT_EQ(platform.hotkeys.registered[next].virtualKey, 0x28u);
}

TEST_F(StartupTest, AStoreThatIsNotADatabaseIsReportedAndLeftUntouched) {
    QDir().mkpath(DataDir());
    const QByteArray junk = QByteArray("not a database\n").repeated(300);
    {
        QFile f(DataDir() + "/hoardwell.db3");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    auto w = Start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("not a database")) << errors[0].toStdString();
    EXPECT_FALSE(w->CreationComplete());
    w.reset();  // closing must not write into the damaged file either
    EXPECT_EQ(ReadAll(DataDir() + "/hoardwell.db3"), junk);
}

TEST_F(StartupTest, ANonNumericSettingEndsCreationWithTheConversionMessage) {
    {
        auto w = Start();
        w->Store().PutSetting("NumClips", "ten");
    }
    errors.clear();
    auto w = Start();
    EXPECT_EQ(errors, QStringList{"'ten' is not a valid integer value"});
    EXPECT_FALSE(w->CreationComplete());
    EXPECT_FALSE(platform.watch.listening);  // the later steps did not run
}

TEST_F(StartupTest, ADataFolderThatCannotBeCreatedIsNamed) {
    QFile blocker(dir.File("appdata/Hoardwell"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    platform.shell.appData = dir.File("appdata");
    platform.registry.values.clear();
    auto w = Start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(DataDir())) << errors[0].toStdString();
}

TEST_F(StartupTest, OnlyTheExactActivateMessageBringsTheWindowBack) {
    auto w = Start();
    w->ShowAtStart();
    w->hide();
    w->HandleInstanceMessage("Hoardwell_Activate_Message ");
    w->HandleInstanceMessage("hello");
    EXPECT_FALSE(w->isVisible());
    w->HandleInstanceMessage("Hoardwell_Activate_Message");
    EXPECT_TRUE(w->isVisible());
}

TEST_F(StartupTest, ClosingSavesTheLayoutDeletesBakTmpAndReleasesHotkeys) {
    QString bakPath;
    {
        auto w = Start();
        bakPath = w->DataDir() + "/bak.tmp";
        QFile bak(bakPath);
        ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
        bak.close();
        w->ShowAtStart();
        w->resize(700, 500);
        w->FullPane(true);
    }  // the window closes here
    EXPECT_FALSE(QFile::exists(bakPath));
    EXPECT_EQ(platform.hotkeys.atoms.Find("HPPrevClip"), 0);
    EXPECT_TRUE(platform.hotkeys.registered.empty());

    TClipStore store;
    store.Open(DataDir() + "/hoardwell.db3");
    EXPECT_EQ(store.GetSetting("Width"), "700");
    EXPECT_EQ(store.GetSetting("Height"), "500");
    // full-pane view was left first, so the tree width is the normal one
    EXPECT_GT(store.GetSetting("VSplit").toInt(), 0);
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(store.GetSetting(QString("Col%1").arg(i)).isEmpty()) << i;
    }
}

TEST_F(StartupTest, TheSavedLayoutIsRestoredAtTheNextStart) {
    Start();  // creates the store; closing it stores the layout it had
    {
        TClipStore store;
        store.Open(DataDir() + "/hoardwell.db3");
        store.PutSetting("Width", "720");
        store.PutSetting("Height", "530");
        store.PutSetting("VSplit", "150");
    }
    auto w = Start();
    w->ShowAtStart();
    EXPECT_EQ(w->width(), 720);
    EXPECT_EQ(w->height(), 530);
}

TEST_F(StartupTest, StartMinimisedNeverShowsTheWindow) {
    { auto w = Start(); }
    {
        TClipStore store;
        store.Open(DataDir() + "/hoardwell.db3");
        store.PutSetting("StartMin", "1");
    }
    auto w = Start();
    w->ShowAtStart();
    EXPECT_FALSE(w->isVisible());
    w->HandleInstanceMessage("Hoardwell_Activate_Message");
    EXPECT_TRUE(w->isVisible());
}

// A second start during start-up (a message box lets it through) is answered once the window
// is shown: it comes forward instead of going to the tray.
TEST_F(StartupTest, AnActivateMessageDuringStartUpIsNotLost) {
    { auto w = Start(); }
    {
        TClipStore store;
        store.Open(DataDir() + "/hoardwell.db3");
        store.PutSetting("StartMin", "1");
    }
    auto w = Start();
    w->HandleInstanceMessage("Hoardwell_Activate_Message");
    w->ShowAtStart();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->HiddenToTray());
}

TEST_F(StartupTest, RetentionRunsAtStartAndTheBackupAtExitWhenAsked) {
    Start();  // creates the store
    {
        TClipStore store;
        store.Open(DataDir() + "/hoardwell.db3");
        store.Execute(
            "INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'Old', 'D00001')");
        qint64 cat = store.LastInsertRowId(TConnection::Statement);
        store.Execute(
            "INSERT INTO CLIPDATA (CatID, Name, Date, Type) VALUES (?, 'stale', '01/02/2020 "
            "10:00:00', 'Text')",
            {cat});
        store.PutSetting("Backup", "1");
    }
    {
        auto w = Start();
        TQueryCursor c = w->Store().Query("SELECT count(*) FROM CLIPDATA WHERE Name = 'stale'");
        ASSERT_TRUE(c.Step());
        EXPECT_EQ(c.ColumnInt(0), 0);
    }
    QDir backups(DataDir() + "/Backups");
    QStringList stamps = backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(stamps.size(), 1);
    EXPECT_TRUE(QFile::exists(backups.filePath(stamps[0] + "/hoardwell.db3")));
}

TEST(WelcomePage, WrittenOnceAndNeverOverwritten) {
    testsupport::TempDir dir;
    QString path = EnsureWelcomePage(dir.Path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(f.readAll());
    f.close();
    EXPECT_TRUE(html.contains("Welcome to Hoardwell"));
    EXPECT_EQ(html.count("<a href="), 3);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    EnsureWelcomePage(dir.Path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "mine");
}

TEST(WelcomePage, HistoryReadsOneAddressALine) {
    testsupport::TempDir dir;
    EXPECT_TRUE(ReadBrowserHistory(dir.Path()).isEmpty());
    QFile f(dir.File("_history"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("http://a.example/\r\n\r\nhttp://b.example/x\n");
    f.close();
    EXPECT_EQ(ReadBrowserHistory(dir.Path()),
              QStringList({"http://a.example/", "http://b.example/x"}));
}

// The newest clip, shown as the window is created, is shown in part when it is long: a line
// of a million characters without a blank once kept the window from appearing for a minute.
TEST_F(StartupTest, ALongNewestClipIsShownInPartAtStart) {
    const QString text = QStringLiteral("A few words\n") + QString(1 << 20, u'x');
    {
        auto first = Start();
        AddStoredClip(*first, "long", text, DefaultCategory(*first));
    }
    auto w = Start();
    ASSERT_TRUE(w->CreationComplete()) << errors.join("|").toStdString();
    w->ShowAtStart();
    EXPECT_TRUE(w->Viewer().PartShown());
    EXPECT_EQ(w->Viewer().EditView->toPlainText(), text.left(TClipViewer::kDefaultShowLimit));
}

}  // namespace
