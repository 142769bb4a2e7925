// The search index in the main window (its first build shown in the status bar) and the
// toolbar's filter box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "store/SearchIndex.h"
#include "support/MainWindowFixture.h"

namespace {

class MainSearchTest : public TMainWindowFixture {
  protected:
    static bool WaitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }

    static QStringList Names(TfrmMain& w) {
        QStringList names;
        for (int r = 0; r < w.List().RowCount(); ++r) {
            names << w.List().Model().Row(r).Name;
        }
        return names;
    }
};

TEST_F(MainSearchTest, AStoreWithoutIndexGetsItBuiltWithProgressInTheStatusBar) {
    QString path;
    {
        auto w = Start();
        path = w->Store().Path();
    }
    {
        // A store as an earlier version left it: no index, many clips.
        TClipStore store;
        store.Open(path);
        store.Execute("DROP TABLE SearchWords; DROP TABLE SearchPending; DROP TABLE SearchState");
        for (const char* trigger :
             {"SearchClipAdded", "SearchClipChanged", "SearchClipDeleted", "SearchPayloadAdded",
              "SearchPayloadChanged", "SearchPayloadDeleted"}) {
            store.Execute(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
        }
        store.Execute("BEGIN");
        for (int i = 0; i < 3000; ++i) {
            store.Execute(
                "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL) "
                "VALUES (2, ?, 1, '', '', 'Text', '')",
                {QStringLiteral("old clip %1").arg(i)});
            store.Execute("INSERT INTO BLOBS (ClipID, ITEM) VALUES (last_insert_rowid(), ?)",
                          {QByteArray("{\\rtf1 some words}")});
        }
        store.Execute("COMMIT");
    }
    auto w = Start();
    auto* status = w->findChild<QLabel*>("SearchIndexStatus");
    ASSERT_NE(status, nullptr);
    QStringList seen;
    ASSERT_TRUE(WaitFor([&] {
        if (status->isVisibleTo(w.get()) && !seen.contains(status->text())) {
            seen << status->text();
        }
        return searchindex::Usable(w->Store()) && status->isHidden();
    }));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.first().startsWith("Indexing clips for search: "))
        << seen.first().toStdString();
}

TEST_F(MainSearchTest, FilterBoxListsHitsOfEveryCategoryUntilCleared) {
    auto w = Start();
    const qint64 def = DefaultCategory(*w);
    const qint64 trash = w->Store().GetSetting("TrashCat40").toLongLong();
    AddStoredClip(*w, "first invoice", "Invoice 1 text", def);
    AddStoredClip(*w, "in the trash", "an old INVOICE", trash);
    AddStoredClip(*w, "other", "nothing", def);
    AddStoredClip(*w, "named invoice", "no word here", def);
    w->LoadClipList(def);
    const int columns = w->List().Model().columnCount();
    const QStringList category = Names(*w);
    ASSERT_TRUE(category.contains("other"));

    auto* box = w->findChild<QLineEdit*>("FilterBox");
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, "invoice");
    ASSERT_TRUE(WaitFor([&] { return w->List().RowCount() == 3; }))
        << Names(*w).join("|").toStdString();
    EXPECT_EQ(Names(*w), (QStringList{"named invoice", "in the trash", "first invoice"}));
    EXPECT_EQ(w->List().Model().columnCount(), columns + 1);
    EXPECT_EQ(w->List().Model().headerData(TClipListModel::kCategoryColumn, Qt::Horizontal,
                                           Qt::DisplayRole),
              "Category");
    EXPECT_EQ(w->List().Model().data(w->List().Model().index(1, TClipListModel::kCategoryColumn),
                                     Qt::DisplayRole),
              "Trash");

    box->clear();
    EXPECT_EQ(Names(*w), category);
    EXPECT_EQ(w->List().Model().columnCount(), columns);
}

}  // namespace
