#pragma once
// Categories: the CATEGORIES rows, the ids of the default category and the Trash, and the
// rebuild of the tree from the table (which also seeds the first categories).

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "store/TreeState.h"

class TClipStore;

// One CATEGORIES row.
struct TCategoryRecord {
    qint64 Id = 0;
    qint64 ParentId = 0;  // 0: directly under the tree's root node
    QString Name;
    QString PurgeOpts;

    friend bool operator==(const TCategoryRecord&, const TCategoryRecord&) = default;
};

inline const QString kDefCatSetting = QStringLiteral("DefCat40");
inline const QString kTrashCatSetting = QStringLiteral("TrashCat40");
inline const QString kNewCategoryPurgeOpts = QStringLiteral("N00000");
inline const QString kRootCaption = QStringLiteral("Hoardwell");
inline const QString kTrashCaption = QStringLiteral("Trash");
constexpr int kMaxCategoryNameLength = 38;

// A category id as the settings keep it (decimal text). Empty or not a whole number: none.
std::optional<qint64> ParseCategoryId(const QString& text);
std::optional<qint64> ReadCategoryIdSetting(TClipStore& store, const QString& name);

// All rows in table order.
std::vector<TCategoryRecord> ReadCategories(TClipStore& store);
std::optional<TCategoryRecord> ReadCategory(TClipStore& store, qint64 id);
bool CategoryExists(TClipStore& store, qint64 id);

// Inserts a row with retention "N00000" and returns its id.
qint64 InsertCategory(TClipStore& store, qint64 parentId, const QString& name);
void RenameCategory(TClipStore& store, qint64 id, const QString& name);
void SetCategoryParent(TClipStore& store, qint64 id, qint64 parentId);

qint64 CountClipsInCategory(TClipStore& store, qint64 categoryId);
// Deletes the category's clips with their payload rows (payloads first).
void DeleteClipsOfCategory(TClipStore& store, qint64 categoryId);

// The clips of all these categories together.
qint64 CountClipsInCategories(TClipStore& store, const QList<qint64>& categoryIds);
// Deletes a category together with the categories below it: the clips of each with their
// payload rows, then the CATEGORIES rows, so that no clip of theirs is left where search, the
// picker or a hotkey would still find it, and no rule can file a new clip into them.
void DeleteCategories(TClipStore& store, const QList<qint64>& categoryIds);

// The ids the tree works with; a rebuild may change both and store them in the settings.
struct TCategoryIds {
    std::optional<qint64> defaultId;
    std::optional<qint64> trashId;
};

// Rebuilds the tree from the table: seeds 'Trash' and 'Hoardwell' where missing, finds each
// row's parent node, chooses a default when none is set, and puts the Trash node last under the
// root. Returns the root node (expanded).
TTreeNode RebuildCategoryTree(TClipStore& store, TCategoryIds& ids);

// The rich-text document of the welcome clip.
QByteArray WelcomeDocumentRtf();
