// CATEGORIES rows and the rebuild of the tree from the table, on a real database file.
#include <gtest/gtest.h>

#include "store/Categories.h"
#include "store/ClipStore.h"
#include "support/TestSupport.h"
#include "unit/categories/TreePrinters.h"

namespace {

// "caption#tag" with the icon and, for the Parent column, "^parent"; children in brackets.
QString Describe(const TTreeNode& n) {
    static const char* kIcons[] = {"root", "default", "normal", "trash"};
    QString s = QStringLiteral("%1#%2^%3:%4")
                    .arg(n.caption)
                    .arg(n.tag)
                    .arg(n.parentText)
                    .arg(QLatin1String(kIcons[int(n.icon)]));
    if (n.idText != QString::number(n.tag)) {
        s += QStringLiteral("!id=") + n.idText;
    }
    if (!n.children.empty()) {
        QStringList kids;
        for (const TTreeNode& c : n.children) {
            kids << Describe(c);
        }
        s += QStringLiteral("[") + kids.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    return s;
}

class CategoriesTest : public ::testing::Test {
  protected:
    void SetUp() override { store.Open(dir.File(QStringLiteral("hoardwell.db3"))); }

    qint64 Count(const QString& sql) {
        TQueryCursor c = store.Query(sql);
        return c.Step() ? c.ColumnInt64(0) : -1;
    }

    qint64 AddClip(qint64 category) {
        store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name) VALUES (?, 'c')"),
                      {category});
        qint64 clip = store.LastInsertRowId(TConnection::Statement);
        store.Execute(QStringLiteral("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, x'00')"), {clip});
        return clip;
    }

    testsupport::TempDir dir;
    TClipStore store;
};

TEST_F(CategoriesTest, FirstRebuildSeedsTrashAndDefault) {
    TCategoryIds ids;
    TTreeNode root = RebuildCategoryTree(store, ids);

    std::vector<TCategoryRecord> expected = {
        {1, 0, QStringLiteral("Trash"), QStringLiteral("N00000")},
        {2, 0, QStringLiteral("Hoardwell"), QStringLiteral("N00000")}};
    EXPECT_EQ(ReadCategories(store), expected);
    EXPECT_EQ(store.GetSetting(QStringLiteral("TrashCat40")), QStringLiteral("1"));
    EXPECT_EQ(store.GetSetting(QStringLiteral("DefCat40")), QStringLiteral("2"));
    EXPECT_EQ(ids.trashId, 1);
    EXPECT_EQ(ids.defaultId, 2);
    EXPECT_EQ(Describe(root),
              QStringLiteral("Hoardwell#0^0:root[Hoardwell#2^0:default, Trash#1^0:trash]"));
    EXPECT_TRUE(root.expanded);
}

TEST_F(CategoriesTest, RebuildFindsParentsInTreeOrderAndOtherwiseUsesTheRoot) {
    TCategoryIds ids;
    RebuildCategoryTree(store, ids);                          // 1 Trash, 2 Hoardwell
    InsertCategory(store, 0, QStringLiteral("A"));            // 3
    InsertCategory(store, 3, QStringLiteral("A1"));           // 4
    InsertCategory(store, 6, QStringLiteral("Early child"));  // 5: parent comes later
    InsertCategory(store, 0, QStringLiteral("B"));            // 6
    InsertCategory(store, 99, QStringLiteral("Orphan"));      // 7: parent never existed
    InsertCategory(store, 4, QStringLiteral("A1a"));          // 8
    InsertCategory(store, 1, QStringLiteral("In trash"));     // 9: the Trash row is skipped

    TTreeNode root = RebuildCategoryTree(store, ids);
    EXPECT_EQ(Describe(root),
              QStringLiteral("Hoardwell#0^0:root[Hoardwell#2^0:default, "
                             "A#3^0:normal[A1#4^3:normal[A1a#8^4:normal]], "
                             "Early child#5^6:normal, B#6^0:normal, Orphan#7^99:normal, "
                             "In trash#9^1:normal, Trash#1^0:trash]"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES")), 9);
}

TEST_F(CategoriesTest, RebuildWithoutDefaultTakesTheFirstOtherRow) {
    // The default's row vanished: the first row that is not the Trash becomes the default.
    store.Execute(QStringLiteral(
        "INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'Trash', 'N00000')"));
    store.Execute(QStringLiteral(
        "INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'Mail', 'N00000')"));
    store.Execute(QStringLiteral(
        "INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'Code', 'N00000')"));
    store.PutSetting(QStringLiteral("TrashCat40"), QStringLiteral("1"));
    TCategoryIds ids{std::nullopt, 1};

    TTreeNode root = RebuildCategoryTree(store, ids);
    EXPECT_EQ(ids.defaultId, 2);
    EXPECT_EQ(store.GetSetting(QStringLiteral("DefCat40")), QStringLiteral("2"));
    EXPECT_EQ(Describe(root), QStringLiteral("Hoardwell#0^0:root[Mail#2^0:default, "
                                             "Code#3^0:normal, Trash#1^0:trash]"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES")), 3);
}

TEST_F(CategoriesTest, LostTrashSettingTakesTheExistingTrashRowBack) {
    TCategoryIds ids;
    RebuildCategoryTree(store, ids);
    store.Execute(QStringLiteral("DELETE FROM SETTINGS WHERE NAME = 'TrashCat40'"));
    TCategoryIds again{2, std::nullopt};

    TTreeNode root = RebuildCategoryTree(store, again);
    EXPECT_EQ(again.trashId, 1);
    EXPECT_EQ(store.GetSetting(QStringLiteral("TrashCat40")), QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES WHERE CatName = 'Trash'")), 1);
    EXPECT_EQ(Describe(root),
              QStringLiteral("Hoardwell#0^0:root[Hoardwell#2^0:default, Trash#1^0:trash]"));
}

TEST_F(CategoriesTest, NamesAreStoredExactlyAsGiven) {
    const QStringList names = {
        QStringLiteral("It's \"quoted\""),
        QStringLiteral("a; DROP TABLE CATEGORIES; --"),
        QStringLiteral("SELECT * FROM CLIPDATA"),
        QStringLiteral("CatName"),
        QStringLiteral("ROWID"),
        QStringLiteral("NULL"),
        QStringLiteral("?"),
        QStringLiteral("Ünïcödé 📋"),
        QStringLiteral(""),
    };
    for (const QString& name : names) {
        qint64 id = InsertCategory(store, 0, name);
        std::optional<TCategoryRecord> row = ReadCategory(store, id);
        ASSERT_TRUE(row.has_value()) << name.toStdString();
        EXPECT_EQ(row->Name, name);
        EXPECT_FALSE(row->Name.isNull());
        EXPECT_EQ(row->PurgeOpts, QStringLiteral("N00000"));
        RenameCategory(store, id, name + QStringLiteral("'"));
        EXPECT_EQ(ReadCategory(store, id)->Name, name + QStringLiteral("'"));
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES")), names.size());
}

TEST_F(CategoriesTest, DeletingClipsTakesTheirPayloadsAndNothingElse) {
    qint64 a = InsertCategory(store, 0, QStringLiteral("A"));
    qint64 b = InsertCategory(store, 0, QStringLiteral("B"));
    AddClip(a);
    AddClip(a);
    qint64 kept = AddClip(b);
    EXPECT_EQ(CountClipsInCategory(store, a), 2);

    DeleteClipsOfCategory(store, a);
    EXPECT_EQ(CountClipsInCategory(store, a), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BLOBS")), 1);
    TQueryCursor c = store.Query(QStringLiteral("SELECT ClipID FROM BLOBS"));
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.ColumnInt64(0), kept);
    EXPECT_TRUE(CategoryExists(store, a));  // the row itself stays
}

TEST_F(CategoriesTest, MovingACategoryStoresItsNewParent) {
    qint64 a = InsertCategory(store, 0, QStringLiteral("A"));
    qint64 b = InsertCategory(store, a, QStringLiteral("B"));
    SetCategoryParent(store, b, 0);
    EXPECT_EQ(ReadCategory(store, b)->ParentId, 0);
    SetCategoryParent(store, a, b);
    EXPECT_EQ(ReadCategory(store, a)->ParentId, b);
}

TEST(CategoryIds, OnlyWholeNumbersAreIds) {
    struct Case {
        QString text;
        std::optional<qint64> id;
    };
    for (const Case& c : std::vector<Case>{{QString(), std::nullopt},
                                           {QStringLiteral(""), std::nullopt},
                                           {QStringLiteral("abc"), std::nullopt},
                                           {QStringLiteral("12x"), std::nullopt},
                                           {QStringLiteral("2"), 2},
                                           {QStringLiteral(" 7 "), 7},
                                           {QStringLiteral("0"), 0}}) {
        EXPECT_EQ(ParseCategoryId(c.text), c.id) << c.text.toStdString();
    }
}

TEST(WelcomeDocument, IsOneBalancedRtfGroup) {
    const QByteArray rtf = WelcomeDocumentRtf();
    ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;  // an escaped character is no brace
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
        if (depth == 0) {
            EXPECT_EQ(i, rtf.size() - 1) << "text after the document's group";
        }
    }
    EXPECT_EQ(depth, 0);
    EXPECT_TRUE(rtf.contains("Welcome to Hoardwell 4.0"));
    EXPECT_TRUE(rtf.contains("Overview"));
}

}  // namespace
