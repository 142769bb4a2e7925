#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "rtf/RtfPlain.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/SearchIndex.h"
#include "support/TestSupport.h"
#include "tools/ClipFilter.h"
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

// A scan on this thread maps the store only while it runs, whether it ends or is abandoned;
// worker threads map their own connections and leave this one alone.
TEST_F(ClipSearchTest, TextScanLeavesTheStoreMappingAsItWas) {
    const auto mmapSize = [this] {
        TQueryCursor c = store.Query("PRAGMA mmap_size");
        return c.Step() ? c.ColumnInt64(0) : -1;
    };
    const qint64 before = mmapSize();
    {
        TClipSearch search(store, "total", TSearchScope::Text, TCategoryScope::All, kCat, 0);
        ASSERT_TRUE(search.Step(1));
        EXPECT_EQ(search.Workers(), 0);
        EXPECT_GT(mmapSize(), before);
        search.RunAll();
        EXPECT_EQ(mmapSize(), before);
    }
    {
        TClipSearch cancelled(store, "total", TSearchScope::Text, TCategoryScope::All, kCat, 0);
        ASSERT_TRUE(cancelled.Step(1));
    }
    EXPECT_EQ(mmapSize(), before);
    {
        TClipSearch threaded(store, "total", TSearchScope::Text, TCategoryScope::All, kCat, 2);
        threaded.SetChunkRows(1);
        ASSERT_TRUE(threaded.Step(1));
        EXPECT_GT(threaded.Workers(), 0);
        EXPECT_EQ(mmapSize(), before);
    }
    EXPECT_EQ(mmapSize(), before);
}

// Clips stored while a scan runs are not part of it, on any thread; the clips it had are.
TEST_F(ClipSearchTest, ClipsAddedDuringTheScanAreLeftOut) {
    for (const int workers : {0, 2}) {
        TClipSearch search(store, "total", TSearchScope::Text, TCategoryScope::All, kCat, workers);
        search.SetChunkRows(1);
        ASSERT_TRUE(search.Step(1));
        const qint64 late = AddText("late", "total latecomer", kCat, "Mail", "", "");
        search.RunAll();
        QSet<qint64> ids;
        for (const tools::TSearchHit& h : search.Hits()) {
            ids.insert(h.Id);
        }
        EXPECT_EQ(ids, (QSet<qint64>{invoice, rich})) << workers << " workers";
        EXPECT_EQ(Find("latecomer", TSearchScope::Text), (QSet<qint64>{late}));
        clips.DeleteClipForever(late);
    }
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

namespace {

std::vector<qint64> IndexedHitIds(const std::vector<tools::TSearchHit>& hits) {
    std::vector<qint64> ids;
    for (const tools::TSearchHit& h : hits) {
        ids.push_back(h.Id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A store of every kind of payload the text scan meets, written row by row so that the bytes
// are exactly these, several rounds of them interleaved, and the search compared with a
// reference built from the general RTF parser.
class MixedStoreSearchTest : public ::testing::Test {
  protected:
    struct TKind {
        const char* name;
        QString type;
        QByteArray payload;
        QByteArray newerPayload;  // a second, later payload row when not empty
    };

    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        const std::vector<TKind> kinds = {
            {"escapes",
             cliptype::kRtf,
             "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Ca\\u102?e au lait, "
             "C\\u65?FE \\u1082?\\u1072?\\u1092?\\u1077?\\par}",
             {}},
            {"code page",
             cliptype::kText,
             "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 "
             "\\'ea\\'e0\\'f4\\'e5 menu}",
             {}},
            {"shift-jis",
             cliptype::kText,
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 "
             "\\'83\\'4a\\'83\\'74\\'83\\'46 cafe}",
             {}},
            {"plain", cliptype::kText, "a plain CAFE text\r\nsecond line", {}},
            {"destination",
             cliptype::kRtf,
             "{\\rtf1 visible words{\\*\\generator cafe maker;}{\\*\\unknownword cafe}}",
             {}},
            {"picture",
             cliptype::kRtf,
             "{\\rtf1 before {\\pict\\pngblip\\picw1\\pich1 89504e47cafe0d0a} after}",
             {}},
            {"hidden", cliptype::kRtf, "{\\rtf1 shown {\\v cafe} text}", {}},
            {"drop files",
             cliptype::kDropFiles,
             "{\\rtf1\\ansi /home/user/cafe.txt\\par /home/user/menu.txt}",
             {}},
            {"metafile",
             cliptype::kMetafile,
             QByteArray("\x01\x00\x00\x00 EMF cafe\x00\xff", 14),
             {}},
            {"bitmap", cliptype::kBitmap, "BM cafe words menu", {}},
            {"padded bitmap", QStringLiteral(" Bitmap "), "BM cafe", {}},
            {"padded text", QStringLiteral("Text "), "{\\rtf1 cafe in a padded type}", {}},
            {"stale match", cliptype::kText, "{\\rtf1 cafe once}", "{\\rtf1 tea now}"},
            {"new match", cliptype::kText, "{\\rtf1 tea once}", "{\\rtf1 cafe now}"},
            {"both match", cliptype::kText, "{\\rtf1 cafe once}", "{\\rtf1 CAFE now}"},
        };
        QRandomGenerator rng(11);
        struct TPending {
            qint64 clip;
            QByteArray bytes;
        };
        std::vector<TPending> later;
        for (int round = 0; round < 12; ++round) {
            for (const TKind& k : kinds) {
                store.Execute(
                    "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
                    "HotkeyChars) VALUES (?, ?, 1, '01/02/2024 10:00:00', ' Win ', ?, '', '', '')",
                    {qint64(round % 3 == 0 ? kOther : kCat),
                     QStringLiteral("%1 %2").arg(QLatin1String(k.name)).arg(round), k.type});
                const qint64 id = store.LastInsertRowId(TConnection::Statement);
                AddPayload(id, k.payload);
                if (!k.newerPayload.isEmpty()) {
                    later.push_back({id, k.newerPayload});
                }
                // Newer payload rows land a while later, among other clips' rows.
                if (!later.empty() && rng.bounded(3) == 0) {
                    AddPayload(later.front().clip, later.front().bytes);
                    later.erase(later.begin());
                }
            }
        }
        for (const TPending& p : later) {
            AddPayload(p.clip, p.bytes);
        }
        // A payload row whose clip is gone.
        AddPayload(999999, "{\\rtf1 cafe orphan}");
    }

    void AddPayload(qint64 clip, const QByteArray& bytes) {
        store.Execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)", {clip, bytes});
    }

    static QString Upper(QString s) {
        for (QChar& c : s) {
            if (c >= u'a' && c <= u'z') {
                c = QChar(c.unicode() - 0x20);
            }
        }
        return s;
    }

    // A clip is a hit when its newest payload matches; it is listed where the unbroken run of
    // matching payload rows that ends with that newest one began.
    std::vector<qint64> Reference(const QString& needle, TCategoryScope cats, int* examined) {
        struct TRun {
            qint64 start = -1;  // row position where the current run of matches began
        };
        std::map<qint64, TRun> clipsSeen;
        TQueryCursor c = store.Query(
            "SELECT b.ClipID, b.ITEM, c.Type, c.CatID FROM BLOBS b JOIN CLIPDATA c "
            "ON c.ROWID = b.ClipID ORDER BY b.ROWID");
        qint64 position = 0;
        *examined = 0;
        while (c.Step()) {
            if (c.ColumnText(2).trimmed() == cliptype::kBitmap ||
                (cats == TCategoryScope::Current && c.ColumnInt64(3) != kCat)) {
                continue;
            }
            ++*examined;
            const bool match =
                !needle.isEmpty() &&
                Upper(rtf::detail::PlainTextReference(c.ColumnBlob(1))).contains(Upper(needle));
            TRun& run = clipsSeen[c.ColumnInt64(0)];
            if (!match) {
                run.start = -1;
            } else if (run.start < 0) {
                run.start = position;
            }
            ++position;
        }
        std::vector<std::pair<qint64, qint64>> ordered;
        for (const auto& [clip, run] : clipsSeen) {
            if (run.start >= 0) {
                ordered.emplace_back(run.start, clip);
            }
        }
        std::sort(ordered.begin(), ordered.end());
        std::vector<qint64> ids;
        for (const auto& entry : ordered) {
            ids.push_back(entry.second);
        }
        return ids;
    }

    QStringList NamesOf(const std::vector<tools::TSearchHit>& hits, int round) {
        QStringList names;
        for (const tools::TSearchHit& h : hits) {
            if (h.Name.endsWith(QStringLiteral(" %1").arg(round))) {
                names << h.Name.chopped(QString::number(round).size() + 1);
            }
        }
        names.sort();
        return names;
    }

    testsupport::TempDir dir;
    TClipStore store;
};

TEST_F(MixedStoreSearchTest, FindsTheTextAsTheDocumentReaderSeesIt) {
    TClipSearch search(store, "cafe", TSearchScope::Text, TCategoryScope::All, kCat);
    search.RunAll();
    EXPECT_EQ(NamesOf(search.Hits(), 1),
              (QStringList{"both match", "drop files", "escapes", "metafile", "new match",
                           "padded text", "plain", "shift-jis"}));
    const std::pair<const char*, QStringList> more[] = {
        {"\u043a\u0430\u0444\u0435", {"code page", "escapes"}},
        {"\u30ab\u30d5\u30a7", {"shift-jis"}},
        {"ble wOR", {"destination"}},
        {"before after", {}},  // the picture stands between them
        {"shown  text", {"hidden"}},
    };
    for (const auto& [needle, expected] : more) {
        TClipSearch s(store, QString::fromUtf8(needle), TSearchScope::Text, TCategoryScope::All,
                      kCat);
        s.RunAll();
        EXPECT_EQ(NamesOf(s.Hits(), 1), expected) << needle;
    }
}

TEST_F(MixedStoreSearchTest, EveryWayOfReadingGivesTheReferenceHits) {
    const QString needles[] = {"cafe", "CAF", "\u043a\u0430\u0444\u0435", "menu", "e", "", "now"};
    for (const QString& needle : needles) {
        for (const TCategoryScope cats : {TCategoryScope::All, TCategoryScope::Current}) {
            int examined = 0;
            const std::vector<qint64> expected = Reference(needle, cats, &examined);
            if (needle == QStringLiteral("cafe")) {
                ASSERT_GT(expected.size(), 20u);  // the reference is no empty yardstick
            }
            for (const int workers : {0, 1, 2, 3}) {
                for (const qint64 chunk : {1, 7, 1024}) {
                    TClipSearch search(store, needle, TSearchScope::Text, cats, kCat, workers);
                    search.SetChunkRows(chunk);
                    // Small slices, so that rows are taken in while the workers still read.
                    while (search.Step(5)) {
                    }
                    std::vector<qint64> ids;
                    for (const tools::TSearchHit& h : search.Hits()) {
                        ids.push_back(h.Id);
                    }
                    EXPECT_EQ(ids, expected) << needle.toStdString() << " cats " << int(cats)
                                             << " workers " << workers << " chunk " << chunk;
                    EXPECT_EQ(search.Examined(), examined);
                }
            }
        }
    }
}

TEST_F(MixedStoreSearchTest, HitsCarryTheirClipColumns) {
    TClipSearch search(store, "lait", TSearchScope::Text, TCategoryScope::All, kCat, 2);
    search.SetChunkRows(3);
    search.RunAll();
    ASSERT_EQ(search.Hits().size(), 12u);
    const tools::TSearchHit& h = search.Hits().front();
    EXPECT_EQ(h.Name, "escapes 0");
    EXPECT_EQ(h.Window, "Win");
    EXPECT_EQ(h.Type, "RTF");
    EXPECT_EQ(h.Date, "01/02/2024 10:00:00");
    EXPECT_EQ(h.Size, "1");
}

// Abandoning a scan stops its workers at once and keeps what was taken in.
TEST_F(MixedStoreSearchTest, AbandonedScanStops) {
    for (int i = 0; i < 20; ++i) {
        TClipSearch search(store, "cafe", TSearchScope::Text, TCategoryScope::All, kCat, 2);
        search.SetChunkRows(1);
        ASSERT_TRUE(search.Step(2));
        EXPECT_LE(search.Examined(), 2);
        EXPECT_FALSE(search.Done());
    }
}

// The index only narrows: over the same mixed store, with the index fresh, behind, or holding
// entries of clips that changed or are gone, it must give exactly the scan's clips.
class IndexedSearchTest : public MixedStoreSearchTest {
  protected:
    void SetUp() override {
        MixedStoreSearchTest::SetUp();
        // Words the other fields hold, for the filter.
        store.Execute("UPDATE CLIPDATA SET Notes = 'ask the cafe owner' WHERE Name = 'bitmap 4'");
        store.Execute("UPDATE CLIPDATA SET URL = 'https://menu.example/' WHERE Name = 'plain 5'");
        ASSERT_TRUE(searchindex::Attach(store));
    }

    void BuildAll() {
        while (searchindex::IndexBatch(store, 7) > 0) {
        }
        ASSERT_TRUE(searchindex::Usable(store));
    }

    static std::vector<qint64> Sorted(const std::vector<tools::TSearchHit>& hits) {
        std::vector<qint64> ids;
        for (const tools::TSearchHit& h : hits) {
            ids.push_back(h.Id);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::vector<qint64> Search(const QString& needle, TCategoryScope cats, bool index,
                               bool* usedIndex = nullptr) {
        TClipSearch search(store, needle, TSearchScope::Text, cats, kCat, 0);
        search.SetUseIndex(index);
        while (search.Step(3)) {
        }
        if (usedIndex) {
            *usedIndex = search.UsesIndex();
        }
        return Sorted(search.Hits());
    }

    // What the filter must list: the clips any of the Find dialog's scans finds, newest first.
    std::vector<qint64> FilterReference(const QString& needle, std::optional<qint64> hidden) {
        std::set<qint64> ids;
        for (const TSearchScope scope :
             {TSearchScope::Text, TSearchScope::Name, TSearchScope::Window, TSearchScope::URL,
              TSearchScope::Comments}) {
            TClipSearch search(store, needle, scope, TCategoryScope::All, kCat, 0);
            search.SetUseIndex(false);
            search.RunAll();
            for (const tools::TSearchHit& h : search.Hits()) {
                ids.insert(h.Id);
            }
        }
        std::vector<qint64> out;
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            TQueryCursor c = store.Query("SELECT CatID FROM CLIPDATA WHERE ROWID = ?", {*it});
            if (c.Step() && (!hidden || c.ColumnInt64(0) != *hidden)) {
                out.push_back(*it);
            }
        }
        return out;
    }

    std::vector<qint64> Filter(const QString& needle, std::optional<qint64> hidden,
                               bool* usedIndex) {
        tools::TClipFilter filter(store, needle, hidden);
        while (filter.Step(5)) {
        }
        *usedIndex = filter.UsesIndex();
        std::vector<qint64> ids;
        for (const tools::TFilterHit& h : filter.Hits()) {
            ids.push_back(h.hit.Id);
        }
        return ids;
    }

    // Every needle, both category scopes: the index's answer equals the scan's; the filter's
    // equals the union of the scans. `indexed`: whether the index must have answered.
    void ExpectAgreement(const std::string& when, bool indexed) {
        const QString needles[] = {"cafe",  "CAF",         "\u043a\u0430\u0444\u0435",
                                   "menu",  "now",         "e",
                                   "ca",    "padded type", "lait, C",
                                   "\"q\"", "no such text"};
        for (const QString& needle : needles) {
            const bool long_ = needle.size() >= 3;
            for (const TCategoryScope cats : {TCategoryScope::All, TCategoryScope::Current}) {
                bool used = false;
                const std::vector<qint64> scan = Search(needle, cats, false);
                EXPECT_EQ(Search(needle, cats, true, &used), scan)
                    << when << ": " << needle.toStdString() << " cats " << int(cats);
                EXPECT_EQ(used, indexed && long_) << when << ": " << needle.toStdString();
            }
            for (const std::optional<qint64> hidden :
                 {std::optional<qint64>(), std::optional<qint64>(kOther)}) {
                bool used = false;
                EXPECT_EQ(Filter(needle, hidden, &used), FilterReference(needle, hidden))
                    << when << ": filter " << needle.toStdString();
                EXPECT_EQ(used, indexed && long_) << when << ": filter " << needle.toStdString();
            }
        }
    }
};

TEST_F(IndexedSearchTest, IndexAndScanAgreeAsTheStoreChanges) {
    // Before the first build is done every search scans.
    ExpectAgreement("unbuilt", false);
    EXPECT_FALSE(searchindex::Usable(store));
    ASSERT_GT(Search("cafe", TCategoryScope::All, false).size(), 20u);
    BuildAll();
    ExpectAgreement("built", true);

    // Changes through every kind of write, none of them taken in yet: the notes of the
    // triggers make those clips candidates.
    TEditCache edit;
    TImageCache images;
    TClips clips(store, edit, images);
    edit.SetPlainMode(false);
    edit.SetPlainText("fresh cafe words");
    const qint64 added =
        clips.AddClip("added", "1", false, {}, kCat, {}, cliptype::kText, "W").ClipId;
    edit.SetPlainText("no longer the word");
    clips.ReplacePayload(Search("cafe", TCategoryScope::All, false).front(), cliptype::kText,
                         edit.Document());
    clips.SetClipNotes(Search("menu", TCategoryScope::All, false).front(), "cafe in the notes");
    clips.DeleteClipForever(Search("cafe", TCategoryScope::All, false)[1]);
    store.Execute("UPDATE CLIPDATA SET Type = 'Bitmap' WHERE Name = 'plain 7'");
    store.Execute("UPDATE CLIPDATA SET CatID = ? WHERE Name = 'escapes 3'", {kOther});
    // A write by another connection, as another program would make it.
    {
        TClipStore other;
        other.OpenExisting(store.Path());
        other.Execute(
            "UPDATE BLOBS SET ITEM = ? WHERE ClipID = (SELECT ROWID FROM CLIPDATA "
            "WHERE Name = 'shift-jis 2')",
            {QByteArray("{\\rtf1 cafe from elsewhere}")});
    }
    EXPECT_GT(searchindex::State(store).pending, 0);
    ExpectAgreement("behind", true);
    EXPECT_EQ(Search("fresh", TCategoryScope::All, false), std::vector<qint64>{added});
    EXPECT_EQ(Search("fresh", TCategoryScope::All, true), std::vector<qint64>{added});

    // Taken in: the old entries of changed and deleted clips stay in the index, and still
    // must not show.
    while (searchindex::IndexBatch(store, 3) > 0) {
    }
    EXPECT_EQ(searchindex::State(store).pending, 0);
    ExpectAgreement("caught up", true);
}

// More candidates than the index hands out in one read, and notes of changed clips among
// them: each clip once, none lost at the seams.
TEST_F(IndexedSearchTest, ManyCandidatesAcrossReads) {
    store.Execute("BEGIN");
    for (int i = 0; i < 1500; ++i) {
        store.Execute(
            "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
            "HotkeyChars) VALUES (?, ?, 1, '', '', 'Text', '', '', '')",
            {qint64(i % 2 ? kCat : kOther), QStringLiteral("bulk %1").arg(i)});
        AddPayload(store.LastInsertRowId(TConnection::Statement),
                   i % 3 ? QByteArray("{\\rtf1 bulk words}") : QByteArray("{\\rtf1 other}"));
    }
    store.Execute("COMMIT");
    BuildAll();
    // Every seventh of them changed since, so that notes and index entries interleave.
    store.Execute(
        "UPDATE CLIPDATA SET Notes = 'bulk note' WHERE Name LIKE 'bulk %' AND "
        "ROWID % 7 = 0");
    ASSERT_GT(searchindex::State(store).pending, 100);
    for (const TCategoryScope cats : {TCategoryScope::All, TCategoryScope::Current}) {
        bool used = false;
        const std::vector<qint64> scan = Search("bulk wo", cats, false);
        EXPECT_GT(scan.size(), 400u);
        EXPECT_EQ(Search("bulk wo", cats, true, &used), scan);
        EXPECT_TRUE(used);
    }
    bool used = false;
    const std::vector<qint64> filtered = Filter("bulk", std::nullopt, &used);
    EXPECT_TRUE(used);
    EXPECT_EQ(filtered.size(), 1500u);  // every one holds it in its name
    EXPECT_EQ(filtered, FilterReference("bulk", std::nullopt));
}

// The indexer's batches end early when their time is up, so that the program's writes do not
// wait long: a batch given no time at all takes in one clip, and nothing is lost at the cuts.
TEST_F(IndexedSearchTest, BatchesCutShortByTheClockLoseNothing) {
    TQueryCursor count = store.Query("SELECT COUNT(*) FROM CLIPDATA");
    ASSERT_TRUE(count.Step());
    const qint64 clipCount = count.ColumnInt64(0);
    count.Finish();
    qint64 batches = 0;
    while (searchindex::IndexBatch(store, 200, 0) > 0) {
        ++batches;
    }
    EXPECT_GE(batches, clipCount);
    ASSERT_TRUE(searchindex::Usable(store));
    ExpectAgreement("built a clip at a time", true);

    store.Execute("DELETE FROM CLIPDATA WHERE Name = 'plain 3'");
    store.Execute("UPDATE CLIPDATA SET Notes = 'a zebra crossing' WHERE Name = 'plain 2'");
    store.Execute("UPDATE CLIPDATA SET Name = 'zebra' WHERE Name = 'escapes 1'");
    store.Execute("UPDATE CLIPDATA SET URL = 'https://zebra.example/' WHERE Name = 'plain 5'");
    ASSERT_GE(searchindex::State(store).pending, 4);
    while (searchindex::IndexBatch(store, 200, 0) > 0) {
    }
    EXPECT_EQ(searchindex::State(store).pending, 0);
    bool used = false;
    EXPECT_EQ(Filter("zebra", std::nullopt, &used).size(), 3u);
    EXPECT_TRUE(used);
    ExpectAgreement("caught up a clip at a time", true);
}

// A text whose words are in nearly every clip: the query leaves out the trigrams that narrow
// little (intersecting them is what made such searches slow) and still names every clip that
// holds the text.
TEST_F(IndexedSearchTest, TrigramsInMostClipsAreLeftOutOfTheQuery) {
    store.Execute("BEGIN");
    for (int i = 0; i < 600; ++i) {
        store.Execute(
            "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
            "HotkeyChars) VALUES (?, ?, 1, '', '', 'Text', '', '', '')",
            {kCat, QStringLiteral("invoice %1").arg(i)});
        // The rare word alone in some, beside the common one in fewer.
        const char* body = i % 40 == 0   ? "{\\rtf1 invoice Zq7 paid}"
                           : i % 25 == 0 ? "{\\rtf1 Zq7 and an invoice}"
                                         : "{\\rtf1 invoice paid}";
        AddPayload(store.LastInsertRowId(TConnection::Statement), body);
    }
    store.Execute("COMMIT");
    BuildAll();

    const QString match = searchindex::NarrowMatch(store, "invoice Zq7");
    EXPECT_FALSE(match.contains("\"inv\"")) << match.toStdString();
    EXPECT_TRUE(match.contains("\"zq7\"", Qt::CaseInsensitive)) << match.toStdString();
    bool used = false;
    const std::vector<qint64> found = Filter("invoice Zq7", std::nullopt, &used);
    EXPECT_TRUE(used);
    EXPECT_EQ(found.size(), 15u);
    EXPECT_EQ(found, FilterReference("invoice Zq7", std::nullopt));
    EXPECT_EQ(Search("invoice Zq7", TCategoryScope::All, true, &used),
              Search("invoice Zq7", TCategoryScope::All, false));
    EXPECT_TRUE(used);

    // A trigram no clip holds is the whole query: nothing to intersect.
    EXPECT_FALSE(searchindex::NarrowMatch(store, "invoice Qx9").contains(" AND "));
    EXPECT_TRUE(Filter("invoice Qx9", std::nullopt, &used).empty());
    // Texts of one trigram need no looking up.
    EXPECT_EQ(searchindex::NarrowMatch(store, "inv"), QString("\"inv\""));
}

// An existing store gets its index built on the indexer's thread, with progress up to the
// whole; later changes are taken in without being asked for.
TEST_F(MixedStoreSearchTest, IndexerBuildsInTheBackgroundAndKeepsUp) {
    store.Execute("BEGIN");
    for (int i = 0; i < 700; ++i) {
        store.Execute(
            "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
            "HotkeyChars) VALUES (?, ?, 1, '', '', 'Text', '', '', '')",
            {kCat, QStringLiteral("more %1").arg(i)});
        AddPayload(store.LastInsertRowId(TConnection::Statement), "{\\rtf1 more cafe}");
    }
    store.Execute("COMMIT");
    ASSERT_TRUE(searchindex::Attach(store));
    EXPECT_FALSE(searchindex::Usable(store));

    QObject receiver;
    std::vector<std::pair<qint64, qint64>> progress;
    bool built = false;
    searchindex::TIndexer indexer(store.Path());
    QObject::connect(
        &indexer, &searchindex::TIndexer::progress, &receiver,
        [&](qint64 done, qint64 total) { progress.emplace_back(done, total); },
        Qt::QueuedConnection);
    QObject::connect(
        &indexer, &searchindex::TIndexer::built, &receiver, [&] { built = true; },
        Qt::QueuedConnection);
    indexer.Start();
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return built; }));
    EXPECT_TRUE(searchindex::Usable(store));
    ASSERT_GE(progress.size(), 2u);  // batches of 200 over some 900 clips
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_EQ(progress.back().second, searchindex::State(store).buildEnd);

    // A change after the build: noted, then taken in by the running indexer, which the
    // store's write wakes (it never looks by itself).
    store.SetWriteListener([&indexer] { indexer.Wake(); });
    store.Execute("UPDATE CLIPDATA SET Notes = 'changed' WHERE Name = 'more 5'");
    EXPECT_TRUE(waitFor([&] { return searchindex::State(store).pending == 0; }));
    store.SetWriteListener({});
    indexer.Stop();
    TClipSearch search(store, "cafe", TSearchScope::Text, TCategoryScope::All, kCat, 0);
    search.RunAll();
    EXPECT_TRUE(search.UsesIndex());
    TClipSearch scan(store, "cafe", TSearchScope::Text, TCategoryScope::All, kCat, 0);
    scan.SetUseIndex(false);
    scan.RunAll();
    EXPECT_EQ(IndexedHitIds(search.Hits()), IndexedHitIds(scan.Hits()));
}

TEST(SearchIndexQuery, MatchExpression) {
    EXPECT_EQ(searchindex::MatchExpression("ab"), QString());
    EXPECT_EQ(searchindex::MatchExpression(QString()), QString());
    EXPECT_EQ(searchindex::MatchExpression("abcd"), QString("\"abc\" AND \"bcd\""));
    // A quote is text, doubled inside the term.
    EXPECT_EQ(searchindex::MatchExpression("a\"b"), QString("\"a\"\"b\""));
    // Characters beyond the 16-bit range count as one.
    EXPECT_EQ(searchindex::MatchExpression(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                             "b")),
              QString::fromUtf8("\"a\xF0\x9F\x98\x80"
                                "b\""));
    // What the index does not keep as it is cannot be asked for.
    EXPECT_EQ(searchindex::MatchExpression(QString("ab") + QChar(0xD800) + "c"), QString());
    EXPECT_EQ(searchindex::MatchExpression(QString(QChar(0)) + "abc"), QString());
    // Long texts ask for a dozen trigrams at most, the first and the last among them.
    const QString expr = searchindex::MatchExpression(QString("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(expr.count(" AND "), 11);
    EXPECT_TRUE(expr.startsWith("\"abc\"") && expr.endsWith("\"xyz\""));
}

}  // namespace
