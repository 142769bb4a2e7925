// The stored form of the category tree: what goes in comes out, and bytes that are not a tree
// state are refused rather than half read.
#include <gtest/gtest.h>
#include <QtEndian>
#include <functional>

#include "store/TreeState.h"
#include "unit/categories/TreePrinters.h"

namespace {

TTreeNode Node(const QString& caption, qint64 tag, TCategoryIcon icon, bool expanded,
               std::vector<TTreeNode> children = {}, const QString& parent = QStringLiteral("0")) {
    return {caption, QString::number(tag), parent, tag, icon, expanded, std::move(children)};
}

TTreeNodes SampleTree() {
    using I = TCategoryIcon;
    TTreeNode deep =
        Node(QStringLiteral("Ünïcödé 📋 \"quoted\""), 7, I::Normal, false, {}, QStringLiteral("5"));
    TTreeNode reports = Node(QStringLiteral("Reports'); DROP TABLE CATEGORIES;--"), 5, I::Normal,
                             true, {deep}, QStringLiteral("2"));
    TTreeNode work = Node(QStringLiteral("Work"), 2, I::Default, true, {reports});
    TTreeNode empty = Node(QString(), 9, I::Normal, false);
    TTreeNode name = Node(QStringLiteral("Name"), 3, I::Normal, false);
    TTreeNode trash = Node(QStringLiteral("Trash"), 1, I::Trash, false);
    return {Node(QStringLiteral("Hoardwell"), 0, I::Root, true, {work, empty, name, trash})};
}

// A chain of `depth` nodes, each the only child of the one before.
TTreeNodes Chain(int depth) {
    TTreeNode node = Node(QStringLiteral("leaf"), depth, TCategoryIcon::Normal, false);
    for (int i = depth - 1; i >= 1; --i) {
        node = Node(QStringLiteral("n"), i, TCategoryIcon::Normal, true, {node});
    }
    return {node};
}

void PutU32(QByteArray& bytes, int offset, quint32 value) {
    qToLittleEndian(value, bytes.data() + offset);
}

// Offsets in the encoding of SampleTree(): header, then the root node's fields.
constexpr int kVersionAt = 4;
constexpr int kTotalAt = 6;
constexpr int kTopLevelAt = 10;
constexpr int kRootCaptionAt = 14;
constexpr int kRootIconAt = 14 + 4 + 18 + 4 + 2 + 4 + 2 + 8;  // after "Hoardwell", "0", "0", tag
constexpr int kRootFlagsAt = kRootIconAt + 1;
constexpr int kRootChildrenAt = kRootFlagsAt + 1;

TEST(TreeState, RoundTripKeepsEveryNodeAttribute) {
    for (const TTreeNodes& tree : {SampleTree(), TTreeNodes{}, Chain(kTreeStateMaxDepth),
                                   TTreeNodes{SampleTree()[0], SampleTree()[0]}}) {
        TTreeStateError error = TTreeStateError::BadMagic;
        std::optional<TTreeNodes> back = DecodeTreeState(EncodeTreeState(tree), &error);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(error, TTreeStateError::None);
        EXPECT_EQ(*back, tree);
    }
}

TEST(TreeState, LayoutOfASmallTreeIsFixed) {
    // A stored state must stay readable by later builds: this is the version-1 layout.
    TTreeNodes tree{Node(QStringLiteral("R"), 0, TCategoryIcon::Root, true,
                         {Node(QStringLiteral("T"), 1, TCategoryIcon::Trash, false)})};
    const QByteArray expected = QByteArray::fromHex(
        "48574354"  // "HWCT"
        "0100"      // version 1
        "02000000"  // two nodes
        "01000000"  // one top-level node
        "01000000"
        "5200"  // caption "R"
        "01000000"
        "3000"  // ID "0"
        "01000000"
        "3000"              // Parent "0"
        "0000000000000000"  // tag 0
        "00"
        "01"        // root icon, expanded
        "01000000"  // one child
        "01000000"
        "5400"  // caption "T"
        "01000000"
        "3100"  // ID "1"
        "01000000"
        "3000"              // Parent "0"
        "0100000000000000"  // tag 1
        "03"
        "00"          // Trash icon, collapsed
        "00000000");  // no children
    EXPECT_EQ(EncodeTreeState(tree).toHex(), expected.toHex());
}

TEST(TreeState, EveryTruncationIsRefused) {
    const QByteArray good = EncodeTreeState(SampleTree());
    for (qsizetype length = 0; length < good.size(); ++length) {
        TTreeStateError error = TTreeStateError::None;
        EXPECT_FALSE(DecodeTreeState(good.left(length), &error).has_value()) << length;
        EXPECT_NE(error, TTreeStateError::None) << length;
    }
}

TEST(TreeState, CorruptionsAreRefusedWithTheirReason) {
    using E = TTreeStateError;
    const QByteArray good = EncodeTreeState(SampleTree());
    const quint32 total = qFromLittleEndian<quint32>(good.constData() + kTotalAt);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        E expected;
    };
    const std::vector<Case> cases = {
        {"empty", [](QByteArray& b) { b.clear(); }, E::BadMagic},
        {"other magic", [](QByteArray& b) { b[0] = 'X'; }, E::BadMagic},
        {"old stream of another tool", [](QByteArray& b) { b = QByteArray("TPF0\x01\x02", 6); },
         E::BadMagic},
        {"version 0", [](QByteArray& b) { b[kVersionAt] = 0; }, E::UnknownVersion},
        {"version 2", [](QByteArray& b) { b[kVersionAt] = 2; }, E::UnknownVersion},
        {"count beyond the limit",
         [](QByteArray& b) { PutU32(b, kTotalAt, kTreeStateMaxNodes + 1); }, E::AbsurdCount},
        {"count beyond the bytes", [](QByteArray& b) { PutU32(b, kTotalAt, 100000); },
         E::AbsurdCount},
        {"more top-level nodes than nodes",
         [&](QByteArray& b) { PutU32(b, kTopLevelAt, total + 1); }, E::AbsurdCount},
        {"one node more than written", [&](QByteArray& b) { PutU32(b, kTotalAt, total + 1); },
         E::CountMismatch},
        {"one node less than written", [&](QByteArray& b) { PutU32(b, kTotalAt, total - 1); },
         E::CountMismatch},
        {"children beyond the count", [](QByteArray& b) { PutU32(b, kRootChildrenAt, 0xFFFFFFFF); },
         E::CountMismatch},
        {"caption longer than the bytes",
         [](QByteArray& b) { PutU32(b, kRootCaptionAt, 0x7FFFFFFF); }, E::Truncated},
        {"unknown icon kind", [](QByteArray& b) { b[kRootIconAt] = 4; }, E::BadValue},
        {"unknown flag", [](QByteArray& b) { b[kRootFlagsAt] = char(0x81); }, E::BadValue},
        {"bytes after the tree", [](QByteArray& b) { b.append('\0'); }, E::TrailingBytes},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        TTreeStateError error = E::None;
        EXPECT_FALSE(DecodeTreeState(bytes, &error).has_value()) << c.what;
        EXPECT_EQ(error, c.expected) << c.what;
    }
}

TEST(TreeState, NestingBeyondTheLimitIsRefused) {
    TTreeStateError error = TTreeStateError::None;
    EXPECT_FALSE(DecodeTreeState(EncodeTreeState(Chain(kTreeStateMaxDepth + 1)), &error));
    EXPECT_EQ(error, TTreeStateError::AbsurdCount);
}

}  // namespace
