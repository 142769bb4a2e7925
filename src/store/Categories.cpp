#include "Categories.h"

#include <QHash>

#include "store/ClipStore.h"

namespace {

// The two seeding statements are fixed texts with constant values.
const QString kSeedTrash = QStringLiteral(
    "INSERT INTO CATEGORIES (PARENTID, CATNAME, PURGEOPTS) VALUES(0,'Trash', 'N00000');");
const QString kSeedDefault = QStringLiteral(
    "INSERT INTO CATEGORIES (PARENTID, CATNAME, PURGEOPTS) VALUES(0,'Hoardwell', 'N00000');");

TCategoryRecord RecordAt(const TQueryCursor& c) {
    return {c.ColumnInt64(0), c.ColumnInt64(1), c.ColumnText(2), c.ColumnText(3)};
}

std::optional<qint64> FindRootTrashRow(TClipStore& store) {
    TQueryCursor c = store.Query(
        QStringLiteral(
            "SELECT ROWID FROM CATEGORIES WHERE ParentID = ? AND CatName = ? ORDER BY ROWID"),
        {qint64(0), kTrashCaption});
    if (c.Step()) {
        return c.ColumnInt64(0);
    }
    return std::nullopt;
}

qint64 CountCategories(TClipStore& store) {
    TQueryCursor c = store.Query(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES"));
    return c.Step() ? c.ColumnInt64(0) : 0;
}

// A node under construction: its own fields, and its children as indexes into the flat list.
struct TFlatNode {
    TTreeNode node;
    std::vector<size_t> children;
};

TTreeNode Assemble(std::vector<TFlatNode>& flat, size_t index) {
    TTreeNode node = std::move(flat[index].node);
    node.children.reserve(flat[index].children.size());
    for (size_t child : flat[index].children) {
        node.children.push_back(Assemble(flat, child));
    }
    return node;
}

}  // namespace

std::optional<qint64> ParseCategoryId(const QString& text) {
    bool ok = false;
    qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return id;
}

std::optional<qint64> ReadCategoryIdSetting(TClipStore& store, const QString& name) {
    return ParseCategoryId(store.GetSetting(name));
}

std::vector<TCategoryRecord> ReadCategories(TClipStore& store) {
    std::vector<TCategoryRecord> rows;
    TQueryCursor c = store.Query(QStringLiteral(
        "SELECT ROWID, ParentID, CatName, PurgeOpts FROM CATEGORIES ORDER BY ROWID"));
    while (c.Step()) {
        rows.push_back(RecordAt(c));
    }
    return rows;
}

std::optional<TCategoryRecord> ReadCategory(TClipStore& store, qint64 id) {
    TQueryCursor c = store.Query(
        QStringLiteral(
            "SELECT ROWID, ParentID, CatName, PurgeOpts FROM CATEGORIES WHERE ROWID = ?"),
        {id});
    if (c.Step()) {
        return RecordAt(c);
    }
    return std::nullopt;
}

bool CategoryExists(TClipStore& store, qint64 id) {
    return ReadCategory(store, id).has_value();
}

qint64 InsertCategory(TClipStore& store, qint64 parentId, const QString& name) {
    store.Execute(
        QStringLiteral("INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (?, ?, ?)"),
        {parentId, name, kNewCategoryPurgeOpts});
    return store.LastInsertRowId(TConnection::Statement);
}

void RenameCategory(TClipStore& store, qint64 id, const QString& name) {
    store.Execute(QStringLiteral("UPDATE CATEGORIES SET CatName = ? WHERE ROWID = ?"), {name, id});
}

void SetCategoryParent(TClipStore& store, qint64 id, qint64 parentId) {
    store.Execute(QStringLiteral("UPDATE CATEGORIES SET ParentID = ? WHERE ROWID = ?"),
                  {parentId, id});
}

qint64 CountClipsInCategory(TClipStore& store, qint64 categoryId) {
    TQueryCursor c =
        store.Query(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA WHERE CatID = ?"), {categoryId});
    return c.Step() ? c.ColumnInt64(0) : 0;
}

void DeleteClipsOfCategory(TClipStore& store, qint64 categoryId) {
    // Payloads are found by ClipID and ROWIDs come back: a payload left behind would turn up
    // under a later clip that receives the same id.
    store.Execute(
        QStringLiteral(
            "DELETE FROM BLOBS WHERE ClipID IN (SELECT ROWID FROM CLIPDATA WHERE CatID = ?)"),
        {categoryId});
    store.Execute(QStringLiteral("DELETE FROM CLIPDATA WHERE CatID = ?"), {categoryId});
}

qint64 CountClipsInCategories(TClipStore& store, const QList<qint64>& categoryIds) {
    qint64 total = 0;
    for (qint64 id : categoryIds) {
        total += CountClipsInCategory(store, id);
    }
    return total;
}

void DeleteCategories(TClipStore& store, const QList<qint64>& categoryIds) {
    // Every clip goes before any row: a failure half-way leaves categories that still exist,
    // some of them emptied, never clips whose category is gone.
    for (qint64 id : categoryIds) {
        DeleteClipsOfCategory(store, id);
    }
    for (qint64 id : categoryIds) {
        store.Execute(QStringLiteral("DELETE FROM CATEGORIES WHERE ROWID = ?"), {id});
    }
}

TTreeNode RebuildCategoryTree(TClipStore& store, TCategoryIds& ids) {
    if (!ids.trashId) {
        // A Trash row whose setting was lost is taken back rather than seeded a second time.
        ids.trashId = FindRootTrashRow(store);
        if (!ids.trashId) {
            store.Execute(kSeedTrash);
            ids.trashId = store.LastInsertRowId(TConnection::Statement);
        }
        store.PutSetting(kTrashCatSetting, QString::number(*ids.trashId));
    }
    if (CountCategories(store) < 2) {
        store.Execute(kSeedDefault);
        ids.defaultId = store.LastInsertRowId(TConnection::Statement);
        store.PutSetting(kDefCatSetting, QString::number(*ids.defaultId));
    }

    std::vector<TFlatNode> flat;
    flat.push_back(
        {{kRootCaption, QStringLiteral("0"), QStringLiteral("0"), 0, TCategoryIcon::Root, true, {}},
         {}});
    // The first node in tree order with a given ID; the root comes first of all.
    QHash<QString, size_t> firstWithId{{QStringLiteral("0"), 0}};

    TQueryCursor c = store.Query(
        QStringLiteral("SELECT ROWID, ParentID, CatName FROM CATEGORIES ORDER BY ROWID"));
    while (c.Step()) {
        const qint64 id = c.ColumnInt64(0);
        if (id == *ids.trashId) {
            continue;
        }
        const QString idText = QString::number(id);
        const QString parentText = c.ColumnText(1);
        // A parent that comes later in the table is not in the tree yet: the row goes under
        // the root.
        const size_t parent = firstWithId.value(parentText, 0);
        TCategoryIcon icon = TCategoryIcon::Normal;
        if (!ids.defaultId) {
            ids.defaultId = id;
            store.PutSetting(kDefCatSetting, idText);
        }
        if (id == *ids.defaultId) {
            icon = TCategoryIcon::Default;
        }
        flat.push_back({{c.ColumnText(2), idText, parentText, id, icon, false, {}}, {}});
        flat[parent].children.push_back(flat.size() - 1);
        if (!firstWithId.contains(idText)) {
            firstWithId.insert(idText, flat.size() - 1);
        }
    }
    c.Finish();

    flat.push_back({{kTrashCaption,
                     QString::number(*ids.trashId),
                     QStringLiteral("0"),
                     *ids.trashId,
                     TCategoryIcon::Trash,
                     false,
                     {}},
                    {}});
    flat[0].children.push_back(flat.size() - 1);
    return Assemble(flat, 0);
}

QByteArray WelcomeDocumentRtf() {
    return QByteArrayLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "{\\colortbl;\\red0\\green0\\blue128;}\n"
        "\\pard\\sa120\\cf1\\b\\fs32 Welcome to Hoardwell 4.0\\b0\\cf0\\fs20\\par\n"
        "\\pard\\sa120 Thank you for choosing Hoardwell. From now on every piece of text, "
        "picture or file list you copy to the clipboard is kept here as a clip, ready to be "
        "used again.\\par\n"
        "\\pard\\sa120\\cf1\\b\\fs26 Overview\\b0\\cf0\\fs20\\par\n"
        "\\pard\\sa120 A clip is one thing you copied: its content, the title of the window it "
        "came from, the address of the web page when it came from a browser, the date and its "
        "size.\\par\n"
        "\\pard\\sa120 The pane on the left holds your categories. New clips go to the default "
        "category, the one with the open book; right-click a category to make it the default, "
        "to rename it, or to create a category inside it. Drag clips onto a category to file "
        "them there, and drag categories to arrange the tree.\\par\n"
        "\\pard\\sa120 The list at the top shows the clips of the selected category, newest "
        "first, with their size, date, source window, type, web address and hotkey. Click a "
        "column header to sort.\\par\n"
        "\\pard\\sa120 Below the list, the Clip tab shows the selected clip and lets you edit "
        "and format it; the Comments tab keeps your notes about it; the Web Browser tab opens "
        "the page a clip came from.\\par\n"
        "\\pard\\sa120 Rules (Tools, Filters / Rules) can file incoming clips into categories, "
        "ignore them, ask for comments or rewrite their text. Hotkeys paste a clip into any "
        "program, and the paste picker lists your latest clips at the text cursor.\\par\n"
        "\\pard\\sa120 Search, merging, printing, e-mail, spell checking and screen capture are "
        "in the menus. Press F1 for the help, and see Tools, Options to adjust Hoardwell to "
        "your liking.\\par\n"
        "}");
}
