#pragma once
// The category tree's transfer to and from a QTreeWidget: its columns, the item roles that hold
// a category's id and icon kind, and the items made from and read back into TTreeNodes.

#include <QIcon>
#include <functional>

#include "store/TreeState.h"

class QTreeWidget;
class QTreeWidgetItem;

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
