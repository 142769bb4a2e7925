#pragma once
// The category tree as displayed (order, nesting, captions, ids, icons, expanded nodes) and its
// versioned byte form kept in the CATS table. Its transfer to and from a QTreeWidget is in
// dialogs/CategoryTreeItems.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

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
