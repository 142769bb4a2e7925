#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include "StoreRows.h"
#include "store/Backup.h"
#include "store/Settings.h"
#include "support/TestSupport.h"

using namespace retentiontest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class BackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dataDir = dir.Path();
        store.Open(dataDir + QStringLiteral("/hoardwell.db3"));
        qint64 cat = AddCategory(store, QStringLiteral("Hoardwell"), QStringLiteral("N00000"));
        AddClip(store, cat);
        AddClip(store, cat);
    }

    QDateTime At(int seconds) const { return base.addSecs(seconds); }
    QString Folder(const QString& relative) const { return BackupFolderPath(dataDir, relative); }
    bool HasCopy(const QString& relative) const {
        return QFile::exists(Folder(relative) + QStringLiteral("/hoardwell.db3"));
    }
    QStringList Recorded() { return ReadListSetting(store, kBakFilesSetting); }
    QStringList FoldersOnDisk() const {
        return QDir(dataDir + QStringLiteral("/Backups"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // n backups, one second apart from `first`, each keeping `numBaks`.
    QStringList MakeBackups(int n, int numBaks, int first = 0) {
        QStringList made;
        for (int i = 0; i < n; ++i) {
            made << BackupDatabase(dataDir, store, numBaks, At(first + i));
        }
        return made;
    }

    testsupport::TempDir dir;
    QString dataDir;
    TClipStore store;
    const QDateTime base{QDate(2010, 8, 25), QTime(18, 34, 30)};
};

mode_t ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

struct TDump {
    QStringList clips;
    std::vector<std::pair<qint64, QByteArray>> payloads;
    bool operator==(const TDump&) const = default;
};

TDump Dump(TClipStore& store) {
    TDump dump;
    TQueryCursor clips = store.Query(
        QStringLiteral("SELECT ROWID, CatID, Name, Date, Type FROM CLIPDATA ORDER BY ROWID"));
    while (clips.Step()) {
        QStringList cells;
        for (int i = 0; i < 5; ++i) {
            cells << clips.ColumnText(i);
        }
        dump.clips << cells.join(QLatin1Char('|'));
    }
    TQueryCursor blobs =
        store.Query(QStringLiteral("SELECT ClipID, ITEM FROM BLOBS ORDER BY ROWID"));
    while (blobs.Step()) {
        dump.payloads.emplace_back(blobs.ColumnInt64(0), blobs.ColumnBlob(1));
    }
    return dump;
}

TEST_F(BackupTest, CopiesIntoAStampedPrivateFolderAndRecordsTheStoredForm) {
    QString relative = BackupDatabase(dataDir, store, 3, base);

    EXPECT_EQ(relative, QStringLiteral("\\Backups\\20100825183430"));
    EXPECT_EQ(store.GetSetting(QStringLiteral("BakFiles")),
              QStringLiteral("\\Backups\\20100825183430\r\n"));
    EXPECT_TRUE(HasCopy(relative));
    EXPECT_EQ(FoldersOnDisk(), QStringList{QStringLiteral("20100825183430")});
    EXPECT_EQ(ModeOf(dataDir + QStringLiteral("/Backups")), mode_t(0700));
    EXPECT_EQ(ModeOf(Folder(relative)), mode_t(0700));
    EXPECT_EQ(ModeOf(Folder(relative) + QStringLiteral("/hoardwell.db3")), mode_t(0600));
    EXPECT_EQ(BackupReportText(dataDir, relative), QStringLiteral("Database Files Backed Up to ") +
                                                       dataDir +
                                                       QStringLiteral("/Backups/20100825183430"));
}

TEST_F(BackupTest, FourthBackupWithThreeKeptRemovesTheFirst) {
    QStringList made = MakeBackups(4, 3);

    EXPECT_EQ(Recorded(), made.mid(1));
    EXPECT_FALSE(QDir(Folder(made[0])).exists());
    for (const QString& kept : made.mid(1)) {
        EXPECT_TRUE(HasCopy(kept)) << kept.toStdString();
    }
    EXPECT_EQ(FoldersOnDisk().size(), 3);
}

TEST_F(BackupTest, LoweringTheCountRemovesEveryExtraOldBackup) {
    QStringList made = MakeBackups(5, 5);
    made << BackupDatabase(dataDir, store, 2, At(10));

    EXPECT_EQ(Recorded(), made.mid(4));
    EXPECT_EQ(FoldersOnDisk(),
              (QStringList{QStringLiteral("20100825183434"), QStringLiteral("20100825183440")}));
}

TEST_F(BackupTest, ZeroBackupsRemovesEvenTheNewOne) {
    MakeBackups(1, 3);
    QString relative = BackupDatabase(dataDir, store, 0, At(5));

    EXPECT_EQ(relative, QStringLiteral("\\Backups\\20100825183435"));
    EXPECT_THAT(Recorded(), IsEmpty());
    EXPECT_THAT(FoldersOnDisk(), IsEmpty());
}

TEST_F(BackupTest, BackupsInOneSecondNeverShareAFolder) {
    QString first = BackupDatabase(dataDir, store, 2, base);
    QString second = BackupDatabase(dataDir, store, 2, base);
    EXPECT_EQ(first, QStringLiteral("\\Backups\\20100825183430"));
    EXPECT_EQ(second, QStringLiteral("\\Backups\\20100825183431"));
    EXPECT_EQ(Recorded(), (QStringList{first, second}));

    // Rotating the first out must leave the second's copy in place.
    QString third = BackupDatabase(dataDir, store, 2, base);
    EXPECT_EQ(third, QStringLiteral("\\Backups\\20100825183432"));
    EXPECT_EQ(Recorded(), (QStringList{second, third}));
    EXPECT_FALSE(QDir(Folder(first)).exists());
    EXPECT_TRUE(HasCopy(second));
    EXPECT_TRUE(HasCopy(third));
}

TEST_F(BackupTest, AFolderAlreadyOnDiskIsNotReused) {
    QString taken = Folder(QStringLiteral("\\Backups\\20100825183430"));
    ASSERT_TRUE(QDir().mkpath(taken));
    QFile other(taken + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    QString relative = BackupDatabase(dataDir, store, 3, base);

    EXPECT_EQ(relative, QStringLiteral("\\Backups\\20100825183431"));
    EXPECT_TRUE(QFile::exists(taken + QStringLiteral("/notes.txt")));
    EXPECT_FALSE(QFile::exists(taken + QStringLiteral("/hoardwell.db3")));
}

// Rows enough for many pages, and payloads that span overflow pages.
void FillStore(TClipStore& store) {
    store.Execute(QStringLiteral("BEGIN"));  // one commit for the lot keeps the test quick
    qint64 cat = AddCategory(store, QStringLiteral("Big"), QStringLiteral("N00000"));
    for (int i = 0; i < 300; ++i) {
        AddClipDated(store, cat, QStringLiteral("clip %1").arg(i),
                     QByteArray(1000 + i * 37, char('a' + i % 26)));
    }
    AddClipDated(store, cat, QStringLiteral("large"), QByteArray(300 * 1024, '\x5a'));
    store.Execute(QStringLiteral("COMMIT"));
}

void ExpectValidCopyOf(const QString& path, const TDump& expected) {
    ASSERT_TRUE(QFile::exists(path));
    TClipStore copy;
    copy.Open(path);
    TQueryCursor check = copy.Query(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), QStringLiteral("ok"));
    check.Finish();
    EXPECT_TRUE(Dump(copy) == expected);
}

TEST_F(BackupTest, CopyIsConsistentWhileBothConnectionsHaveOpenReadCursors) {
    FillStore(store);
    TDump before = Dump(store);
    TQueryCursor reader =
        store.Query(QStringLiteral("SELECT ClipID FROM BLOBS"), {}, TConnection::Blob);
    ASSERT_TRUE(reader.Step());
    TQueryCursor lister = store.Query(QStringLiteral("SELECT ROWID FROM CLIPDATA"));
    ASSERT_TRUE(lister.Step());

    QString target = dir.File(QStringLiteral("copy.db3"));
    CopyLiveDatabase(store.Path(), target);

    EXPECT_TRUE(reader.Step()) << "the readers go on where they were";
    EXPECT_TRUE(lister.Step());
    reader.Finish();
    lister.Finish();
    EXPECT_EQ(ModeOf(target), mode_t(0600));
    ExpectValidCopyOf(target, before);
    AddClip(store, 1);  // the store is writable again once its readers are done
}

TEST_F(BackupTest, CopyNeverOverwritesAnExistingFile) {
    QString target = dir.File(QStringLiteral("existing.db3"));
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();

    EXPECT_THROW(CopyLiveDatabase(store.Path(), target), EStoreError);

    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
}

TEST_F(BackupTest, BackupOfTheOpenStoreIsAValidDatabaseWithTheSameRows) {
    FillStore(store);
    store.LoadTreeState();  // the second connection is open too, idle
    TDump before = Dump(store);

    QString relative = BackupDatabase(dataDir, store, 3, base);

    ExpectValidCopyOf(Folder(relative) + QStringLiteral("/hoardwell.db3"), before);
}

TEST_F(BackupTest, WhenTheListCannotBeStoredTheNewCopyGoesAndOldOnesStay) {
    QString first = BackupDatabase(dataDir, store, 1, base);
    {
        // Another connection's write transaction keeps the list from being written.
        TClipStore other;
        other.Open(store.Path());
        other.Execute(QStringLiteral("BEGIN IMMEDIATE"));
        EXPECT_THROW(BackupDatabase(dataDir, store, 1, At(5)), EStoreError);
        other.Execute(QStringLiteral("COMMIT"));
    }

    EXPECT_EQ(Recorded(), QStringList{first});
    EXPECT_TRUE(HasCopy(first));
    EXPECT_EQ(FoldersOnDisk(), QStringList{QStringLiteral("20100825183430")});
}

TEST_F(BackupTest, EntriesThatAreNotOurFoldersNeverDeleteAFile) {
    // An empty line would point at the live database itself.
    QString legacy = Folder(QStringLiteral("\\Backups\\20100101000000"));
    ASSERT_TRUE(QDir().mkpath(legacy));
    QFile old(legacy + QStringLiteral("/hoardwell.db3"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    store.PutSetting(kBakFilesSetting,
                     QStringLiteral("\r\n\\..\r\nBackups\\..\\..\r\n/Backups/20100101000000\r\n"
                                    "\\Backups\\19990101000000\r\n"));

    QString relative = BackupDatabase(dataDir, store, 1, base);

    EXPECT_TRUE(QFile::exists(dataDir + QStringLiteral("/hoardwell.db3")));
    EXPECT_EQ(Recorded(), QStringList{relative});
    EXPECT_FALSE(QDir(legacy).exists()) << "a recorded folder with / separators is rotated too";
    EXPECT_EQ(Dump(store).clips.size(), 2);
}

TEST_F(BackupTest, AFailedCopyRecordsNothingAndKeepsTheOlderBackups) {
    QString first = BackupDatabase(dataDir, store, 1, base);

    // The database file cannot be opened for the copy.
    const QString path = store.Path();
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".away")));
    EXPECT_THROW(BackupDatabase(dataDir, store, 1, At(5)), EStoreError);
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".away"), path));

    EXPECT_EQ(Recorded(), QStringList{first});
    EXPECT_TRUE(HasCopy(first));
    EXPECT_EQ(FoldersOnDisk(), QStringList{QStringLiteral("20100825183430")});
}

}  // namespace
