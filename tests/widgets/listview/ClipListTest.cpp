// The clip list on a real database: loading, sorting, selection states, new rows, removal and
// the status summary.
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <limits>

#include "ListViewFixture.h"
#include "ui/CategoryTree.h"

namespace {

using ClipListTest = ListViewFixture;

TEST_F(ClipListTest, LoadsOnlyTheCategoryNewestFirstWithHiddenId) {
    const qint64 a = AddText(QStringLiteral("first"), category);
    AddText(QStringLiteral("elsewhere"), other);
    const qint64 b = AddText(QStringLiteral("second"), category, QStringLiteral("http://x.y/z"));
    list->LoadClipList(category, false);

    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_EQ(Column(TClipListModel::kIdColumn),
              (QStringList{QString::number(b), QString::number(a)}));
    EXPECT_TRUE(list->isColumnHidden(TClipListModel::kIdColumn));
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("6"), QStringLiteral("5")}));
    EXPECT_EQ(Column(4), (QStringList{QStringLiteral("Text"), QStringLiteral("Text")}));
    // The stored date is shown in the short formats.
    EXPECT_EQ(Column(2).at(1), DisplayClipDate(clips.ReadClip(a)->Date));
    EXPECT_NE(Column(2).at(1), clips.ReadClip(a)->Date);
    EXPECT_EQ(host.status, QStringLiteral("Work - 2 items     "));
    EXPECT_EQ(list->Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Name"));
    EXPECT_EQ(list->Model().headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Hotkey"));
}

TEST_F(ClipListTest, HotkeyFilterAndHotkeyText) {
    const qint64 a = AddText(QStringLiteral("with key"), category);
    const qint64 b = AddText(QStringLiteral("empty key"), category);
    AddText(QStringLiteral("null key"), category);
    store.Execute(QStringLiteral("UPDATE CLIPDATA SET HotkeyChars = ? WHERE ROWID = ?"),
                  {QStringLiteral("3Q"), a});
    store.Execute(QStringLiteral("UPDATE CLIPDATA SET HotkeyChars = '' WHERE ROWID = ?"), {b});

    list->LoadClipList(category, true);
    EXPECT_EQ(Column(0), QStringList{QStringLiteral("with key")});
    EXPECT_EQ(Column(6), QStringList{QStringLiteral("CTRL-SHIFT-Q")});
    EXPECT_EQ(host.status, QStringLiteral("Work - 1 items     "));

    list->LoadClipList(category, false);
    EXPECT_EQ(list->RowCount(), 3);
}

TEST_F(ClipListTest, UnknownCategoryLeavesAnEmptyListAndStillSetsStatus) {
    AddText(QStringLiteral("x"), category);
    list->LoadClipList(9999, false);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(host.status, QStringLiteral(" - 0 items     "));
}

TEST_F(ClipListTest, HeaderClicksSortAsDescribed) {
    const qint64 b = AddText(QStringLiteral("b"), category);           // size 1
    const qint64 a = AddText(QStringLiteral("A 10 chars"), category);  // size 10
    const qint64 c = AddText(QStringLiteral("c nine ch"), category);   // size 9
    list->LoadClipList(category, false);
    auto ids = [this] { return Column(TClipListModel::kIdColumn); };
    auto id = [](qint64 v) { return QString::number(v); };

    // Name already is the sort column: the first click sorts descending.
    list->SortByColumn(0);
    EXPECT_TRUE(list->SortDescending());
    EXPECT_EQ(ids(), (QStringList{id(c), id(b), id(a)}));
    list->SortByColumn(0);
    EXPECT_EQ(ids(), (QStringList{id(a), id(b), id(c)}));  // "A" before "b"

    // A new column keeps the direction (ascending now), sizes as numbers.
    list->SortByColumn(1);
    EXPECT_FALSE(list->SortDescending());
    EXPECT_EQ(ids(), (QStringList{id(b), id(c), id(a)}));

    // Dates: later clips are newer; the hidden column counts as the hotkey column.
    list->SortByColumn(2);
    EXPECT_EQ(ids(), (QStringList{id(b), id(a), id(c)}));
    list->SortByColumn(2);
    EXPECT_EQ(ids(), (QStringList{id(c), id(a), id(b)}));
    list->SortByColumn(TClipListModel::kIdColumn);
    EXPECT_EQ(list->SortColumn(), 6);
    EXPECT_EQ(list->LastShownIndex(), -1);
}

TEST_F(ClipListTest, SelectionAnnouncesCommandStates) {
    AddText(QStringLiteral("text"), category);
    AddBitmap(QSize(4, 4), category);
    list->LoadClipList(category, false);
    QSignalSpy spy(list.get(), &TClipList::CommandStatesChanged);

    list->SelectRow(1);  // the text clip
    ASSERT_FALSE(spy.isEmpty());
    TCommandStates states = spy.last().at(0).value<TCommandStates>();
    EXPECT_TRUE(states.value(QStringLiteral("tbDelete")));
    EXPECT_TRUE(states.value(QStringLiteral("ReformatClip1")));

    list->SelectRow(0);  // the picture
    states = spy.last().at(0).value<TCommandStates>();
    EXPECT_TRUE(states.value(QStringLiteral("mnuCopy")));
    EXPECT_FALSE(states.contains(QStringLiteral("ReformatClip1")));

    list->clearSelection();
    states = spy.last().at(0).value<TCommandStates>();
    EXPECT_FALSE(states.value(QStringLiteral("tbDelete")));
    EXPECT_TRUE(states.value(QStringLiteral("mnuChangeCase")));

    // Silenced while a search is open or clips are being deleted.
    host.silenced = true;
    const qsizetype before = spy.size();
    list->SelectRow(1);
    EXPECT_EQ(spy.size(), before);
}

TEST_F(ClipListTest, NewClipGoesOnTopSelectedAndShown) {
    AddText(QStringLiteral("old one"), category);
    list->LoadClipList(category, false);
    list->SelectRow(0);
    const qint64 id = AddText(QStringLiteral("new one"), category, QStringLiteral("https://a.b"));
    const TClipRecord r = *clips.ReadClip(id);
    host.calls.clear();
    list->InsertNewClipRow(QStringLiteral("  new one "), QString::number(r.Size), r.Date, r.Window,
                           r.Type, r.URL, id);

    EXPECT_EQ(Column(0).first(), QStringLiteral("new one"));
    EXPECT_EQ(Column(6).first(), QString());
    EXPECT_EQ(list->SelectedClipIds(), QList<qint64>{id});
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("click")});
    EXPECT_EQ(host.status, QStringLiteral("Work - 2 items     "));
    EXPECT_EQ(ClipIconFor(list->Model().Row(0).Type, list->Model().Row(0).URL), kWebIcon);
    // The viewer shows the new clip.
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("new one"));
}

TEST_F(ClipListTest, RemovingRowsKeepsSelectionHelpersAndStatusRight) {
    const qint64 a = AddText(QStringLiteral("a"), category);
    const qint64 b = AddText(QStringLiteral("b"), category);
    const qint64 c = AddText(QStringLiteral("c"), category);
    list->LoadClipList(category, false);
    list->SelectRow(2);
    list->SelectRow(0, false);
    EXPECT_EQ(list->SelectedClipIds(), (QList<qint64>{c, a}));  // list order
    EXPECT_EQ(list->SelectedClipId(), c);

    list->RemoveClips({c, 12345});
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(list->SelectedClipIds(), QList<qint64>{a});
    EXPECT_EQ(host.status, QStringLiteral("Work - 2 items     "));
    list->RemoveClipRow(0);
    EXPECT_EQ(list->Model().RowOfClip(b), -1);
    EXPECT_EQ(host.status, QStringLiteral("Work - 1 items     "));
    EXPECT_EQ(list->LastShownIndex(), -1);
}

TEST_F(ClipListTest, KeysAndDoubleClickAction) {
    AddText(QStringLiteral("a"), category);
    list->LoadClipList(category, false);
    list->SelectRow(0);
    host.viewer = nullptr;

    QTest::keyClick(list.get(), Qt::Key_Return);
    list->SetDblClickAction(2);
    QTest::keyClick(list.get(), Qt::Key_Enter);
    list->SetDblClickAction(0);
    QTest::keyClick(list.get(), Qt::Key_Return);
    QTest::keyClick(list.get(), Qt::Key_Delete);
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("properties"), QStringLiteral("copy"),
                                       QStringLiteral("delete"), QStringLiteral("click")}));
}

TEST_F(ClipListTest, LinkCellsAreDrawnAsLinksUnlessDisabled) {
    AddText(QStringLiteral("mailto:me@example.com"), category, QStringLiteral("http://site.org/p"));
    list->LoadClipList(category, false);
    list->SetURLColor(0x0000ff);
    const QModelIndex url = list->Model().index(0, 5);
    EXPECT_EQ(url.data().toString(), QStringLiteral("site.org/p"));
    EXPECT_EQ(url.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_TRUE(url.data(Qt::FontRole).value<QFont>().underline());
    EXPECT_EQ(list->Model().index(0, 0).data().toString(), QStringLiteral("me@example.com"));
    EXPECT_EQ(list->Model().LinkAt(url), QStringLiteral("http://site.org/p"));
    EXPECT_TRUE(list->Model().LinkAt(list->Model().index(0, 4)).isEmpty());

    list->SetLinksEnabled(false);
    const QModelIndex plain = list->Model().index(0, 5);
    EXPECT_EQ(plain.data().toString(), QStringLiteral("http://site.org/p"));
    EXPECT_FALSE(plain.data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(list->Model().LinkAt(plain).isEmpty());
}

TEST_F(ClipListTest, ReleasingOverALinkOpensIt) {
    AddText(QStringLiteral("t"), category, QStringLiteral("http://site.org/p"));
    list->LoadClipList(category, false);
    list->show();
    host.viewer = nullptr;
    const QRect cell = list->visualRect(list->Model().index(0, 5));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(platform.shell.opened, QStringList{QStringLiteral("http://site.org/p")});
    EXPECT_TRUE(host.calls.contains(QStringLiteral("click")));
    const QRect name = list->visualRect(list->Model().index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name.center());
    EXPECT_EQ(platform.shell.opened.size(), 1);
}

// A link cell can show any text with "://" (window titles too): only web addresses go to the
// desktop opener, the rest quietly stay text.
TEST_F(ClipListTest, OnlyWebAddressesInLinkCellsAreOpened) {
    const struct {
        const char* address;
        const char* opened;
    } cases[] = {
        {"https://site.org/a b", "https://site.org/a%20b"},
        {"ftp://files.example/x", "ftp://files.example/x"},
        {"file:///etc/passwd", ""},
        {"smb://server/share", ""},
        {"javascript://%0aalert(1)", ""},
        {"mailto:me@example.com", ""},
    };
    list->show();
    host.viewer = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        platform.shell.opened.clear();
        AddText(QStringLiteral("t"), category, QString::fromUtf8(c.address));
        list->LoadClipList(category, false);
        const QRect cell = list->visualRect(list->Model().index(0, 5));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(platform.shell.opened.join(u' ').toStdString(), c.opened);
    }
}

TEST_F(ClipListTest, DraggedIdsAreTheSelectedRowsInListOrder) {
    const qint64 a = AddText(QStringLiteral("a"), category);
    const qint64 b = AddText(QStringLiteral("b"), category);
    AddText(QStringLiteral("c"), category);
    list->LoadClipList(category, false);
    list->SelectRow(2);
    list->SelectRow(1, false);
    std::unique_ptr<QMimeData> mime(ClipIdsMimeData(list->SelectedClipIds()));
    EXPECT_EQ(mime->data(kClipIdsMimeType),
              QString::number(b).toUtf8() + "\n" + QString::number(a).toUtf8());
    EXPECT_EQ(ParseClipIds(mime.get()), (QList<qint64>{b, a}));
}

}  // namespace

// A category larger than one read block and one sort batch: rows are read from the store as
// they are needed, and a sort reads every row's key, whichever block it lies in.
TEST_F(ClipListTest, LargeCategoryReadsRowsOnDemandAndSortsEveryRow) {
    constexpr int kClips = 1300;
    store.Execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < kClips; ++i) {
        // Sizes count down as ids go up; every 7th date is no date and sorts first.
        const QString date = i % 7 == 3 ? QStringLiteral("not a date")
                                        : FormatClipDate(clock.addSecs(qint64(i % 500) * 60));
        store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, "
                                     "Type, URL) VALUES (?, ?, ?, ?, 'w', 'Text', '')"),
                      {category, QStringLiteral("clip %1").arg(i, 4, 10, QLatin1Char('0')),
                       qint64(kClips - i), date});
    }
    store.Execute(QStringLiteral("COMMIT"));
    list->LoadClipList(category, false);
    ASSERT_EQ(list->RowCount(), kClips);
    // Newest first: the last row is the first clip stored.
    EXPECT_EQ(list->Model().Row(kClips - 1).Name, QStringLiteral("clip 0000"));
    EXPECT_EQ(list->Model().Row(0).Name, QStringLiteral("clip 1299"));
    EXPECT_EQ(list->Model().Row(650).Size, QStringLiteral("651"));

    list->SortByColumn(1);
    ASSERT_FALSE(list->SortDescending());
    for (int r = 0; r < kClips; ++r) {
        ASSERT_EQ(list->Model().Row(r).Size.toInt(), r + 1) << r;
    }

    list->SortByColumn(2);
    qint64 previous = std::numeric_limits<qint64>::min();
    int undated = 0;
    for (int r = 0; r < kClips; ++r) {
        const qint64 key = ClipDateKey(list->Model().Row(r).Date);
        ASSERT_LE(previous, key) << r;
        previous = key;
        undated += key == std::numeric_limits<qint64>::min() ? 1 : 0;
    }
    EXPECT_EQ(undated, (kClips + 3) / 7);
    EXPECT_EQ(ClipDateKey(list->Model().Row(undated - 1).Date), std::numeric_limits<qint64>::min());

    // A clip deleted behind the list's back reads as an empty row with its id; an edited row
    // keeps its new texts whatever is read later.
    list->LoadClipList(category, false);
    const qint64 goneId = list->Model().IdAt(kClips - 1);
    store.Execute(QStringLiteral("DELETE FROM CLIPDATA WHERE ROWID = ?"), {goneId});
    EXPECT_EQ(list->Model().Row(kClips - 1).Id, goneId);
    EXPECT_TRUE(list->Model().Row(kClips - 1).Name.isEmpty());
    EXPECT_EQ(list->Model().Row(kClips - 2).Name, QStringLiteral("clip 0001"));
    list->Model().SetTexts(0, QStringLiteral("renamed"), QStringLiteral("w2"), QString(),
                           QStringLiteral("1A"));
    for (int r = 0; r < list->RowCount(); r += 100) {
        list->Model().Row(r);
    }
    EXPECT_EQ(list->Model().Row(0).Name, QStringLiteral("renamed"));
    EXPECT_EQ(list->Model().index(0, 6).data().toString(), QStringLiteral("CTRL-ALT-A"));
    list->RemoveClips({goneId});
    EXPECT_EQ(list->RowCount(), kClips - 1);
    EXPECT_EQ(list->Model().RowOfClip(goneId), -1);
}

// A category large enough to be read by two threads for a sort, with clips of another category
// in between: every row gets its own key, and only this category's rows are listed.
TEST_F(ClipListTest, LargeCategorySortedOnTwoThreadsOrdersEveryRow) {
    constexpr int kClips = 24000;
    store.Execute(QStringLiteral("BEGIN"));
    QStringList names;
    for (int i = 0; i < kClips; ++i) {
        // Names in a scrambled order, some differing only in letter case.
        const int key = (i * 7919) % kClips;
        const QString name =
            (key % 3 == 0 ? QStringLiteral("Name %1") : QStringLiteral("name %1")).arg(key, 5);
        names << name;
        store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, "
                                     "Type, URL) VALUES (?, ?, '1', '', 'w', 'Text', '')"),
                      {i % 5 == 4 ? other : category, name});
    }
    store.Execute(QStringLiteral("COMMIT"));
    QStringList expected;
    for (int i = 0; i < kClips; ++i) {
        if (i % 5 != 4) {
            expected << names[i];
        }
    }
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return UpperAscii(a) < UpperAscii(b); });

    list->LoadClipList(category, false);
    ASSERT_EQ(list->RowCount(), expected.size());
    list->SortByColumn(0);
    list->SortByColumn(0);  // ascending
    ASSERT_FALSE(list->SortDescending());
    QStringList sorted;
    for (int r = 0; r < list->RowCount(); ++r) {
        sorted << list->Model().Row(r).Name;
    }
    for (qsizetype r = 0; r < sorted.size(); ++r) {
        ASSERT_EQ(UpperAscii(sorted[r]), UpperAscii(expected[r])) << r;
    }
}
