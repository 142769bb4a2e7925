#include "RulesFixture.h"
#include "rules/FilterClips.h"

namespace {

class FilterClipsTest : public RulesStoreTest {
  protected:
    qint64 AddClip(const QString& name, const QString& type, qint64 category,
                   const QString& window = "Editor", const QString& url = "") {
        store.Execute(
            "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
            "HotkeyChars, HotkeyAction) VALUES (?, ?, 10, '01/02/2026 10:00:00', ?, ?, ?, '', "
            "'', 0)",
            {category, name, window, type, url});
        return store.LastInsertRowId(TConnection::Statement);
    }

    void SetText(qint64 clip, const QString& text) { texts[clip] = text; }

    qint64 CategoryOf(qint64 clip) {
        TQueryCursor c = store.Query("SELECT CatID FROM CLIPDATA WHERE ROWID = ?", {clip});
        return c.Step() ? c.ColumnInt64(0) : -1;
    }

    QList<qint64> Filter(const QList<qint64>& ids, const QString& current = "4") {
        TFilterContext context{store, rules, kDefault, current, [this](qint64 id) {
                                   textReads << id;
                                   return texts.value(id);
                               }};
        return FilterSelectedClips(context, ids);
    }

    QHash<qint64, QString> texts;
    QList<qint64> textReads;
};

TEST_F(FilterClipsTest, MovesOnlyTransfersToAThirdCategory) {
    AddRule(Simple("to work", "0", "0", "invoice", "3"));
    AddRule(Simple("to default", "0", "0", "memo", "2"));
    AddRule(Simple("to current", "0", "0", "note", "4"));
    AddRule(Simple("ignore", "0", "0", "junk", ""));
    SetOrder({"to work", "to default", "to current", "ignore"});

    const qint64 invoice = AddClip("Invoice 12", "Text", 4);
    const qint64 memo = AddClip("memo", "RTF", 4);
    const qint64 note = AddClip("note", "Text", 4);
    const qint64 junk = AddClip("junk", "Text", 4);
    const qint64 plain = AddClip("plain", "Text", 4);
    SetText(invoice, "invoice 12 due");
    SetText(memo, "memo");
    SetText(note, "note");
    SetText(junk, "junk");
    SetText(plain, "nothing special");

    const QList<qint64> moved = Filter({invoice, memo, note, junk, plain});
    EXPECT_EQ(moved, QList<qint64>{invoice});
    EXPECT_EQ(CategoryOf(invoice), 3);
    for (qint64 id : {memo, note, junk, plain}) {
        EXPECT_EQ(CategoryOf(id), 4) << id;
    }
}

TEST_F(FilterClipsTest, KindComesFromTheTypeAndPicturesHaveNoText) {
    AddRule(Simple("images", "6", "-", "", "3"));
    AddRule(Simple("files", "7", "-", "", "1"));
    AddRule(Simple("no text", "0", "1", "x", "4"));  // would send everything to Other
    SetOrder({"images", "files", "no text"});
    const qint64 bmp = AddClip("Image 2 x 2", "Bitmap", 2);
    const qint64 emf = AddClip("Image 3 x 3", "Metafile", 2);
    const qint64 files = AddClip("/tmp/a  ", "Drop Files", 2);
    SetText(files, "/tmp/a\r\n");

    EXPECT_EQ(Filter({bmp, emf, files}, "2"), (QList<qint64>{bmp, emf, files}));
    EXPECT_EQ(CategoryOf(bmp), 3);
    EXPECT_EQ(CategoryOf(emf), 3);
    EXPECT_EQ(CategoryOf(files), 1);
    EXPECT_EQ(textReads, QList<qint64>{files});
}

TEST_F(FilterClipsTest, UsesRowFieldsAndAppliesNothingButTheMove) {
    TRuleRecord r = Simple("web", "2", "0", "example.org", "3");
    r.Field2 = "1";
    r.Op2 = "0";
    r.Val2 = "browser";
    r.Logic = "1";
    r.Prompt = "1";
    r.PasteWin = "Elsewhere";
    r.RepSrc = "Page";
    r.RepNew = "Changed";
    AddRule(r);
    SetOrder({"web"});
    const qint64 hit = AddClip("Page", "Text", 4, "Some Browser", "https://example.org/");
    const qint64 miss = AddClip("Page", "Text", 4, "Editor", "https://example.org/");

    EXPECT_EQ(Filter({hit, miss}), QList<qint64>{hit});
    TQueryCursor c = store.Query("SELECT Name, Notes FROM CLIPDATA WHERE ROWID = ?", {hit});
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.ColumnText(0), "Page");
    EXPECT_EQ(CategoryOf(miss), 4);
}

TEST_F(FilterClipsTest, SwitchedOffRulesAndMissingClipsMoveNothing) {
    AddRule(Simple("all", "4", "-", "", "3"));
    SetOrder({"all"});
    const qint64 clip = AddClip("x", "Text", 4);
    rules.ToggleRules();
    EXPECT_TRUE(Filter({clip, 999}).isEmpty());
    EXPECT_EQ(CategoryOf(clip), 4);
    rules.ToggleRules();
    EXPECT_EQ(Filter({999, clip}), QList<qint64>{clip});
}

TEST_F(FilterClipsTest, TargetOfADeletedCategoryLeavesTheClipInPlace) {
    AddRule(Simple("gone", "4", "-", "", "77"));
    SetOrder({"gone"});
    const qint64 clip = AddClip("x", "Text", 4);
    EXPECT_TRUE(Filter({clip}).isEmpty());
    EXPECT_EQ(CategoryOf(clip), 4);
}

TEST_F(FilterClipsTest, DefaultTextReaderTakesThePayload) {
    AddRule(Simple("by text", "0", "0", "invoice", "3"));
    SetOrder({"by text"});
    const qint64 clip = AddClip("clip name", "RTF", 4);
    store.Execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)",
                  {clip, QByteArray("{\\rtf1\\ansi Invoice 42\\par}")}, TConnection::Blob);
    EXPECT_TRUE(StoredPlainText(store, clip).contains("Invoice 42"));
    EXPECT_TRUE(StoredPlainText(store, clip + 1).isEmpty());
    TFilterContext context{store, rules, kDefault, "4", {}};
    EXPECT_EQ(FilterSelectedClips(context, {clip}), QList<qint64>{clip});
    EXPECT_EQ(CategoryOf(clip), 3);
}

}  // namespace
