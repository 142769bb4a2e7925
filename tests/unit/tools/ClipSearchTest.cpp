#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>
#include <QSet>

#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "support/TestSupport.h"
#include "tools/ClipSearch.h"

namespace {

using tools::TCategoryScope;
using tools::TClipSearch;
using tools::TSearchScope;

constexpr qint64 kCat = 2;
constexpr qint64 kOther = 3;

class ClipSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        edit.SetPlainMode(false);
        edit.SetDefaultFont(QStringLiteral("Arial"), 10);
        invoice = AddText("Invoice 2024", "Total due: 42 EUR", kCat, "Mail", "", "paid");
        inventory = AddText("inventory list", "screws and bolts", kOther, "Sheet",
                            "https://shop.example/inv", "");
        INV = AddText("NOTES INV", "Ünïcode Straße text", kCat, "Editor", "", "");
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        images.SetBitmap(image);
        // A bitmap clip whose name and window would match; it is never a text hit.
        picture = clips
                      .AddClip("Total picture", "64", false, {}, kCat, {}, cliptype::kBitmap,
                               "Total Paint")
                      .ClipId;
        edit.SetPlainText(QStringLiteral("rich TOTAL words"));
        rich = clips.AddClip("rich", "10", false, {}, kOther, {}, cliptype::kRtf, "Writer").ClipId;
    }

    qint64 AddText(const QString& name, const QString& text, qint64 cat, const QString& window,
                   const QString& url, const QString& notes) {
        edit.SetPlainText(text);
        const qint64 id =
            clips.AddClip(name, "1", false, {}, cat, url, cliptype::kText, window).ClipId;
        if (!notes.isEmpty()) {
            clips.SetClipNotes(id, notes);
        }
        return id;
    }

    QSet<qint64> Find(const QString& text, TSearchScope scope,
                      TCategoryScope cats = TCategoryScope::All) {
        TClipSearch search(store, text, scope, cats, kCat);
        search.RunAll();
        QSet<qint64> ids;
        for (const tools::TSearchHit& h : search.Hits()) {
            ids.insert(h.Id);
        }
        return ids;
    }

    testsupport::TempDir dir;
    TClipStore store;
    TEditCache edit;
    TImageCache images;
    TClips clips{store, edit, images};
    qint64 invoice = 0, inventory = 0, INV = 0, picture = 0, rich = 0;
};

TEST_F(ClipSearchTest, ScopesAndCategories) {
    struct Case {
        QString text;
        TSearchScope scope;
        TCategoryScope cats;
        QSet<qint64> expected;
    };
    const Case cases[] = {
        {"inv", TSearchScope::Name, TCategoryScope::All, {invoice, inventory, INV}},
        {"inv", TSearchScope::Name, TCategoryScope::Current, {invoice, INV}},
        {"total", TSearchScope::Text, TCategoryScope::All, {invoice, rich}},
        {"total", TSearchScope::Text, TCategoryScope::Current, {invoice}},
        {"STRASSE", TSearchScope::Text, TCategoryScope::All, {}},
        {"straße", TSearchScope::Text, TCategoryScope::All, {INV}},
        // Only ASCII letters fold: Ü does not match ü.
        {"üNÏ", TSearchScope::Text, TCategoryScope::All, {}},
        {"Ünïcode", TSearchScope::Text, TCategoryScope::All, {INV}},
        {"", TSearchScope::Text, TCategoryScope::All, {}},
        {"total", TSearchScope::Window, TCategoryScope::All, {picture}},
        {"SHOP.example", TSearchScope::URL, TCategoryScope::All, {inventory}},
        {"PAID", TSearchScope::Comments, TCategoryScope::All, {invoice}},
        // An empty text lists every clip whose column is not NULL.
        {"", TSearchScope::Comments, TCategoryScope::All, {invoice}},
        {"", TSearchScope::Window, TCategoryScope::Current, {invoice, INV, picture}},
        // Typed wildcards stay wildcards; quotes are only text.
        {"n_tes", TSearchScope::Name, TCategoryScope::All, {INV}},
        {"x' OR '1'='1", TSearchScope::Name, TCategoryScope::All, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.text, c.scope, c.cats), c.expected)
            << c.text.toStdString() << " scope " << int(c.scope) << " cats " << int(c.cats);
    }
}

TEST_F(ClipSearchTest, HitCarriesTheListColumns) {
    store.Execute("UPDATE CLIPDATA SET Window = '  Mail  ', HotkeyChars = '1A' WHERE ROWID = ?",
                  {invoice});
    TClipSearch search(store, "invoice", TSearchScope::Name, TCategoryScope::All, kCat);
    search.RunAll();
    ASSERT_EQ(search.Hits().size(), 1u);
    const tools::TSearchHit& h = search.Hits().front();
    EXPECT_EQ(h.Name, "Invoice 2024");
    EXPECT_EQ(h.Size, "1");
    EXPECT_EQ(h.Window, "Mail");
    EXPECT_EQ(h.Type, "Text");
    EXPECT_EQ(h.HotkeyChars, "1A");
    EXPECT_EQ(h.Id, invoice);
    EXPECT_EQ(search.Examined(), 1);
}

TEST_F(ClipSearchTest, SlicedScanEndsWithTheSameHits) {
    TClipSearch search(store, "e", TSearchScope::Text, TCategoryScope::All, kCat);
    int slices = 0;
    while (search.Step(1)) {
        ++slices;
    }
    EXPECT_TRUE(search.Done());
    EXPECT_GE(slices, 4);
    EXPECT_EQ(search.Examined(), 4);  // the bitmap's payload is never read
    EXPECT_EQ(search.Hits().size(), 3u);
}

TEST_F(ClipSearchTest, StalePayloadRowDoesNotDecide) {
    // A clip left with two payload rows is judged by the newer one, and listed once.
    edit.SetPlainText(QStringLiteral("no longer a match"));
    clips.StorePayload(edit.ToRtf(), invoice, TPayloadWrite::Bound);
    EXPECT_EQ(Find("total", TSearchScope::Text), (QSet<qint64>{rich}));
    edit.SetPlainText(QStringLiteral("total again"));
    clips.StorePayload(edit.ToRtf(), invoice, TPayloadWrite::Bound);
    EXPECT_EQ(Find("total", TSearchScope::Text), (QSet<qint64>{invoice, rich}));
    TClipSearch search(store, "total", TSearchScope::Text, TCategoryScope::All, kCat);
    search.RunAll();
    EXPECT_EQ(search.Hits().size(), 2u);
}

// The text scan maps the store only while it runs, whether it ends or is abandoned.
TEST_F(ClipSearchTest, TextScanLeavesTheStoreMappingAsItWas) {
    const auto mmapSize = [this] {
        TQueryCursor c = store.Query("PRAGMA mmap_size");
        return c.Step() ? c.ColumnInt64(0) : -1;
    };
    const qint64 before = mmapSize();
    {
        TClipSearch search(store, "total", TSearchScope::Text, TCategoryScope::All, kCat);
        ASSERT_TRUE(search.Step(1));
        EXPECT_GT(mmapSize(), before);
        search.RunAll();
        EXPECT_EQ(mmapSize(), before);
    }
    {
        TClipSearch cancelled(store, "total", TSearchScope::Text, TCategoryScope::All, kCat);
        ASSERT_TRUE(cancelled.Step(1));
    }
    EXPECT_EQ(mmapSize(), before);
}

TEST(ContainsAsciiCaseless, Table) {
    const std::tuple<QString, QString, bool> cases[] = {
        {"Hello", "ell", true}, {"Hello", "LLO", true}, {"Hello", "lo!", false},
        {"Hello", "", false},   {"", "a", false},       {"é", "É", false},
        {"aaab", "aab", true},  {"ab", "abc", false},
    };
    for (const auto& [hay, needle, expected] : cases) {
        EXPECT_EQ(tools::ContainsAsciiCaseless(hay, needle), expected)
            << hay.toStdString() << " / " << needle.toStdString();
    }
}

// The skipping matcher against the definition, on texts where a skip could jump a match:
// repeated prefixes, mixed case, and characters whose low byte equals a letter's (U+0141 and
// 'A', U+0162 and 'b').
TEST(CaselessMatcher, AgreesWithTheDefinition) {
    const auto upper = [](QString s) {
        for (QChar& c : s) {
            if (c >= u'a' && c <= u'z') {
                c = QChar(c.unicode() - 0x20);
            }
        }
        return s;
    };
    const char16_t alphabet[] = {u'a', u'A', u'b', u'B', 0xE9, 0xC9, 0x141, 0x162, u' ', u'\r'};
    QRandomGenerator rng(42);
    const auto random = [&](int maxLength) {
        QString s;
        const int n = int(rng.bounded(maxLength + 1));
        for (int i = 0; i < n; ++i) {
            s += QChar(alphabet[rng.bounded(int(std::size(alphabet)))]);
        }
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString needle = random(6);
        const tools::TCaselessMatcher matcher(needle);
        for (int j = 0; j < 4; ++j) {
            const QString hay = random(40);
            const bool expected = !needle.isEmpty() && upper(hay).contains(upper(needle));
            ASSERT_EQ(matcher.In(hay), expected)
                << hay.toStdString() << " / " << needle.toStdString();
        }
    }
}

}  // namespace
