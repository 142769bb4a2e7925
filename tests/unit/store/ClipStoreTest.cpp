#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <optional>
#include <thread>

#include <QSignalSpy>
#include <QTest>

#include "store/ClipStore.h"
#include "store/DebrisSweep.h"
#include "support/TestSupport.h"

namespace {

class ClipStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { store.Open(dir.File("hoardwell.db3")); }

    QStringList Column(const QString& sql, TConnection c = TConnection::Statement) {
        QStringList out;
        TQueryCursor cur = store.Query(sql, {}, c);
        while (cur.Step()) {
            out << cur.ColumnText(0);
        }
        return out;
    }

    testsupport::TempDir dir;
    TClipStore store;
};

TEST_F(ClipStoreTest, NewFileHasTheSixTablesUtf16AndOwnerOnlyMode) {
    EXPECT_EQ(Column("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"),
              QStringList({"CATEGORIES", "CLIPDATA", "BLOBS", "RULES", "CATS", "SETTINGS"}));
    EXPECT_EQ(Column("PRAGMA encoding"), QStringList{"UTF-16le"});
    EXPECT_EQ(testsupport::UnixMode(dir.File("hoardwell.db3")), 0600);
}

TEST_F(ClipStoreTest, ReopeningKeepsRowsAndRecreatesOnlyMissingTables) {
    store.Execute("INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, ?, 'N00000')",
                  {QString("Work")});
    store.Execute("DROP TABLE RULES");
    store.Close();
    store.Open(dir.File("hoardwell.db3"));
    EXPECT_EQ(Column("SELECT CatName FROM CATEGORIES"), QStringList{"Work"});
    EXPECT_EQ(Column("SELECT count(*) FROM sqlite_master WHERE name='RULES'"), QStringList{"1"});
}

// A large store stays usable only while a category's clips and a clip's payload are found
// without reading every row; a file made before the indexes gets them when opened.
TEST_F(ClipStoreTest, CategoryAndPayloadLookupsUseIndexesAlsoOnOlderFiles) {
    store.Execute("DROP INDEX ClipsByCategory");
    store.Execute("DROP INDEX PayloadsByClip");
    store.Execute("DROP INDEX ClipsWithHotkeys");
    store.Close();
    store.Open(dir.File("hoardwell.db3"));
    auto plan = [this](const QString& sql) {
        QStringList details;  // the fourth column tells how each table is read
        TQueryCursor cur = store.Query("EXPLAIN QUERY PLAN " + sql);
        while (cur.Step()) {
            details << cur.ColumnText(3);
        }
        return details.join(' ');
    };
    const struct {
        const char* sql;
        const char* index;
    } lookups[] = {
        {"SELECT ROWID FROM CLIPDATA WHERE CatID = 5 ORDER BY ROWID DESC", "ClipsByCategory"},
        {"SELECT ITEM FROM BLOBS WHERE ClipID = 7 ORDER BY ROWID DESC LIMIT 1", "PayloadsByClip"},
        {"DELETE FROM BLOBS WHERE ClipID = 7", "PayloadsByClip"},
        {"SELECT HotKeyChars, HotKeyAction, ROWID FROM CLIPDATA WHERE HotKeyChars<>''",
         "ClipsWithHotkeys"},
    };
    for (const auto& l : lookups) {
        EXPECT_TRUE(plan(l.sql).contains(l.index)) << l.sql << ": " << plan(l.sql).toStdString();
    }
}

// The second connection of a worker writes to the store that is there, and never makes a new
// one where the data folder was.
TEST_F(ClipStoreTest, OpenExistingWritesThereAndCreatesNothing) {
    TClipStore other;
    other.OpenExisting(store.Path());
    other.Execute("INSERT INTO SETTINGS (NAME, VALUE) VALUES ('FromOther', '1')");
    EXPECT_EQ(store.GetSetting("FromOther"), "1");
    const QString missing = dir.File("gone/hoardwell.db3");
    TClipStore none;
    EXPECT_THROW(none.OpenExisting(missing), EStoreError);
    EXPECT_THROW(none.OpenExisting(dir.File("missing.db3")), EStoreError);
    EXPECT_FALSE(QFileInfo::exists(dir.File("missing.db3")));
}

TEST_F(ClipStoreTest, SettingsAreCreatedOnceThenUpdated) {
    EXPECT_EQ(store.GetSetting("NeverStored"), QString());
    store.PutSetting("NumClips", "10");
    store.PutSetting("NumClips", "25");
    EXPECT_EQ(store.GetSetting("NumClips"), "25");
    EXPECT_EQ(Column("SELECT count(*) FROM SETTINGS WHERE NAME='NumClips'"), QStringList{"1"});
    // names compare exactly
    EXPECT_EQ(store.GetSetting("numclips"), QString());
    store.PutSetting("Empty", "");
    EXPECT_EQ(Column("SELECT typeof(VALUE) FROM SETTINGS WHERE NAME='Empty'"), QStringList{"text"});
}

TEST_F(ClipStoreTest, HostileValuesRoundTripUnchanged) {
    const QStringList values = {
        "it's \"quoted\"", "a; DROP TABLE SETTINGS; --",     "Name",          "VALUE",
        "' OR '1'='1",     QString::fromUtf8("ünïcödé ✂ 𝄞"), "line1\r\nline2"};
    for (const QString& v : values) {
        store.PutSetting(v, v);
    }
    for (const QString& v : values) {
        EXPECT_EQ(store.GetSetting(v), v) << v.toStdString();
    }
    EXPECT_EQ(Column("SELECT count(*) FROM SETTINGS"), QStringList{QString::number(values.size())});
}

TEST_F(ClipStoreTest, TreeStateKeepsOneRowAndExactBytes) {
    EXPECT_FALSE(store.LoadTreeState().has_value());
    QByteArray bytes("\x00\x01\xff tree", 8);
    store.SaveTreeState("first");
    qint64 rowid = store.SaveTreeState(bytes);
    EXPECT_GT(rowid, 0);
    ASSERT_TRUE(store.LoadTreeState().has_value());
    EXPECT_EQ(*store.LoadTreeState(), bytes);
    EXPECT_EQ(Column("SELECT count(*) FROM CATS"), QStringList{"1"});
    store.SaveTreeState(QByteArray());
    ASSERT_TRUE(store.LoadTreeState().has_value());
    EXPECT_TRUE(store.LoadTreeState()->isEmpty());
}

TEST_F(ClipStoreTest, ExecuteRunsEveryStatementAndRaisesWithSqliteMessage) {
    store.Execute("INSERT INTO SETTINGS VALUES ('a', ?); INSERT INTO SETTINGS VALUES ('b', ?);",
                  {QString("1"), QString("2")});
    EXPECT_EQ(store.GetSetting("a"), "1");
    EXPECT_EQ(store.GetSetting("b"), "2");
    try {
        store.Execute("INSERT INTO NOSUCHTABLE VALUES (1)");
        FAIL() << "no error raised";
    } catch (const EStoreError& e) {
        EXPECT_EQ(e.Code(), 1);  // SQLITE_ERROR
        EXPECT_TRUE(e.Message().contains("no such table: NOSUCHTABLE"))
            << e.Message().toStdString();
    }
    // the store keeps working after an error
    store.PutSetting("after", "ok");
    EXPECT_EQ(store.GetSetting("after"), "ok");
}

TEST_F(ClipStoreTest, QueryOnMissingTableYieldsNoRowsAndNoError) {
    TQueryCursor cur = store.Query("SELECT * FROM NOSUCHTABLE");
    EXPECT_FALSE(cur.Step());
    EXPECT_EQ(cur.ColumnText(0), QString());
}

TEST_F(ClipStoreTest, ColumnReadersAndColumnIndex) {
    store.Execute("INSERT INTO CLIPDATA (CatID, Name, Size, HotkeyAction) VALUES (?, ?, ?, ?)",
                  {qint64(5000000000LL), QString("clip"), qint64(42), nullptr});
    TQueryCursor cur = store.Query("SELECT ROWID, CatID, Name, Size, HotkeyAction FROM CLIPDATA");
    ASSERT_TRUE(cur.Step());
    EXPECT_EQ(TClipStore::ColumnIndex(cur, "catid"), 1);
    EXPECT_EQ(TClipStore::ColumnIndex(cur, "NAME"), 2);
    EXPECT_EQ(TClipStore::ColumnIndex(cur, "Missing"), -1);
    EXPECT_EQ(cur.ColumnInt64(1), 5000000000LL);
    EXPECT_EQ(cur.ColumnText(2), "clip");
    EXPECT_EQ(cur.ColumnInt(3), 42);
    EXPECT_TRUE(cur.IsNull(4));
    EXPECT_EQ(cur.ColumnText(4), QString());
    EXPECT_EQ(cur.ColumnText(-1), QString());
    EXPECT_EQ(cur.ColumnInt64(-1), 0);
    EXPECT_EQ(store.LastInsertRowId(TConnection::Statement), cur.ColumnInt64(0));
    EXPECT_FALSE(cur.Step());
}

TEST_F(ClipStoreTest, BlobWriterFillsAZeroFilledBlobOnTheBlobConnection) {
    QByteArray payload(200000, '\0');
    for (int i = 0; i < payload.size(); ++i) {
        payload[i] = char(i * 31);
    }
    store.Execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (NULL, ?)", {TZeroBlob{payload.size()}},
                  TConnection::Blob);
    qint64 rowid = store.LastInsertRowId(TConnection::Blob);
    {
        TBlobWriter w = store.OpenBlobWriter("BLOBS", "ITEM", rowid);
        EXPECT_EQ(w.Size(), payload.size());
        for (qint64 off = 0; off < payload.size(); off += 65536) {
            qint64 n = std::min<qint64>(65536, payload.size() - off);
            w.Write(payload.constData() + off, n, off);
        }
    }
    TQueryCursor cur =
        store.Query("SELECT ITEM FROM BLOBS WHERE ROWID = ?", {rowid}, TConnection::Blob);
    ASSERT_TRUE(cur.Step());
    EXPECT_EQ(cur.ColumnBlob(0), payload);
    EXPECT_THROW(store.OpenBlobWriter("BLOBS", "ITEM", rowid + 100), EStoreError);
}

TEST_F(ClipStoreTest, BlobConnectionWaitsForABriefLockThenGivesUp) {
    // A second connection that holds a write lock for longer than the retries last.
    TClipStore other;
    other.Open(dir.File("hoardwell.db3"));
    other.Execute("BEGIN IMMEDIATE");
    EXPECT_THROW(
        store.Execute("INSERT INTO CATS (data) VALUES (?)", {QByteArray("x")}, TConnection::Blob),
        EStoreError);
    other.Execute("COMMIT");
    EXPECT_NO_THROW(
        store.Execute("INSERT INTO CATS (data) VALUES (?)", {QByteArray("x")}, TConnection::Blob));
}

// Another program holding a write lock for a moment is waited for on either connection; one
// that holds it longer is an error the caller can tell from others.
TEST_F(ClipStoreTest, StatementConnectionWaitsForABriefLockThenGivesUp) {
    TClipStore other;
    other.Open(dir.File("hoardwell.db3"));
    other.Execute("BEGIN IMMEDIATE");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        other.Execute("COMMIT");
    });
    EXPECT_NO_THROW(store.PutSetting("Waited", "1"));
    release.join();
    EXPECT_EQ(store.GetSetting("Waited"), "1");

    other.Execute("BEGIN IMMEDIATE");
    try {
        store.PutSetting("Waited", "2");
        FAIL() << "no error raised";
    } catch (const EStoreError& e) {
        EXPECT_TRUE(TClipStore::IsTemporary(e)) << e.Message().toStdString();
    }
    other.Execute("ROLLBACK");
    EXPECT_EQ(store.GetSetting("Waited"), "1");
}

// What interrupted captures leave: a payload whose clip id was never set, one whose clip is
// gone, and a clip without payload. The start-up removes them and nothing else.
TEST_F(ClipStoreTest, DebrisOfInterruptedCapturesIsRemovedAtStart) {
    auto clip = [this](const QString& name, const QString& notes = {}) {
        store.Execute("INSERT INTO CLIPDATA (CatID, Name, Type, Notes) VALUES (2, ?, 'Text', ?)",
                      {name, notes.isEmpty() ? TStoreValue(nullptr) : TStoreValue(notes)});
        return store.LastInsertRowId(TConnection::Statement);
    };
    auto payload = [this](TStoreValue clipId) {
        store.Execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)",
                      {clipId, QByteArray("{\\rtf1 x}")});
    };
    payload(clip("whole"));
    clip("cut off before its payload");
    clip("payload lost, comments kept", "my notes");
    payload(nullptr);      // cut off before its clip id was set
    payload(qint64(999));  // its clip is gone
    store.Close();
    store.Open(dir.File("hoardwell.db3"));
    store.RemoveDebris();
    EXPECT_EQ(Column("SELECT Name FROM CLIPDATA ORDER BY ROWID"),
              QStringList({"whole", "payload lost, comments kept"}));
    EXPECT_EQ(Column("SELECT c.Name FROM BLOBS b JOIN CLIPDATA c ON c.ROWID = b.ClipID"),
              QStringList{"whole"});
    EXPECT_EQ(Column("SELECT count(*) FROM BLOBS"), QStringList{"1"});
}

// The search runs on another thread while captures go on: a clip that got its payload after
// it was found is kept, and only what is still debris goes.
TEST_F(ClipStoreTest, DebrisFoundBesideTheProgramIsRemovedOnlyWhileStillDebris) {
    auto clip = [this](const QString& name) {
        store.Execute("INSERT INTO CLIPDATA (CatID, Name, Type) VALUES (2, ?, 'Text')", {name});
        return store.LastInsertRowId(TConnection::Statement);
    };
    auto payload = [this](TStoreValue clipId) {
        store.Execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)",
                      {clipId, QByteArray("{\\rtf1 x}")});
    };
    const qint64 whole = clip("whole");
    payload(whole);
    const qint64 cut = clip("cut off");
    const qint64 finishing = clip("its payload comes after the search");
    payload(qint64(999));

    std::optional<TClipStore::TDebris> found;
    {
        TDebrisSweep sweep(store.Path(), [&](const TClipStore::TDebris& d) { found = d; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
    }
    EXPECT_EQ(found->clips, (QList<qint64>{cut, finishing}));
    EXPECT_EQ(found->payloads.size(), 1);

    payload(finishing);  // the capture that was under way ends
    EXPECT_EQ(store.RemoveDebris(*found), QList<qint64>{cut});
    EXPECT_EQ(Column("SELECT Name FROM CLIPDATA ORDER BY ROWID"),
              QStringList({"whole", "its payload comes after the search"}));
    EXPECT_EQ(Column("SELECT count(*) FROM BLOBS"), QStringList{"2"});
    EXPECT_EQ(store.RemoveDebris(store.FindDebris()), QList<qint64>{});
}

// A file at the data path that is not ours is named with what to do, and not changed at all:
// no journal switch, no tables added, not even in one that shares our table names.
TEST(ClipStoreOpen, AFileOfAnotherProgramIsReportedAndLeftByteForByte) {
    const struct {
        const char* what;
        const char* sql;
        const char* reason;
    } cases[] = {
        {"another program's tables",
         "DROP TABLE CATEGORIES; DROP TABLE CLIPDATA; DROP TABLE BLOBS; DROP TABLE RULES; "
         "DROP TABLE CATS; DROP TABLE SETTINGS; CREATE TABLE people (name TEXT, age INT); "
         "INSERT INTO people VALUES ('Ada', 36)",
         "tables of another program (people)"},
        {"our table names with other columns",
         "DROP TABLE CLIPDATA; CREATE TABLE CLIPDATA (id INTEGER PRIMARY KEY, body TEXT); "
         "DROP TABLE SETTINGS",
         "CLIPDATA has the columns id, body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const QString path = dir.File("hoardwell.db3");
        {
            // Made through a store, then turned into the other program's rollback-journal file.
            TClipStore maker;
            maker.Open(path);
            maker.Execute(QString::fromUtf8(c.sql));
            maker.Execute("PRAGMA journal_mode=DELETE");
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        TClipStore store;
        try {
            store.Open(path);
            FAIL() << "no error raised";
        } catch (const EStoreError& e) {
            EXPECT_TRUE(e.Message().contains(c.reason)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("Move or rename")) << e.Message().toStdString();
        }
        store.Close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    }
}

// A file of ours that gained a table of the user's is still ours.
TEST(ClipStoreOpen, AStoreOfOursWithAnAddedTableOpens) {
    testsupport::TempDir dir;
    const QString path = dir.File("hoardwell.db3");
    {
        TClipStore store;
        store.Open(path);
        store.Execute("CREATE TABLE my_notes (t TEXT)");
    }
    TClipStore store;
    EXPECT_NO_THROW(store.Open(path));
}

// A program killed while it held the store leaves a write-ahead log that only a writer may
// recover; the check for a foreign file must not take that for a file of another program.
TEST(ClipStoreOpen, AStoreLeftByAKilledProgramOpensWithItsLastClips) {
    testsupport::TempDir dir;
    const QString live = dir.File("live.db3");
    const QString left = dir.File("hoardwell.db3");
    {
        TClipStore store;
        store.Open(live);
        store.Execute("PRAGMA wal_autocheckpoint=0");
        store.Execute(
            "INSERT INTO CLIPDATA (Name, Size, Date, Window, Type, URL, CatID) "
            "VALUES ('kept in the log', '3', '', '', 'Text', '', 1)");
        // The files as a kill would leave them: the log not yet checkpointed, no lock held.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            ASSERT_TRUE(QFile::copy(live + suffix, left + suffix)) << suffix;
        }
    }
    ASSERT_TRUE(QFileInfo(left + "-wal").size() > 0);
    TClipStore store;
    ASSERT_NO_THROW(store.Open(left));
    TQueryCursor c = store.Query("SELECT COUNT(*) FROM CLIPDATA WHERE Name = 'kept in the log'");
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.ColumnInt64(0), 1);
}

// Start-up meets a store another connection holds for a moment (seen right after a copy of
// the program ended): even reading the schema waits, so the file is neither refused as not
// ours nor left with its debris.
TEST(ClipStoreOpen, AStoreHeldForAMomentIsWaitedForAtStartUp) {
    testsupport::TempDir dir;
    const QString path = dir.File("hoardwell.db3");
    {
        TClipStore store;
        store.Open(path);
        store.Execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (NULL, x'00')");
    }
    TClipStore other;
    other.Open(path);
    other.Execute("PRAGMA locking_mode=EXCLUSIVE");
    other.Execute("BEGIN IMMEDIATE");
    other.Execute("COMMIT");  // the exclusive lock stays until the mode changes back
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Execute("PRAGMA locking_mode=NORMAL");
        other.Query("SELECT 1 FROM SETTINGS").Step();  // gives the lock up
    });
    TClipStore store;
    EXPECT_NO_THROW(store.Open(path));
    EXPECT_NO_THROW(store.RemoveDebris());
    release.join();
    TQueryCursor c = store.Query("SELECT COUNT(*) FROM BLOBS WHERE ClipID IS NULL");
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.ColumnInt64(0), 0);
}

TEST(ClipStoreOpen, NotADatabaseRaisesAndLeavesTheFileAsItWas) {
    testsupport::TempDir dir;
    const QString path = dir.File("hoardwell.db3");
    QByteArray junk = "This is not a database, just text that a user put here.\n";
    junk = junk.repeated(200);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    TClipStore store;
    try {
        store.Open(path);
        FAIL() << "no error raised";
    } catch (const EStoreError& e) {
        EXPECT_EQ(e.Code() & 0xFF, 26);  // SQLITE_NOTADB
        EXPECT_TRUE(e.Message().contains("not a database")) << e.Message().toStdString();
    }
    store.Close();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
}

TEST(ClipStoreOpen, UnopenableFileRaisesAtTheFirstStatement) {
    testsupport::TempDir dir;
    TClipStore store;
    EXPECT_THROW(store.Open(dir.File("missing-folder/hoardwell.db3")), EStoreError);
    // a closed store does nothing
    TClipStore closed;
    EXPECT_NO_THROW(closed.Execute("DELETE FROM SETTINGS"));
    EXPECT_FALSE(closed.Query("SELECT 1").Step());
}

}  // namespace
