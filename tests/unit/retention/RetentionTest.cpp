#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "StoreRows.h"
#include "store/Retention.h"
#include "support/TestSupport.h"

using namespace retentiontest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class RetentionTest : public ::testing::Test {
  protected:
    void SetUp() override { store.Open(dir.File(QStringLiteral("hoardwell.db3"))); }

    QDateTime DaysAgo(int days, QTime time) const { return {now.date().addDays(-days), time}; }

    testsupport::TempDir dir;
    TClipStore store;
    const QDateTime now{QDate(2024, 3, 15), QTime(14, 0)};
};

// ---- Text form --------------------------------------------------------------------------

TEST(PurgeOptionsText, FormatsLetterAndFiveDigits) {
    struct Case {
        TPurgeOptions options;
        const char* text;
    };
    const Case cases[] = {
        {{TPurgeKind::Never, 0}, "N00000"},          {{TPurgeKind::OlderThan, 30}, "D00030"},
        {{TPurgeKind::KeepLatest, 3}, "L00003"},     {{TPurgeKind::KeepLatest, 99999}, "L99999"},
        {{TPurgeKind::OlderThan, 123456}, "D12345"},  // only the first five digits are kept
        {{TPurgeKind::KeepLatest, -7}, "L00000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatPurgeOptions(c.options), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(PurgeOptionsText, PadsTypedDigits) {
    EXPECT_EQ(PadPurgeCount(QString()), QStringLiteral("00000"));
    EXPECT_EQ(PadPurgeCount(QStringLiteral("7")), QStringLiteral("00007"));
    EXPECT_EQ(PadPurgeCount(QStringLiteral("123456")), QStringLiteral("12345"));
    EXPECT_EQ(PadPurgeCount(QStringLiteral("000123456")), QStringLiteral("12345"));
    EXPECT_EQ(PadPurgeCount(QStringLiteral("0")), QStringLiteral("00000"));
}

TEST(PurgeOptionsText, ParsesKnownRulesAndTreatsAnythingElseAsNever) {
    struct Case {
        const char* text;
        TPurgeOptions expected;
    };
    const Case cases[] = {
        {"N00000", {}},
        {"D00030", {TPurgeKind::OlderThan, 30}},
        {"L00100", {TPurgeKind::KeepLatest, 100}},
        {"D00000", {TPurgeKind::OlderThan, 0}},
        {"D30", {TPurgeKind::OlderThan, 30}},  // the count is read as a number
        {"N00042", {}},
        {"X00030", {}},
        {"d00030", {}},
        {"", {}},
        {"D", {}},
        {"Dabc", {}},
        {"D-0001", {}},
        {"L+0001", {}},
        {"D 0030", {}},
        {"L123456", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParsePurgeOptions(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

// ---- Stored rules -----------------------------------------------------------------------

TEST_F(RetentionTest, GetPurgeOptionsReadsTheRowOrNeverWithoutOne) {
    qint64 a = AddCategory(store, QStringLiteral("A"), QStringLiteral("L00100"));
    qint64 b = AddCategory(store, QStringLiteral("B"), QStringLiteral("D00007"));
    EXPECT_EQ(GetPurgeOptions(store, a), QStringLiteral("L00100"));
    EXPECT_EQ(GetPurgeOptions(store, 999), QStringLiteral("N00000"));

    SetPurgeOptions(store, a, QStringLiteral("D00030"));
    EXPECT_EQ(GetPurgeOptions(store, a), QStringLiteral("D00030"));
    EXPECT_EQ(GetPurgeOptions(store, b), QStringLiteral("D00007"));
}

// ---- Purge by age -----------------------------------------------------------------------

TEST_F(RetentionTest, AgePassDeletesClipsOlderThanTheirDaysWithTheirPayloads) {
    qint64 month = AddCategory(store, QStringLiteral("Month"), QStringLiteral("D00030"));
    qint64 keep = AddCategory(store, QStringLiteral("Keep"), QStringLiteral("N00000"));
    qint64 age2958 = AddClip(store, month, DaysAgo(30, QTime(10, 0)));
    AddClip(store, month, DaysAgo(31, QTime(10, 0)));  // 30.58 days
    qint64 exactly30 = AddClip(store, month, DaysAgo(30, QTime(0, 0)));
    AddClip(store, month, DaysAgo(31, QTime(23, 59, 59)));  // one second past 30 days
    qint64 today = AddClip(store, month, now);
    qint64 ancient = AddClip(store, keep, DaysAgo(400, QTime(9, 0)));

    PurgeClips(store, now);

    EXPECT_THAT(ClipIds(store, month), ElementsAre(age2958, exactly30, today));
    EXPECT_THAT(ClipIds(store, keep), ElementsAre(ancient));
    EXPECT_THAT(PayloadOwners(store), ElementsAre(age2958, exactly30, today, ancient));
}

TEST_F(RetentionTest, ZeroDaysKeepsOnlyTodaysClips) {
    qint64 cat = AddCategory(store, QStringLiteral("Today"), QStringLiteral("D00000"));
    AddClip(store, cat, DaysAgo(1, QTime(0, 0)));
    AddClip(store, cat, DaysAgo(1, QTime(23, 59, 59)));
    qint64 midnight = AddClip(store, cat, DaysAgo(0, QTime(0, 0)));
    qint64 tonight = AddClip(store, cat, DaysAgo(0, QTime(23, 59, 59)));

    PurgeClips(store, now);

    EXPECT_THAT(ClipIds(store, cat), ElementsAre(midnight, tonight));
}

TEST_F(RetentionTest, AgePassSkipsDatesItCannotReadAndTrimsTheOthers) {
    qint64 cat = AddCategory(store, QStringLiteral("Today"), QStringLiteral("D00000"));
    QString old = FormatClipDate(DaysAgo(10, QTime(8, 0)));
    std::vector<qint64> kept;
    for (const QString& date :
         {QString(), QStringLiteral("garbage"), QStringLiteral("13/45/2024 10:00:00"),
          QStringLiteral("2024-03-01 10:00:00"), old.left(10)}) {
        kept.push_back(AddClipDated(store, cat, date));
    }
    AddClipDated(store, cat, QStringLiteral("  ") + old + QStringLiteral(" "));

    PurgeClips(store, now);

    EXPECT_EQ(ClipIds(store, cat), kept);
}

TEST_F(RetentionTest, ClipsOfACategoryWithoutARowAreNeverPurged) {
    AddCategory(store, QStringLiteral("Strict"), QStringLiteral("L00000"));
    const qint64 missing = 4242;
    qint64 orphan = AddClip(store, missing, DaysAgo(1000, QTime(12, 0)));

    PurgeClips(store, now);

    EXPECT_THAT(ClipIds(store, missing), ElementsAre(orphan));
    EXPECT_THAT(PayloadOwners(store), ElementsAre(orphan));
}

TEST_F(RetentionTest, RulesThatAreNotAgeOrCountDeleteNothing) {
    std::vector<qint64> clips;
    for (const char* rule :
         {"N00000", "X00001", "", "D", "Dabc", "D-0001", "L-0001", "l00000", "L123456"}) {
        qint64 cat = AddCategory(store, QStringLiteral("C"), QString::fromLatin1(rule));
        clips.push_back(AddClip(store, cat, DaysAgo(500, QTime(1, 0))));
        clips.push_back(AddClip(store, cat, DaysAgo(600, QTime(1, 0))));
    }

    PurgeClips(store, now);

    EXPECT_EQ(PayloadOwners(store), clips);
    TQueryCursor count = store.Query(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA"));
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.ColumnInt64(0), qint64(clips.size()));
}

// ---- Purge by count ---------------------------------------------------------------------

TEST_F(RetentionTest, KeepLatestKeepsTheHighestRowIdsOfItsCategoryOnly) {
    qint64 three = AddCategory(store, QStringLiteral("Three"), QStringLiteral("L00003"));
    qint64 other = AddCategory(store, QStringLiteral("Other"), QStringLiteral("N00000"));
    std::vector<qint64> mine;
    std::vector<qint64> theirs;
    for (int i = 0; i < 5; ++i) {
        // Newest by ROWID, whatever the date says: give the oldest row the latest date.
        mine.push_back(AddClip(store, three, DaysAgo(i, QTime(9, 0))));
        theirs.push_back(AddClip(store, other, DaysAgo(50, QTime(9, 0))));
    }

    PurgeClips(store, now);

    EXPECT_THAT(ClipIds(store, three), ElementsAre(mine[2], mine[3], mine[4]));
    EXPECT_EQ(ClipIds(store, other), theirs);
    std::vector<qint64> payloads = PayloadOwners(store);
    EXPECT_EQ(std::count(payloads.begin(), payloads.end(), mine[0]), 0);
    EXPECT_EQ(std::count(payloads.begin(), payloads.end(), mine[1]), 0);
    EXPECT_EQ(payloads.size(), 8u);
}

TEST_F(RetentionTest, KeepLatestZeroEmptiesTheCategoryAndALargeCountKeepsAll) {
    qint64 none = AddCategory(store, QStringLiteral("None"), QStringLiteral("L00000"));
    qint64 many = AddCategory(store, QStringLiteral("Many"), QStringLiteral("L00010"));
    AddClip(store, none);
    AddClip(store, none);
    qint64 a = AddClip(store, many);
    qint64 b = AddClip(store, many);

    PurgeClips(store, now);

    EXPECT_THAT(ClipIds(store, none), IsEmpty());
    EXPECT_THAT(ClipIds(store, many), ElementsAre(a, b));
    EXPECT_THAT(PayloadOwners(store), ElementsAre(a, b));
}

TEST_F(RetentionTest, AgePassDeletesManyClipsAcrossStatementChunks) {
    qint64 cat = AddCategory(store, QStringLiteral("Old"), QStringLiteral("D00001"));
    store.Execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < 1203; ++i) {
        AddClip(store, cat, DaysAgo(5, QTime(10, 0)));
    }
    store.Execute(QStringLiteral("COMMIT"));
    qint64 fresh = AddClip(store, cat, now);

    PurgeClips(store, now);

    EXPECT_THAT(ClipIds(store, cat), ElementsAre(fresh));
    EXPECT_THAT(PayloadOwners(store), ElementsAre(fresh));
}

// ---- The Options dialog's two rules -----------------------------------------------------

TEST_F(RetentionTest, OptionsRulesSurviveCancelAndBecomeAgeRulesAfterOK) {
    qint64 def = AddCategory(store, QStringLiteral("Default"), QStringLiteral("L00250"));
    qint64 trash = AddCategory(store, QStringLiteral("Trash"), QStringLiteral("N00000"));

    // Cancel: both rules go back as they were read.
    TPurgeOptions defRule = ReadPurgeRule(store, def);
    TPurgeOptions trashRule = ReadPurgeRule(store, trash);
    EXPECT_EQ(defRule, (TPurgeOptions{TPurgeKind::KeepLatest, 250}));
    WritePurgeRule(store, def, defRule);
    WritePurgeRule(store, trash, trashRule);
    EXPECT_EQ(GetPurgeOptions(store, def), QStringLiteral("L00250"));
    EXPECT_EQ(GetPurgeOptions(store, trash), QStringLiteral("N00000"));

    // OK with the boxes as shown: the kept count becomes a number of days.
    std::optional<TPurgeOptions> afterOk = PurgeRuleFromOptionsBox(true, QStringLiteral("250"));
    ASSERT_TRUE(afterOk);
    WritePurgeRule(store, def, *afterOk);
    EXPECT_EQ(GetPurgeOptions(store, def), QStringLiteral("D00250"));
}

TEST(OptionsPurgeRule, BoxesBecomeRules) {
    EXPECT_EQ(PurgeRuleFromOptionsBox(false, QStringLiteral("30")), TPurgeOptions{});
    EXPECT_EQ(PurgeRuleFromOptionsBox(false, QString()), TPurgeOptions{});
    EXPECT_EQ(PurgeRuleFromOptionsBox(true, QStringLiteral("7")),
              (TPurgeOptions{TPurgeKind::OlderThan, 7}));
    EXPECT_EQ(PurgeRuleFromOptionsBox(true, QStringLiteral("123456")),
              (TPurgeOptions{TPurgeKind::OlderThan, 12345}));
    // A checked box without a number must be asked again, not stored as "delete everything".
    EXPECT_EQ(PurgeRuleFromOptionsBox(true, QString()), std::nullopt);
    EXPECT_EQ(PurgeRuleFromOptionsBox(true, QStringLiteral("12a")), std::nullopt);
}

// ---- Trash ------------------------------------------------------------------------------

TEST_F(RetentionTest, EmptyTrashAsksAndOnNoChangesNothing) {
    qint64 trash = AddCategory(store, QStringLiteral("Trash"), QStringLiteral("N00000"));
    qint64 clip = AddClip(store, trash);
    QStringList asked;

    bool emptied = EmptyTrashConfirmed(store, trash, [&](const QString& question) {
        asked << question;
        return false;
    });

    EXPECT_FALSE(emptied);
    EXPECT_EQ(asked, QStringList{QStringLiteral(
                         "Are you sure you want to permanently remove all items from the trash.")});
    EXPECT_THAT(ClipIds(store, trash), ElementsAre(clip));
    EXPECT_TRUE(TrashHasClips(store, trash));
}

TEST_F(RetentionTest, EmptyTrashRemovesTrashClipsWithTheirPayloadsOnly) {
    qint64 trash = AddCategory(store, QStringLiteral("Trash"), QStringLiteral("N00000"));
    qint64 work = AddCategory(store, QStringLiteral("Work"), QStringLiteral("N00000"));
    AddClip(store, trash);
    qint64 kept = AddClip(store, work);
    AddClip(store, trash);
    EXPECT_FALSE(TrashHasClips(store, 999));
    EXPECT_TRUE(TrashHasClips(store, trash));

    EXPECT_TRUE(EmptyTrashConfirmed(store, trash, [](const QString&) { return true; }));

    EXPECT_FALSE(TrashHasClips(store, trash));
    EXPECT_THAT(ClipIds(store, work), ElementsAre(kept));
    EXPECT_THAT(PayloadOwners(store), ElementsAre(kept));
}

}  // namespace
