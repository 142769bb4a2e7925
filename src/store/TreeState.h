#pragma once
// The category tree as displayed (order, nesting, captions, ids, icons, expanded nodes), its
// versioned byte form kept in the CATS table, and its transfer to and from a QTreeWidget.

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

enum class TCategoryIcon : quint8 { Root = 0, Default = 1, Normal = 2, Trash = 3 };

struct TTreeNode {
    QString caption;
    QString idText;      // the "ID" column
    QString parentText;  // the "Parent" column
    qint64 tag = 0;      // the category id every lookup uses
    TCategoryIcon icon = TCategoryIcon::Normal;
    bool expanded = false;
    std::vector<TTreeNode> children;

    friend bool operator==(const TTreeNode&, const TTreeNode&) = default;
};

using TTreeNodes = std::vector<TTreeNode>;  // the top-level nodes, in order

// ---- Byte form ----------------------------------------------------------------------------
//
// Little-endian throughout:
//   "HWCT"  magic, 4 bytes
//   u16     version (1)
//   u32     number of nodes in all
//   u32     number of top-level nodes
//   nodes in tree order (each node followed by its sub-nodes):
//     caption, ID text, Parent text: each u32 length in UTF-16 code units + the code units
//     i64     tag
//     u8      icon kind (0 root, 1 default, 2 normal, 3 Trash)
//     u8      flags (bit 0: expanded; other bits zero)
//     u32     number of children

constexpr quint16 kTreeStateVersion = 1;
// Limits that no tree a person builds comes near; beyond them the bytes are not a tree state.
constexpr quint32 kTreeStateMaxNodes = 1000000;
constexpr int kTreeStateMaxDepth = 1000;

enum class TTreeStateError {
    None,
    BadMagic,
    UnknownVersion,
    Truncated,
    AbsurdCount,  // a count beyond the limits or beyond what the bytes could hold
    BadValue,     // an icon kind or flag that does not exist
    CountMismatch,
    TrailingBytes,
};

QByteArray EncodeTreeState(const TTreeNodes& nodes);
// std::nullopt when the bytes are not a readable tree state; `error` says why.
std::optional<TTreeNodes> DecodeTreeState(const QByteArray& bytes,
                                          TTreeStateError* error = nullptr);

// ---- The tree widget --------------------------------------------------------------------

namespace treecols {
constexpr int Caption = 0;
constexpr int Id = 1;
constexpr int Parent = 2;
constexpr int Count = 3;
}  // namespace treecols

// Data roles of the caption column.
constexpr int kTagRole = Qt::UserRole;
constexpr int kIconKindRole = Qt::UserRole + 1;

using TIconSource = std::function<QIcon(TCategoryIcon)>;

// Sets the three columns' headers ("Categories", "ID", "Parent") and hides the last two.
void SetUpCategoryColumns(QTreeWidget* tree);

qint64 ItemTag(const QTreeWidgetItem* item);
TCategoryIcon ItemIconKind(const QTreeWidgetItem* item);
void SetItemIcon(QTreeWidgetItem* item, TCategoryIcon kind, const TIconSource& icons);

// A new item (with its sub-items) for `node`; expanded flags are applied once it is in a tree.
QTreeWidgetItem* MakeTreeItem(const TTreeNode& node, const TIconSource& icons);
// Applies the expanded flags of `node` to `item` and its sub-items (both must match in shape).
void ApplyExpanded(QTreeWidgetItem* item, const TTreeNode& node);

// Replaces the whole content of `tree` with `nodes`.
void FillTreeWidget(QTreeWidget* tree, const TTreeNodes& nodes, const TIconSource& icons);
TTreeNode ReadTreeItem(const QTreeWidgetItem* item);
TTreeNodes ReadTreeWidget(const QTreeWidget* tree);
