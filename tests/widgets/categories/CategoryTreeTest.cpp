// The category tree on a real database file, with a recording host and scripted dialogs.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include "FakeTreeHost.h"
#include "dialogs/CategoryNameDialog.h"
#include "dialogs/MessageBox.h"
#include "platform/fake/FakePlatform.h"
#include "support/TestSupport.h"
#include "ui/CategoryTree.h"
#include "ui/MoveClipDialog.h"
#include "unit/categories/TreePrinters.h"

namespace {

const QString kDeleteDefault = QStringLiteral(
    "This category is currently the default category.\r\nPlease make another category the "
    "default before deleting this one.");
const QString kDeleteWarning = QStringLiteral(
    "Warning - All items within this category and its sub-category will be deleted (2 "
    "clips).\r\nAre you sure you want to continue?");
const QString kNotDefault = QStringLiteral("Root or trash category cannot be default category.");
const QString kCancel = QStringLiteral("<cancel>");

// "caption#tag:icon", "+" when expanded, children in brackets.
QString Describe(const TTreeNode& n) {
    static const char* kIcons[] = {"root", "default", "normal", "trash"};
    QString s = QStringLiteral("%1#%2:%3%4")
                    .arg(n.caption)
                    .arg(n.tag)
                    .arg(QLatin1String(kIcons[int(n.icon)]))
                    .arg(n.expanded ? QStringLiteral("+") : QString());
    if (!n.children.empty()) {
        QStringList kids;
        for (const TTreeNode& c : n.children) {
            kids << Describe(c);
        }
        s += QStringLiteral("[") + kids.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    return s;
}

QString Describe(const QTreeWidget& tree) {
    QStringList top;
    for (const TTreeNode& n : ReadTreeWidget(&tree)) {
        top << Describe(n);
    }
    return top.join(QStringLiteral(" | "));
}

// The drag handlers, callable without a real drag (Qt delivers drop events only to the target
// of a drag in progress).
class TTestTree : public TCategoryTree {
  public:
    using TCategoryTree::dragEnterEvent;
    using TCategoryTree::dragMoveEvent;
    using TCategoryTree::dropEvent;
    using TCategoryTree::TCategoryTree;
};

class CategoryTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        tree = NewTree();
    }

    std::unique_ptr<TTestTree> NewTree() {
        auto t = std::make_unique<TTestTree>(store, platform.shell, host);
        t->resize(240, 400);
        return t;
    }

    // Plays the user in every modal dialog the tree opens.
    int Answer(QDialog& dialog) {
        if (auto* name = dynamic_cast<TfrmCategoryName*>(&dialog)) {
            namesShown << name->txtCategoryName()->text();
            const QString answer = nameAnswers.isEmpty() ? kCancel : nameAnswers.takeFirst();
            if (answer == kCancel) {
                name->btnCancel()->click();
            } else {
                name->txtCategoryName()->setText(answer);
                name->btnOK()->click();
            }
            return name->result();
        }
        if (auto* picker = dynamic_cast<TfrmMoveClip*>(&dialog)) {
            pickerCaptions << picker->windowTitle();
            if (pickerChoice) {
                for (QTreeWidgetItemIterator it(picker->etCategories()); *it; ++it) {
                    if (ItemTag(*it) == *pickerChoice) {
                        picker->etCategories()->setCurrentItem(*it);
                        break;
                    }
                }
                picker->etCategoriesDblClick();
            } else {
                picker->reject();
            }
            return picker->result();
        }
        ADD_FAILURE() << "unexpected dialog";
        return QDialog::Rejected;
    }

    // A category made through the command, under `parent` (selected first).
    QTreeWidgetItem* NewCategory(QTreeWidgetItem* parent, const QString& name) {
        tree->setCurrentItem(parent);
        nameAnswers << name;
        const int before = parent->childCount();
        tree->mnuCategoryClick();
        EXPECT_EQ(parent->childCount(), before + 1);
        return parent->child(parent->childCount() - 1);
    }

    qint64 AddClip(qint64 category) {
        store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name) VALUES (?, 'c')"),
                      {category});
        qint64 clip = store.LastInsertRowId(TConnection::Statement);
        store.Execute(QStringLiteral("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, x'01')"), {clip});
        return clip;
    }

    qint64 Count(const QString& sql, const TParams& params = {}) {
        TQueryCursor c = store.Query(sql, params);
        return c.Step() ? c.ColumnInt64(0) : -1;
    }

    QString StoredTree() {
        std::optional<QByteArray> bytes = store.LoadTreeState();
        if (!bytes) {
            return QStringLiteral("<none>");
        }
        std::optional<TTreeNodes> nodes = DecodeTreeState(*bytes);
        if (!nodes) {
            return QStringLiteral("<unreadable>");
        }
        QStringList top;
        for (const TTreeNode& n : *nodes) {
            top << Describe(n);
        }
        return top.join(QStringLiteral(" | "));
    }

    testsupport::TempDir dir;
    TClipStore store;
    platform::FakePlatform platform;
    FakeTreeHost host{store};
    hwui::TScriptedMessages messages;
    hwui::TScriptedDialogs dialogs{[this](QDialog& d) { return Answer(d); }};
    QStringList nameAnswers;
    QStringList namesShown;
    QStringList pickerCaptions;
    std::optional<qint64> pickerChoice;
    std::unique_ptr<TTestTree> tree;
};

// ---- Loading -------------------------------------------------------------------------------

TEST_F(CategoryTreeTest, FirstStartSeedsTheTreeAndAsksForTheWelcomeClip) {
    tree->LoadCategories();

    EXPECT_EQ(Describe(*tree),
              QStringLiteral("Hoardwell#0:root+[Hoardwell#2:default, Trash#1:trash]"));
    TQueryCursor c = store.Query(QStringLiteral(
        "SELECT ROWID, ParentID, CatName, PurgeOpts FROM CATEGORIES ORDER BY ROWID"));
    QStringList rows;
    while (c.Step()) {
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(c.ColumnText(0), c.ColumnText(1), c.ColumnText(2), c.ColumnText(3));
    }
    EXPECT_EQ(rows, QStringList({QStringLiteral("1|0|Trash|N00000"),
                                 QStringLiteral("2|0|Hoardwell|N00000")}));
    EXPECT_EQ(store.GetSetting(QStringLiteral("TrashCat40")), QStringLiteral("1"));
    EXPECT_EQ(store.GetSetting(QStringLiteral("DefCat40")), QStringLiteral("2"));
    EXPECT_EQ(tree->DefaultCategory(), 2);
    EXPECT_EQ(tree->TrashCategory(), 1);

    // Nothing is selected after a rebuild: the root's (empty) list is filled.
    EXPECT_EQ(host.loads, QList<qint64>({0}));
    EXPECT_EQ(host.welcome, QList<qint64>({2}));
    EXPECT_EQ(host.showFirst, 0);
    EXPECT_EQ(StoredTree(), Describe(*tree));
    EXPECT_TRUE(messages.Shown().isEmpty());
    // The columns the other parts rely on.
    EXPECT_EQ(tree->headerItem()->text(treecols::Caption), QStringLiteral("Categories"));
    EXPECT_TRUE(tree->isColumnHidden(treecols::Id));
    EXPECT_TRUE(tree->isColumnHidden(treecols::Parent));
    EXPECT_EQ(tree->RootNode()->child(0)->text(treecols::Id), QStringLiteral("2"));
    EXPECT_EQ(tree->RootNode()->child(0)->text(treecols::Parent), QStringLiteral("0"));
}

TEST_F(CategoryTreeTest, ARestartShowsTheTreeAsTheUserLeftIt) {
    tree->LoadCategories();
    QTreeWidgetItem* projects = NewCategory(tree->RootNode(), QStringLiteral("Projects"));
    QTreeWidgetItem* alpha = NewCategory(projects, QStringLiteral("Alpha"));
    NewCategory(alpha, QStringLiteral("Alpha notes"));
    QTreeWidgetItem* beta = NewCategory(projects, QStringLiteral("Beta"));
    NewCategory(tree->FindNode(1), QStringLiteral("Kept in the bin"));
    tree->MoveCategory(beta, tree->RootNode());
    alpha->setExpanded(false);
    tree->setCurrentItem(alpha);
    tree->mnuDefaultClick();
    tree->SaveTreeState();  // as the closing sequence does
    const QString before = Describe(*tree);
    ASSERT_EQ(before,
              QStringLiteral("Hoardwell#0:root+[Hoardwell#2:normal, Trash#1:trash+[Kept in the "
                             "bin#7:normal], Projects#3:normal+[Alpha#4:default[Alpha notes#5:"
                             "normal]], Beta#6:normal]"));

    FakeTreeHost secondHost(store);
    TCategoryTree restarted(store, platform.shell, secondHost);
    restarted.LoadCategories();
    EXPECT_EQ(Describe(restarted), before);
    EXPECT_EQ(restarted.DefaultCategory(), 4);
    EXPECT_TRUE(secondHost.welcome.isEmpty());
    EXPECT_EQ(secondHost.loads, QList<qint64>({0}));

    restarted.SelectDefaultCategory();
    EXPECT_EQ(restarted.SelectedNode()->text(0), QStringLiteral("Alpha"));
    EXPECT_EQ(secondHost.loads.last(), 4);
    EXPECT_EQ(restarted.CurrentCategoryName(), QStringLiteral("Alpha"));
}

TEST_F(CategoryTreeTest, AnUnreadableOrMissingStateRebuildsFromTheTable) {
    tree->LoadCategories();
    NewCategory(tree->RootNode(), QStringLiteral("Work"));
    const QString rebuilt =
        QStringLiteral("Hoardwell#0:root+[Hoardwell#2:default, Work#3:normal, Trash#1:trash]");

    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"garbage", [&] { store.SaveTreeState(QByteArray("not a tree")); }},
        {"truncated", [&] { store.SaveTreeState(store.LoadTreeState()->left(30)); }},
        {"empty blob", [&] { store.SaveTreeState(QByteArray()); }},
        {"no row", [&] { store.Execute(QStringLiteral("DELETE FROM CATS")); }},
        {"no root node",
         [&] {
             store.SaveTreeState(EncodeTreeState({TTreeNode{QStringLiteral("x"),
                                                            QStringLiteral("5"),
                                                            QStringLiteral("0"),
                                                            5,
                                                            TCategoryIcon::Normal,
                                                            false,
                                                            {}}}));
         }},
    };
    for (const Case& c : cases) {
        tree->SaveTreeState();
        c.damage();
        FakeTreeHost otherHost(store);
        TCategoryTree restarted(store, platform.shell, otherHost);
        restarted.LoadCategories();
        EXPECT_EQ(Describe(restarted), rebuilt) << c.what;
        EXPECT_EQ(StoredTree(), rebuilt) << c.what;
        // A repair is not a first start.
        EXPECT_TRUE(otherHost.welcome.isEmpty()) << c.what;
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES")), 3);
}

TEST_F(CategoryTreeTest, ADefaultDeletedFromOutsideRebuildsWithTheFirstOtherRow) {
    tree->LoadCategories();
    NewCategory(tree->RootNode(), QStringLiteral("Work"));
    store.Execute(QStringLiteral("DELETE FROM CATEGORIES WHERE ROWID = 2"));

    FakeTreeHost otherHost(store);
    TCategoryTree restarted(store, platform.shell, otherHost);
    restarted.LoadCategories();
    EXPECT_EQ(Describe(restarted),
              QStringLiteral("Hoardwell#0:root+[Work#3:default, Trash#1:trash]"));
    EXPECT_EQ(store.GetSetting(QStringLiteral("DefCat40")), QStringLiteral("3"));
    EXPECT_EQ(otherHost.welcome, QList<qint64>({3}));
}

TEST_F(CategoryTreeTest, ClipsInTheListedCategoryAreShownInsteadOfAWelcomeClip) {
    tree->LoadCategories();
    AddClip(0);  // a clip filed under the root
    FakeTreeHost otherHost(store);
    TCategoryTree restarted(store, platform.shell, otherHost);
    restarted.LoadCategories();
    EXPECT_EQ(otherHost.showFirst, 1);
    EXPECT_TRUE(otherHost.welcome.isEmpty());
}

TEST_F(CategoryTreeTest, RefreshReloadsTheTreeAndTheDefaultIsSelectedAgain) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    tree->setCurrentItem(work);
    host.loads.clear();
    host.welcome.clear();

    tree->SaveTreeState();
    tree->LoadCategories();
    EXPECT_EQ(tree->SelectedNode(), nullptr);
    EXPECT_EQ(tree->CurrentCategory(), 0);  // the list now shows the root's clips
    tree->SelectDefaultCategory();
    EXPECT_EQ(host.loads, QList<qint64>({0, 2}));
    EXPECT_EQ(tree->CurrentCategory(), 2);
    EXPECT_TRUE(host.welcome.isEmpty());
    EXPECT_EQ(
        Describe(*tree),
        QStringLiteral("Hoardwell#0:root+[Hoardwell#2:default, Trash#1:trash, Work#3:normal]"));
}

TEST_F(CategoryTreeTest, ADefaultOfZeroAsksForADefaultCategory) {
    // Only a row that really has ROWID 0 can leave the default at "0".
    store.Execute(
        QStringLiteral("INSERT INTO CATEGORIES (ROWID, ParentID, CatName, PurgeOpts) "
                       "VALUES (0, 0, 'Zero', 'N00000')"));
    store.PutSetting(QStringLiteral("DefCat40"), QStringLiteral("0"));
    tree->LoadCategories();
    EXPECT_EQ(messages.Texts(),
              QStringList({QStringLiteral(
                  "You do not appear to have a default category, please create one.")}));
}

// ---- New, rename ---------------------------------------------------------------------------

TEST_F(CategoryTreeTest, NewCategoryGoesUnderTheSelectedNode) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->FindNode(2), QStringLiteral("Work"));
    QTreeWidgetItem* binned = NewCategory(tree->FindNode(1), QStringLiteral("Old"));

    EXPECT_EQ(work->text(treecols::Id), QStringLiteral("3"));
    EXPECT_EQ(work->text(treecols::Parent), QStringLiteral("2"));
    EXPECT_EQ(ItemTag(work), 3);
    EXPECT_EQ(ItemIconKind(work), TCategoryIcon::Normal);
    EXPECT_EQ(ItemTag(binned->parent()), 1);  // the Trash can hold categories too
    std::optional<TCategoryRecord> row = ReadCategory(store, 3);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->ParentId, 2);
    EXPECT_EQ(row->Name, QStringLiteral("Work"));
    EXPECT_EQ(row->PurgeOpts, QStringLiteral("N00000"));
    EXPECT_EQ(StoredTree(), Describe(*tree));
    EXPECT_EQ(namesShown, QStringList({QString(), QString()}));
}

TEST_F(CategoryTreeTest, NewCategoryWithNothingSelectedGoesUnderTheRoot) {
    tree->LoadCategories();
    ASSERT_EQ(tree->SelectedNode(), nullptr);
    nameAnswers << QStringLiteral("Top");
    tree->mnuCategoryClick();
    EXPECT_EQ(tree->SelectedNode(), tree->RootNode());
    EXPECT_EQ(tree->RootNode()->child(2)->text(0), QStringLiteral("Top"));
    EXPECT_EQ(ReadCategory(store, 3)->ParentId, 0);
}

TEST_F(CategoryTreeTest, NewCategoryCancelledOrBlankChangesNothing) {
    tree->LoadCategories();
    const QString before = Describe(*tree);
    for (const QString& answer : {kCancel, QString(), QStringLiteral("   ")}) {
        tree->setCurrentItem(tree->RootNode());
        nameAnswers << answer;
        tree->mnuCategoryClick();
        EXPECT_EQ(Describe(*tree), before);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES")), 2);
}

TEST_F(CategoryTreeTest, NamesWithQuotesKeywordsAndColumnNamesSurviveARestart) {
    tree->LoadCategories();
    const QStringList names = {
        QStringLiteral("It's \"mine\""), QStringLiteral("x'); DROP TABLE CATEGORIES; --"),
        QStringLiteral("SELECT"),        QStringLiteral("CatName"),
        QStringLiteral("ParentID"),      QStringLiteral("Ünïcödé 📋"),
    };
    for (const QString& name : names) {
        NewCategory(tree->RootNode(), name);
    }
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ReadCategory(store, 3 + i)->Name, names[i]);
    }
    FakeTreeHost otherHost(store);
    TCategoryTree restarted(store, platform.shell, otherHost);
    restarted.LoadCategories();
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(restarted.FindNode(3 + i)->text(0), names[i]);
    }
    // A rebuild from the table reads the same names back.
    store.Execute(QStringLiteral("DELETE FROM CATS"));
    TCategoryTree rebuilt(store, platform.shell, otherHost);
    rebuilt.LoadCategories();
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rebuilt.FindNode(3 + i)->text(0), names[i]);
    }
}

TEST_F(CategoryTreeTest, RenameChangesCaptionRowAndStoredState) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    tree->setCurrentItem(work);
    nameAnswers << QStringLiteral("Büro; 'x'");
    tree->mnuRenameClick();
    EXPECT_EQ(namesShown.last(), QStringLiteral("Work"));  // filled with the current caption
    EXPECT_EQ(work->text(0), QStringLiteral("Büro; 'x'"));
    EXPECT_EQ(ReadCategory(store, 3)->Name, QStringLiteral("Büro; 'x'"));
    EXPECT_EQ(tree->CurrentCategoryName(), QStringLiteral("Büro; 'x'"));
    EXPECT_EQ(StoredTree(), Describe(*tree));

    nameAnswers << kCancel;
    tree->mnuRenameClick();
    EXPECT_EQ(work->text(0), QStringLiteral("Büro; 'x'"));
}

TEST_F(CategoryTreeTest, RootAndTrashAreNeverRenamed) {
    tree->LoadCategories();
    for (qint64 tag : {0, 1}) {
        tree->setCurrentItem(tree->FindNode(tag));
        nameAnswers << QStringLiteral("Renamed");
        tree->mnuRenameClick();
        nameAnswers.clear();
    }
    EXPECT_EQ(dialogs.Runs(), 0);
    EXPECT_EQ(Describe(*tree),
              QStringLiteral("Hoardwell#0:root+[Hoardwell#2:default, Trash#1:trash]"));
}

TEST_F(CategoryTreeTest, F2RenamesTheSelectedNode) {
    tree->LoadCategories();
    tree->setCurrentItem(tree->FindNode(2));
    nameAnswers << QStringLiteral("Inbox");
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(tree.get(), &f2);
    EXPECT_EQ(tree->FindNode(2)->text(0), QStringLiteral("Inbox"));
}

// ---- Delete --------------------------------------------------------------------------------

TEST_F(CategoryTreeTest, DeletingTheDefaultOrTheTrashIsRefused) {
    tree->LoadCategories();
    tree->setCurrentItem(tree->FindNode(2));
    tree->mnuDeleteClick();
    tree->setCurrentItem(tree->FindNode(1));
    tree->mnuDeleteClick();
    tree->setCurrentItem(tree->RootNode());
    tree->mnuDeleteClick();

    ASSERT_EQ(messages.Shown().size(), 1);  // only the default says why
    EXPECT_EQ(messages.Shown()[0].text, kDeleteDefault);
    EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Information);
    EXPECT_EQ(Describe(*tree),
              QStringLiteral("Hoardwell#0:root+[Hoardwell#2:default, Trash#1:trash]"));
}

TEST_F(CategoryTreeTest, DeletingACategoryWithClipsAsksFirst) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    NewCategory(work, QStringLiteral("Sub"));
    AddClip(3);
    AddClip(3);
    const qint64 elsewhere = AddClip(2);
    tree->setCurrentItem(tree->RootNode());
    tree->setCurrentItem(work);
    ASSERT_EQ(host.ClipCount(), 2);

    messages.QueueAnswer(hwui::Answer::No);
    tree->mnuDeleteClick();
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown()[0].text, kDeleteWarning);
    EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Warning);
    EXPECT_EQ(messages.Shown()[0].buttons, hwui::Buttons::YesNo);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA WHERE CatID = 3")), 2);
    ASSERT_NE(tree->FindNode(3), nullptr);

    messages.QueueAnswer(hwui::Answer::Yes);
    tree->mnuDeleteClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA WHERE CatID = 3")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BLOBS")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT ClipID FROM BLOBS")), elsewhere);
    EXPECT_EQ(tree->FindNode(3), nullptr);
    EXPECT_EQ(tree->FindNode(4), nullptr);  // the sub-category went with it
    EXPECT_EQ(host.clears, 1);
    EXPECT_EQ(host.clipsDeleted, 1);
    EXPECT_EQ(StoredTree(), Describe(*tree));
    // The rows go too: no rule files a clip into them, no rebuild shows them again.
    EXPECT_FALSE(CategoryExists(store, 3));
    EXPECT_FALSE(CategoryExists(store, 4));
}

// The clips of the sub-categories are handled as the category's own, whatever its own list
// shows; afterwards the tree works on a category that exists.
TEST_F(CategoryTreeTest, DeletingAParentCountsAndDeletesTheClipsOfItsWholeSubtree) {
    struct Case {
        const char* what;
        QList<int> clipsIn;    // category index per clip: 0 the parent, 1 child, 2 grandchild
        const char* question;  // empty: nothing asked
    };
    const Case cases[] = {
        {"clips below an empty parent",
         {1, 2, 2},
         "Warning - All items within this category and its 2 sub-categories will be deleted "
         "(3 clips).\r\nAre you sure you want to continue?"},
        {"one clip deep down",
         {2},
         "Warning - All items within this category and its 2 sub-categories will be deleted "
         "(1 clip).\r\nAre you sure you want to continue?"},
        {"own clips and clips below",
         {0, 1},
         "Warning - All items within this category and its 2 sub-categories will be deleted "
         "(2 clips).\r\nAre you sure you want to continue?"},
        {"no clips anywhere", {}, ""},
    };
    tree->LoadCategories();
    AddClip(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        QTreeWidgetItem* outer = NewCategory(tree->RootNode(), QStringLiteral("Outer"));
        QTreeWidgetItem* parent = NewCategory(outer, QStringLiteral("Parent"));
        QTreeWidgetItem* child = NewCategory(parent, QStringLiteral("Child"));
        QTreeWidgetItem* grandchild = NewCategory(child, QStringLiteral("Grandchild"));
        const qint64 ids[] = {ItemTag(parent), ItemTag(child), ItemTag(grandchild)};
        const qint64 outerId = ItemTag(outer);
        for (int i : c.clipsIn) {
            AddClip(ids[i]);
        }
        const qint64 clipsBefore = Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA"));
        tree->setCurrentItem(parent);
        ASSERT_EQ(tree->CurrentCategory(), ids[0]);

        if (*c.question) {
            messages.QueueAnswer(hwui::Answer::No);
            tree->mnuDeleteClick();
            EXPECT_EQ(messages.Texts(), QStringList({QString::fromUtf8(c.question)}));
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA")), clipsBefore);
            ASSERT_NE(tree->FindNode(ids[2]), nullptr) << "No keeps everything";
            messages.QueueAnswer(hwui::Answer::Yes);
        }
        tree->mnuDeleteClick();
        EXPECT_EQ(messages.Shown().size(), *c.question ? 2 : 0);

        for (qint64 id : ids) {
            EXPECT_EQ(tree->FindNode(id), nullptr) << id;
            EXPECT_FALSE(CategoryExists(store, id)) << id;
        }
        // No clip or payload of the subtree is left; the others stay.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA")),
                  clipsBefore - c.clipsIn.size());
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA WHERE CatID NOT IN "
                                       "(SELECT ROWID FROM CATEGORIES)")),
                  0);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BLOBS")),
                  Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA")));
        // The parent of the deleted category is the current one now.
        EXPECT_EQ(tree->CurrentCategory(), outerId);
        EXPECT_EQ(tree->SelectedNode(), outer);
        EXPECT_EQ(host.loads.last(), outerId);
    }
}

TEST_F(CategoryTreeTest, AfterDeletingATopCategoryTheDefaultIsCurrent) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    tree->setCurrentItem(work);
    ASSERT_EQ(tree->CurrentCategory(), 3);
    tree->mnuDeleteClick();
    EXPECT_EQ(tree->CurrentCategory(), 2);
    EXPECT_EQ(tree->SelectedNode(), tree->FindNode(2));
    EXPECT_EQ(host.loads.last(), 2);
}

TEST_F(CategoryTreeTest, DeletingAnEmptyCategoryAsksNothing) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    tree->setCurrentItem(work);
    tree->mnuDeleteClick();
    EXPECT_TRUE(messages.Shown().isEmpty());
    EXPECT_EQ(tree->FindNode(3), nullptr);
}

TEST_F(CategoryTreeTest, ClipsTheListDoesNotShowAreStillAskedAbout) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    tree->setCurrentItem(work);
    AddClip(3);
    host.rows = 0;           // e.g. the list shows hotkey clips only
    tree->mnuDeleteClick();  // no answer queued: the box's No
    EXPECT_EQ(messages.Texts(),
              QStringList({QStringLiteral("Warning - All items within this category will be "
                                          "deleted (1 clip).\r\nAre you sure you want to "
                                          "continue?")}));
    EXPECT_NE(tree->FindNode(3), nullptr);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA")), 1);
}

TEST_F(CategoryTreeTest, ACategoryHoldingTheDefaultOrTheTrashIsNotDeleted) {
    tree->LoadCategories();
    QTreeWidgetItem* outer = NewCategory(tree->RootNode(), QStringLiteral("Outer"));
    QTreeWidgetItem* inner = NewCategory(outer, QStringLiteral("Inner"));
    tree->setCurrentItem(inner);
    tree->mnuDefaultClick();
    tree->setCurrentItem(outer);
    tree->mnuDeleteClick();
    EXPECT_NE(tree->FindNode(4), nullptr);

    QTreeWidgetItem* holder = NewCategory(tree->RootNode(), QStringLiteral("Holder"));
    tree->MoveCategory(tree->FindNode(1), holder);
    tree->setCurrentItem(tree->FindNode(5));
    tree->mnuDeleteClick();
    EXPECT_NE(tree->FindNode(1), nullptr);
    EXPECT_EQ(messages.Shown().size(), 2);
}

// ---- Default ---------------------------------------------------------------------------------

TEST_F(CategoryTreeTest, SetAsDefaultMovesTheBookAndTheSetting) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    const QString stored = StoredTree();
    tree->setCurrentItem(work);
    tree->mnuDefaultClick();
    EXPECT_EQ(store.GetSetting(QStringLiteral("DefCat40")), QStringLiteral("3"));
    EXPECT_EQ(tree->DefaultCategory(), 3);
    EXPECT_EQ(ItemIconKind(work), TCategoryIcon::Default);
    EXPECT_EQ(ItemIconKind(tree->FindNode(2)), TCategoryIcon::Normal);
    EXPECT_EQ(StoredTree(), stored);  // saved with the next change, not now
    EXPECT_TRUE(messages.Shown().isEmpty());
}

TEST_F(CategoryTreeTest, RootAndTrashCannotBecomeTheDefault) {
    tree->LoadCategories();
    for (qint64 tag : {0, 1}) {
        tree->setCurrentItem(tree->FindNode(tag));
        tree->mnuDefaultClick();
    }
    EXPECT_EQ(messages.Texts(), QStringList({kNotDefault, kNotDefault}));
    EXPECT_EQ(store.GetSetting(QStringLiteral("DefCat40")), QStringLiteral("2"));

    // Nor through the picker, which closes without a word.
    for (qint64 tag : {0, 1}) {
        pickerChoice = tag;
        tree->mnuDefCatClick();
    }
    EXPECT_EQ(store.GetSetting(QStringLiteral("DefCat40")), QStringLiteral("2"));
    EXPECT_EQ(ItemIconKind(tree->FindNode(2)), TCategoryIcon::Default);
    EXPECT_EQ(messages.Shown().size(), 2);
}

TEST_F(CategoryTreeTest, ThePickerSetsTheDefaultAndCopiesItsTreeBack) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    NewCategory(work, QStringLiteral("Deep"));
    work->setExpanded(false);
    tree->setCurrentItem(work);
    host.loads.clear();

    pickerChoice = 4;
    tree->mnuDefCatClick();
    EXPECT_EQ(pickerCaptions, QStringList({QStringLiteral("Set Default Category")}));
    EXPECT_EQ(store.GetSetting(QStringLiteral("DefCat40")), QStringLiteral("4"));
    EXPECT_EQ(tree->DefaultCategory(), 4);
    // Every node comes back expanded, as the picker showed it.
    EXPECT_EQ(Describe(*tree),
              QStringLiteral("Hoardwell#0:root+[Hoardwell#2:normal+, Trash#1:trash+, "
                             "Work#3:normal+[Deep#4:default+]]"));
    EXPECT_EQ(StoredTree(), Describe(*tree));
    EXPECT_EQ(tree->SelectedNode(), tree->FindNode(3));  // the listed category stays selected
    EXPECT_TRUE(host.loads.isEmpty());
}

TEST_F(CategoryTreeTest, ThePickerMovesTheSelectedClipAndRefillsTheList) {
    tree->LoadCategories();
    NewCategory(tree->RootNode(), QStringLiteral("Work"));
    tree->setCurrentItem(tree->FindNode(2));
    host.loads.clear();

    host.selectedClips = {42, 43};
    pickerChoice = 3;
    tree->MoveLastClip();
    EXPECT_EQ(pickerCaptions, QStringList({QStringLiteral("Move Last Clip to ...")}));
    EXPECT_EQ(host.moves, (QList<QPair<qint64, qint64>>{{3, 42}}));
    EXPECT_EQ(host.loads, QList<qint64>({2}));

    // Into the category on show: moved, no refill. Root and Trash are allowed.
    pickerChoice = 2;
    tree->MoveLastClip();
    pickerChoice = 0;
    tree->MoveLastClip();
    EXPECT_EQ(host.moves, (QList<QPair<qint64, qint64>>{{3, 42}, {2, 42}, {0, 42}}));
    EXPECT_EQ(host.loads, QList<qint64>({2, 2}));

    // Without a selected clip, or when the picker is closed, nothing moves.
    host.selectedClips.clear();
    tree->MoveLastClip();
    host.selectedClips = {42};
    pickerChoice.reset();
    tree->MoveLastClip();
    EXPECT_EQ(host.moves.size(), 3);
}

// ---- Drag and drop -------------------------------------------------------------------------

TEST_F(CategoryTreeTest, WhereADraggedCategoryMayGo) {
    tree->LoadCategories();
    QTreeWidgetItem* root = tree->RootNode();
    QTreeWidgetItem* a = NewCategory(root, QStringLiteral("A"));
    QTreeWidgetItem* child = NewCategory(a, QStringLiteral("A child"));
    QTreeWidgetItem* grandchild = NewCategory(child, QStringLiteral("A grandchild"));
    QTreeWidgetItem* b = NewCategory(root, QStringLiteral("B"));
    QTreeWidgetItem* trash = tree->FindNode(1);
    QTreeWidgetItem* def = tree->FindNode(2);

    struct Case {
        const char* what;
        QTreeWidgetItem* dragged;
        QTreeWidgetItem* target;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"onto a sibling", a, b, true},
        {"onto the default", a, def, true},
        {"onto the root from below", child, root, true},
        {"onto another branch", grandchild, b, true},
        {"onto itself", a, a, false},
        {"onto its child", a, child, false},
        {"onto its grandchild", a, grandchild, false},
        {"onto its parent", child, a, false},
        {"onto the root, its parent", a, root, false},
        {"onto the Trash", a, trash, false},
        {"onto nothing", a, nullptr, false},
        {"the root itself", root, b, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tree->CanDropCategory(c.dragged, c.target), c.allowed) << c.what;
    }
}

TEST_F(CategoryTreeTest, MovingACategoryTakesItsSubCategoriesAlong) {
    tree->LoadCategories();
    QTreeWidgetItem* a = NewCategory(tree->RootNode(), QStringLiteral("A"));
    QTreeWidgetItem* child = NewCategory(a, QStringLiteral("A child"));
    NewCategory(child, QStringLiteral("A grandchild"));
    QTreeWidgetItem* b = NewCategory(tree->RootNode(), QStringLiteral("B"));
    child->setExpanded(false);
    tree->setCurrentItem(a);
    const int resets = host.resets;

    tree->MoveCategory(a, b);
    EXPECT_EQ(Describe(*tree),
              QStringLiteral("Hoardwell#0:root+[Hoardwell#2:default, Trash#1:trash, "
                             "B#6:normal+[A#3:normal+[A child#4:normal[A grandchild#5:normal]]]]"));
    EXPECT_EQ(ReadCategory(store, 3)->ParentId, 6);
    EXPECT_EQ(ReadCategory(store, 4)->ParentId, 3);
    EXPECT_EQ(tree->FindNode(3)->text(treecols::Parent), QStringLiteral("6"));
    EXPECT_EQ(tree->FindNode(4)->text(treecols::Parent), QStringLiteral("3"));
    EXPECT_EQ(StoredTree(), Describe(*tree));
    EXPECT_EQ(tree->SelectedNode(), tree->FindNode(3));
    EXPECT_EQ(host.resets, resets);              // the list and viewer are left alone
    EXPECT_EQ(host.panels.value(1), QString());  // the busy text is gone again

    // Onto the root: ParentID 0.
    tree->MoveCategory(tree->FindNode(4), tree->RootNode());
    EXPECT_EQ(ReadCategory(store, 4)->ParentId, 0);
    EXPECT_EQ(tree->FindNode(4)->parent(), tree->RootNode());

    // A refused move changes nothing.
    const QString before = Describe(*tree);
    tree->MoveCategory(tree->FindNode(3), tree->FindNode(1));
    EXPECT_EQ(Describe(*tree), before);
    EXPECT_EQ(ReadCategory(store, 3)->ParentId, 6);
}

TEST_F(CategoryTreeTest, MovedDefaultAndTrashKeepTheirIcons) {
    tree->LoadCategories();
    QTreeWidgetItem* a = NewCategory(tree->RootNode(), QStringLiteral("A"));
    tree->MoveCategory(tree->FindNode(2), a);
    tree->MoveCategory(tree->FindNode(1), tree->FindNode(3));
    EXPECT_EQ(ItemIconKind(tree->FindNode(2)), TCategoryIcon::Default);
    EXPECT_EQ(ItemIconKind(tree->FindNode(1)), TCategoryIcon::Trash);
}

TEST_F(CategoryTreeTest, ClipsDropOnAnyCategoryButTheRootAndTheListedOne) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    tree->setCurrentItem(tree->FindNode(2));

    EXPECT_FALSE(tree->CanDropClips(tree->RootNode()));
    EXPECT_FALSE(tree->CanDropClips(tree->FindNode(2)));
    EXPECT_FALSE(tree->CanDropClips(nullptr));
    EXPECT_TRUE(tree->CanDropClips(work));
    EXPECT_TRUE(tree->CanDropClips(tree->FindNode(1)));

    tree->DropClips({7, 8}, tree->RootNode());
    tree->DropClips({7, 8}, tree->FindNode(2));
    tree->DropClips({7, 8}, tree->FindNode(1));
    ASSERT_EQ(host.drops.size(), 1);
    EXPECT_EQ(host.drops[0].first, QList<qint64>({7, 8}));
    EXPECT_EQ(host.drops[0].second, 1);
}

TEST_F(CategoryTreeTest, DropsFromOutsideTheProgramAreRefused) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    tree->show();
    QApplication::processEvents();
    const QPoint at = tree->visualItemRect(work).center();
    ASSERT_EQ(tree->itemAt(at), work);

    QMimeData clips;
    clips.setData(kClipIdsMimeType, "7\n8\n");
    QDragEnterEvent enter(at, Qt::MoveAction, &clips, Qt::LeftButton, Qt::NoModifier);
    tree->dragEnterEvent(&enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(tree->DragInProgress());
    QDropEvent drop(at, Qt::MoveAction, &clips, Qt::LeftButton, Qt::NoModifier);
    tree->dropEvent(&drop);
    EXPECT_FALSE(drop.isAccepted());

    QMimeData category;
    category.setData(kCategoryMimeType, "2");
    QDropEvent categoryDrop(at, Qt::MoveAction, &category, Qt::LeftButton, Qt::NoModifier);
    tree->dropEvent(&categoryDrop);
    EXPECT_FALSE(categoryDrop.isAccepted());

    EXPECT_TRUE(host.drops.isEmpty());
    EXPECT_EQ(ReadCategory(store, 2)->ParentId, 0);
    EXPECT_EQ(tree->FindNode(2)->parent(), tree->RootNode());
}

TEST_F(CategoryTreeTest, HoveringADragOverAClosedNodeOpensIt) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    NewCategory(work, QStringLiteral("Sub"));
    work->setExpanded(false);
    tree->show();
    QApplication::processEvents();
    QMimeData clips;
    clips.setData(kClipIdsMimeType, "7\n");

    QDragMoveEvent overRoot(tree->visualItemRect(tree->RootNode()).center(), Qt::MoveAction, &clips,
                            Qt::LeftButton, Qt::NoModifier);
    tree->dragMoveEvent(&overRoot);
    QDragMoveEvent overWork(tree->visualItemRect(work).center(), Qt::MoveAction, &clips,
                            Qt::LeftButton, Qt::NoModifier);
    tree->dragMoveEvent(&overWork);
    EXPECT_TRUE(QTest::qWaitFor([&] { return work->isExpanded(); }, 5000));
}

TEST(ClipIds, AreReadOneALine) {
    QMimeData mime;
    mime.setData(kClipIdsMimeType, "5\n6\r\nnot a number\n\n 7 \n");
    EXPECT_EQ(ParseClipIds(&mime), QList<qint64>({5, 6, 7}));
    QMimeData other;
    other.setText(QStringLiteral("5"));
    EXPECT_TRUE(ParseClipIds(&other).isEmpty());
}

// ---- Selection -----------------------------------------------------------------------------

TEST_F(CategoryTreeTest, SelectingACategoryRefillsTheList) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    AddClip(3);
    host.panels[1] = QStringLiteral("MagicPaste Off");
    host.loads.clear();
    const int resets = host.resets;
    const int commits = host.commits;

    tree->setCurrentItem(work);
    EXPECT_EQ(host.loads, QList<qint64>({3}));
    EXPECT_EQ(host.statusDuringLoad, QStringLiteral("Loading category, please wait ... "));
    EXPECT_EQ(host.panels[1], QStringLiteral("MagicPaste Off"));
    EXPECT_EQ(tree->CurrentCategory(), 3);
    EXPECT_EQ(tree->CurrentCategoryName(), QStringLiteral("Work"));
    EXPECT_EQ(host.resets, resets + 1);
    EXPECT_EQ(host.commits, commits + 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The same category again loads nothing.
    tree->clearSelection();
    tree->setCurrentItem(work);
    EXPECT_EQ(host.loads, QList<qint64>({3}));
}

TEST_F(CategoryTreeTest, SelectionIsIgnoredWhileClosing) {
    tree->LoadCategories();
    host.closing = true;
    host.loads.clear();
    tree->setCurrentItem(tree->FindNode(2));
    EXPECT_TRUE(host.loads.isEmpty());
    EXPECT_EQ(tree->CurrentCategory(), 0);
}

TEST_F(CategoryTreeTest, SelectingTheDefaultGivesItsBookBack) {
    tree->LoadCategories();
    QTreeWidgetItem* def = tree->FindNode(2);
    SetItemIcon(def, TCategoryIcon::Normal, nullptr);
    tree->setCurrentItem(def);
    EXPECT_EQ(ItemIconKind(def), TCategoryIcon::Default);
    tree->setCurrentItem(tree->FindNode(1));
    EXPECT_EQ(ItemIconKind(tree->FindNode(1)), TCategoryIcon::Trash);
    tree->setCurrentItem(tree->RootNode());
    EXPECT_EQ(ItemIconKind(tree->RootNode()), TCategoryIcon::Root);
}

TEST_F(CategoryTreeTest, AutoExpandOpensTheSelectedNode) {
    tree->LoadCategories();
    QTreeWidgetItem* work = NewCategory(tree->RootNode(), QStringLiteral("Work"));
    NewCategory(work, QStringLiteral("Sub"));
    work->setExpanded(false);
    tree->setCurrentItem(tree->FindNode(2));
    tree->setCurrentItem(work);
    EXPECT_FALSE(work->isExpanded());

    tree->SetAutoExpand(true);
    work->setExpanded(false);
    tree->setCurrentItem(tree->FindNode(2));
    tree->setCurrentItem(work);
    EXPECT_TRUE(work->isExpanded());
}

// ---- Commands' states --------------------------------------------------------------------------

TEST(CategoryCommands, StatesFollowTheSelection) {
    struct Case {
        const char* what;
        TCategorySelection selection;
        TCategoryCommandStates states;
    };
    const std::optional<bool> unchanged;
    const std::vector<Case> cases = {
        {"nothing selected", {false, false, false, false, 5}, {false, false, false, false, false}},
        {"Trash", {true, false, true, false, 5}, {false, false, false, false, unchanged}},
        {"small tree, root", {true, true, false, false, 2}, {false, false, false, false, false}},
        {"small tree, other node",
         {true, false, false, false, 2},
         {true, false, true, false, true}},
        {"small tree, the default", {true, false, false, true, 2}, {true, true, true, false, true}},
        {"root", {true, true, false, false, 3}, {false, false, false, false, false}},
        {"a category", {true, false, false, false, 3}, {true, false, true, true, true}},
        {"the default", {true, false, false, true, 9}, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CategoryCommandStates(c.selection), c.states) << c.what;
    }
}

TEST_F(CategoryTreeTest, ThePopUpMenuTakesTheStates) {
    tree->LoadCategories();
    QList<QAction*> items = tree->CatPop()->actions();
    ASSERT_EQ(items.size(), 6);
    QStringList captions;
    for (QAction* a : items) {
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    EXPECT_EQ(
        captions,
        QStringList({QStringLiteral("&Set as Default"), QStringLiteral("Category &Properties"),
                     QStringLiteral("-"), QStringLiteral("New &Category"),
                     QStringLiteral("&Rename Category"), QStringLiteral("&Delete Category")}));
    QAction* setDefault = items[0];
    QAction* properties = items[1];
    QAction* rename = items[4];
    QAction* remove = items[5];

    tree->setCurrentItem(tree->FindNode(2));
    tree->UpdatePopupStates();
    EXPECT_TRUE(setDefault->isEnabled());
    EXPECT_TRUE(setDefault->isChecked());
    EXPECT_TRUE(rename->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(properties->isEnabled());

    tree->setCurrentItem(tree->FindNode(1));  // Trash: properties as they were
    tree->UpdatePopupStates();
    EXPECT_FALSE(setDefault->isEnabled());
    EXPECT_FALSE(setDefault->isChecked());
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(properties->isEnabled());
    EXPECT_TRUE(items[3]->isEnabled());  // New Category always

    tree->setCurrentItem(tree->RootNode());
    tree->UpdatePopupStates();
    EXPECT_FALSE(properties->isEnabled());
}

// ---- Behaviour of the widget -----------------------------------------------------------------

TEST_F(CategoryTreeTest, TheWheelDoesNotScrollTheTree) {
    tree->LoadCategories();
    for (int i = 0; i < 40; ++i) {
        NewCategory(tree->RootNode(), QStringLiteral("C%1").arg(i));
    }
    tree->resize(200, 120);
    tree->show();
    QApplication::processEvents();
    ASSERT_GT(tree->verticalScrollBar()->maximum(), 0);
    tree->verticalScrollBar()->setValue(0);
    QWheelEvent wheel(QPointF(20, 20), tree->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tree->viewport(), &wheel);
    EXPECT_EQ(tree->verticalScrollBar()->value(), 0);
}

TEST_F(CategoryTreeTest, GainingTheFocusLetsTheEditorSave) {
    tree->LoadCategories();
    const int commits = host.commits;
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(tree.get(), &focus);
    EXPECT_EQ(host.commits, commits + 1);
}

TEST_F(CategoryTreeTest, TheFontComesFromTheSettings) {
    tree->SetCategoryFont(QStringLiteral("Courier New"), 13);
    EXPECT_EQ(tree->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(tree->font().pointSize(), 13);
}

}  // namespace
