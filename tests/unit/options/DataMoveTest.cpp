#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

#include "platform/fake/FakePlatform.h"
#include "store/ClipStore.h"
#include "store/Settings.h"
#include "support/TestSupport.h"
#include "ui/DataMove.h"

namespace {

const QString kDataDirKey = kRegistrySettingsKey + QStringLiteral("|DataDir");

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class DataMoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldDir = root.File(QStringLiteral("old"));
        ASSERT_TRUE(QDir().mkpath(oldDir));
        store.Open(oldDir + QStringLiteral("/hoardwell.db3"));
        store.PutSetting(QStringLiteral("Marker"), QStringLiteral("kept"));
        // Enough rows that the file spans several pages and the log holds commits.
        for (int i = 0; i < 200; ++i) {
            store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name) VALUES (1, ?)"),
                          {QStringLiteral("clip %1").arg(i)});
        }
    }

    qint64 ClipCount() {
        TQueryCursor c = store.Query(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA"));
        return c.Step() ? c.ColumnInt64(0) : -1;
    }

    // The store still answers and takes writes on its old file.
    void ExpectOldStoreWorks() {
        ASSERT_TRUE(store.IsOpen());
        EXPECT_EQ(store.Path(), oldDir + QStringLiteral("/hoardwell.db3"));
        EXPECT_EQ(store.GetSetting(QStringLiteral("Marker")), QStringLiteral("kept"));
        EXPECT_EQ(ClipCount(), 200);
        store.PutSetting(QStringLiteral("After"), QStringLiteral("1"));
        EXPECT_EQ(store.GetSetting(QStringLiteral("After")), QStringLiteral("1"));
        EXPECT_FALSE(registry.values.contains(kDataDirKey));
    }

    testsupport::TempDir root;
    QString oldDir;
    TClipStore store;
    platform::FakeRegistry registry;
};

TEST_F(DataMoveTest, MovesDatabaseAndDataFilesToNewFolder) {
    WriteFile(oldDir + QStringLiteral("/_history"), "https://example.org\n");
    WriteFile(oldDir + QStringLiteral("/_emails"), "a@example.org\n");
    const QString newDir = root.File(QStringLiteral("new/deeper"));  // does not exist yet

    TDataMoveResult result = MoveDataLocation(store, oldDir, newDir, registry);

    ASSERT_TRUE(result.moved) << result.error.toStdString();
    EXPECT_TRUE(result.leftBehind.isEmpty()) << result.leftBehind.join(u',').toStdString();
    EXPECT_EQ(store.Path(), newDir + QStringLiteral("/hoardwell.db3"));
    EXPECT_EQ(store.GetSetting(QStringLiteral("Marker")), QStringLiteral("kept"));
    EXPECT_EQ(ClipCount(), 200);
    EXPECT_EQ(registry.values.value(kDataDirKey), newDir);
    EXPECT_FALSE(QFileInfo::exists(oldDir + QStringLiteral("/hoardwell.db3")));
    EXPECT_FALSE(QFileInfo::exists(oldDir + QStringLiteral("/_history")));
    EXPECT_EQ(ReadAll(newDir + QStringLiteral("/_history")), QByteArray("https://example.org\n"));
    EXPECT_EQ(ReadAll(newDir + QStringLiteral("/_emails")), QByteArray("a@example.org\n"));
    EXPECT_FALSE(QFileInfo::exists(newDir + QStringLiteral("/hoardwell.db3.moving")));
    EXPECT_EQ(testsupport::UnixMode(newDir + QStringLiteral("/hoardwell.db3")), 0600);
    EXPECT_EQ(testsupport::UnixMode(newDir), 0700);
}

TEST_F(DataMoveTest, UnwritableTargetKeepsOldStoreAndDataDir) {
    // A folder cannot be made below a plain file, whoever runs the test.
    WriteFile(root.File(QStringLiteral("plain")), "x");
    const QString newDir = root.File(QStringLiteral("plain/data"));

    TDataMoveResult result = MoveDataLocation(store, oldDir, newDir, registry);

    EXPECT_FALSE(result.moved);
    EXPECT_TRUE(result.error.contains(QStringLiteral("cannot be created")))
        << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QStringLiteral("goes on using")));
    ExpectOldStoreWorks();
}

TEST_F(DataMoveTest, CopyFailureAfterClosingReopensOldDatabase) {
    // The copy's temporary name is taken by a folder, so the copy itself fails after the
    // store was closed.
    const QString newDir = root.File(QStringLiteral("new"));
    ASSERT_TRUE(QDir().mkpath(newDir + QStringLiteral("/hoardwell.db3.moving")));

    TDataMoveResult result = MoveDataLocation(store, oldDir, newDir, registry);

    EXPECT_FALSE(result.moved);
    EXPECT_TRUE(result.error.contains(QStringLiteral("could not be copied")))
        << result.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(newDir + QStringLiteral("/hoardwell.db3")));
    ExpectOldStoreWorks();
}

TEST_F(DataMoveTest, FolderHoldingADatabaseIsRefusedAndLeftAlone) {
    const QString newDir = root.File(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(newDir));
    WriteFile(newDir + QStringLiteral("/hoardwell.db3"), "someone else's clips");

    EXPECT_FALSE(CheckDataTarget(newDir).isEmpty());
    TDataMoveResult result = MoveDataLocation(store, oldDir, newDir, registry);

    EXPECT_FALSE(result.moved);
    EXPECT_TRUE(result.error.contains(QStringLiteral("already holds")))
        << result.error.toStdString();
    EXPECT_EQ(ReadAll(newDir + QStringLiteral("/hoardwell.db3")),
              QByteArray("someone else's clips"));
    ExpectOldStoreWorks();
}

TEST_F(DataMoveTest, DataFileAlreadyAtTargetIsNotOverwritten) {
    WriteFile(oldDir + QStringLiteral("/_history"), "old history");
    const QString newDir = root.File(QStringLiteral("new"));
    ASSERT_TRUE(QDir().mkpath(newDir));
    WriteFile(newDir + QStringLiteral("/_history"), "new history");

    TDataMoveResult result = MoveDataLocation(store, oldDir, newDir, registry);

    ASSERT_TRUE(result.moved) << result.error.toStdString();
    EXPECT_EQ(result.leftBehind, QStringList{oldDir + QStringLiteral("/_history")});
    EXPECT_EQ(ReadAll(oldDir + QStringLiteral("/_history")), QByteArray("old history"));
    EXPECT_EQ(ReadAll(newDir + QStringLiteral("/_history")), QByteArray("new history"));
}

// The copy runs beside a store that stays open and in use; what is written meanwhile is in
// the moved database.
TEST_F(DataMoveTest, StoreStaysInUseDuringTheCopyAndNothingWrittenMeanwhileIsLost) {
    const QString newDir = root.File(QStringLiteral("new"));
    int runs = 0;
    TDataMoveResult result = MoveDataLocation(
        store, oldDir, newDir, registry, [&](const TCopyJob& job, TCopyProgress& progress) {
            TCopyOutcome outcome = TCopyOutcome::Failed;
            std::thread worker([&] { outcome = job(progress); });
            // This thread goes on using the store, as the window does while the copy runs.
            if (runs++ == 0) {
                store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name) VALUES (1, ?)"),
                              {QStringLiteral("captured while copying")});
            }
            EXPECT_EQ(store.GetSetting(QStringLiteral("Marker")), QStringLiteral("kept"));
            worker.join();
            EXPECT_EQ(progress.permille.load(), 1000);
            return outcome;
        });
    ASSERT_TRUE(result.moved) << result.error.toStdString();
    EXPECT_EQ(runs, 2);  // the copy that missed the new clip was made again
    EXPECT_EQ(store.Path(), newDir + QStringLiteral("/hoardwell.db3"));
    EXPECT_EQ(ClipCount(), 201);
    TClipStore reopened;
    store.Close();
    reopened.Open(newDir + QStringLiteral("/hoardwell.db3"));
    TQueryCursor c = reopened.Query(
        QStringLiteral("SELECT COUNT(*) FROM CLIPDATA WHERE Name = 'captured while copying'"));
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.ColumnInt64(0), 1);
    EXPECT_EQ(testsupport::UnixMode(newDir + QStringLiteral("/hoardwell.db3")), 0600);
}

TEST_F(DataMoveTest, CancelledCopyLeavesEverythingAsItWas) {
    const QString newDir = root.File(QStringLiteral("new"));
    TDataMoveResult result = MoveDataLocation(store, oldDir, newDir, registry,
                                              [](const TCopyJob& job, TCopyProgress& progress) {
                                                  progress.cancel = true;
                                                  return job(progress);
                                              });
    EXPECT_FALSE(result.moved);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(QDir(newDir).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(oldDir + QStringLiteral("/hoardwell.db3")));
    ExpectOldStoreWorks();
}

TEST(SameFolderTest, ComparesFoldersNotSpellings) {
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("a"))));
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("a")), dir.File(QStringLiteral("link"))));
    struct Case {
        QString a, b;
        bool same;
    };
    const QList<Case> cases = {
        {dir.File(QStringLiteral("a")), dir.File(QStringLiteral("a/")), true},
        {dir.File(QStringLiteral("a")), dir.File(QStringLiteral("a/../a")), true},
        {dir.File(QStringLiteral("a")), dir.File(QStringLiteral("link")), true},
        {dir.File(QStringLiteral("a")), dir.File(QStringLiteral("b")), false},
        {QStringLiteral("/no/such/x"), QStringLiteral("/no/such/x/"), true},
        {QStringLiteral("/no/such/x"), QStringLiteral("/no/such/y"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameFolder(c.a, c.b), c.same) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
}

}  // namespace
