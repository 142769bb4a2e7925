#include "CategoryTreeItems.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

void SetUpCategoryColumns(QTreeWidget* tree) {
    tree->setColumnCount(treecols::Count);
    tree->setHeaderLabels(
        {QStringLiteral("Categories"), QStringLiteral("ID"), QStringLiteral("Parent")});
    tree->setColumnHidden(treecols::Id, true);
    tree->setColumnHidden(treecols::Parent, true);
}

qint64 ItemTag(const QTreeWidgetItem* item) {
    return item ? item->data(treecols::Caption, kTagRole).toLongLong() : 0;
}

TCategoryIcon ItemIconKind(const QTreeWidgetItem* item) {
    return item ? TCategoryIcon(item->data(treecols::Caption, kIconKindRole).toInt())
                : TCategoryIcon::Normal;
}

void SetItemIcon(QTreeWidgetItem* item, TCategoryIcon kind, const TIconSource& icons) {
    item->setData(treecols::Caption, kIconKindRole, int(kind));
    item->setIcon(treecols::Caption, icons ? icons(kind) : QIcon());
}

QTreeWidgetItem* MakeTreeItem(const TTreeNode& node, const TIconSource& icons) {
    auto* item = new QTreeWidgetItem;
    item->setText(treecols::Caption, node.caption);
    item->setText(treecols::Id, node.idText);
    item->setText(treecols::Parent, node.parentText);
    item->setData(treecols::Caption, kTagRole, node.tag);
    SetItemIcon(item, node.icon, icons);
    for (const TTreeNode& child : node.children) {
        item->addChild(MakeTreeItem(child, icons));
    }
    return item;
}

void ApplyExpanded(QTreeWidgetItem* item, const TTreeNode& node) {
    item->setExpanded(node.expanded);
    for (int i = 0; i < item->childCount() && size_t(i) < node.children.size(); ++i) {
        ApplyExpanded(item->child(i), node.children[size_t(i)]);
    }
}

void FillTreeWidget(QTreeWidget* tree, const TTreeNodes& nodes, const TIconSource& icons) {
    tree->clear();
    for (const TTreeNode& node : nodes) {
        QTreeWidgetItem* item = MakeTreeItem(node, icons);
        tree->addTopLevelItem(item);
        ApplyExpanded(item, node);
    }
}

TTreeNode ReadTreeItem(const QTreeWidgetItem* item) {
    TTreeNode node;
    node.caption = item->text(treecols::Caption);
    node.idText = item->text(treecols::Id);
    node.parentText = item->text(treecols::Parent);
    node.tag = ItemTag(item);
    node.icon = ItemIconKind(item);
    node.expanded = item->isExpanded();
    node.children.reserve(size_t(item->childCount()));
    for (int i = 0; i < item->childCount(); ++i) {
        node.children.push_back(ReadTreeItem(item->child(i)));
    }
    return node;
}

TTreeNodes ReadTreeWidget(const QTreeWidget* tree) {
    TTreeNodes nodes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        nodes.push_back(ReadTreeItem(tree->topLevelItem(i)));
    }
    return nodes;
}
