#include "TreeState.h"

#include <QtEndian>

namespace {

constexpr char kMagic[4] = {'H', 'W', 'C', 'T'};
constexpr int kHeaderBytes = 4 + 2 + 4 + 4;
// Three empty strings, tag, icon, flags and child count: the least a node can take.
constexpr qint64 kMinNodeBytes = 3 * 4 + 8 + 1 + 1 + 4;
constexpr quint8 kExpandedFlag = 0x01;

class Writer {
  public:
    void Bytes(const char* data, qsizetype n) { out_.append(data, n); }
    void U8(quint8 v) { out_.append(char(v)); }
    void U16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        Bytes(b, 2);
    }
    void U32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        Bytes(b, 4);
    }
    void I64(qint64 v) {
        char b[8];
        qToLittleEndian(v, b);
        Bytes(b, 8);
    }
    void Text(const QString& s) {
        U32(quint32(s.size()));
        for (QChar c : s) {
            U16(c.unicode());
        }
    }
    QByteArray Take() { return std::move(out_); }

  private:
    QByteArray out_;
};

class Reader {
  public:
    explicit Reader(const QByteArray& bytes) : data_(bytes.constData()), size_(bytes.size()) {}

    qsizetype Remaining() const { return size_ - pos_; }
    bool Has(qint64 n) const { return n >= 0 && n <= Remaining(); }

    bool Bytes(char* out, qsizetype n) {
        if (!Has(n)) {
            return false;
        }
        std::copy(data_ + pos_, data_ + pos_ + n, out);
        pos_ += n;
        return true;
    }
    bool U8(quint8& v) {
        if (!Has(1)) {
            return false;
        }
        v = quint8(data_[pos_++]);
        return true;
    }
    bool U16(quint16& v) {
        if (!Has(2)) {
            return false;
        }
        v = qFromLittleEndian<quint16>(data_ + pos_);
        pos_ += 2;
        return true;
    }
    bool U32(quint32& v) {
        if (!Has(4)) {
            return false;
        }
        v = qFromLittleEndian<quint32>(data_ + pos_);
        pos_ += 4;
        return true;
    }
    bool I64(qint64& v) {
        if (!Has(8)) {
            return false;
        }
        v = qFromLittleEndian<qint64>(data_ + pos_);
        pos_ += 8;
        return true;
    }
    bool Text(QString& s) {
        quint32 length = 0;
        if (!U32(length) || !Has(qint64(length) * 2)) {
            return false;
        }
        s.resize(qsizetype(length));
        for (quint32 i = 0; i < length; ++i) {
            s[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(data_ + pos_));
            pos_ += 2;
        }
        return true;
    }

  private:
    const char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
};

void WriteNode(Writer& w, const TTreeNode& node) {
    w.Text(node.caption);
    w.Text(node.idText);
    w.Text(node.parentText);
    w.I64(node.tag);
    w.U8(quint8(node.icon));
    w.U8(node.expanded ? kExpandedFlag : 0);
    w.U32(quint32(node.children.size()));
    for (const TTreeNode& child : node.children) {
        WriteNode(w, child);
    }
}

quint32 CountNodes(const TTreeNodes& nodes) {
    quint32 count = 0;
    for (const TTreeNode& node : nodes) {
        count += 1 + CountNodes(node.children);
    }
    return count;
}

std::optional<TTreeNodes> Fail(TTreeStateError* error, TTreeStateError why) {
    if (error) {
        *error = why;
    }
    return std::nullopt;
}

}  // namespace

QByteArray EncodeTreeState(const TTreeNodes& nodes) {
    Writer w;
    w.Bytes(kMagic, 4);
    w.U16(kTreeStateVersion);
    w.U32(CountNodes(nodes));
    w.U32(quint32(nodes.size()));
    for (const TTreeNode& node : nodes) {
        WriteNode(w, node);
    }
    return w.Take();
}

std::optional<TTreeNodes> DecodeTreeState(const QByteArray& bytes, TTreeStateError* error) {
    using E = TTreeStateError;
    if (error) {
        *error = E::None;
    }
    Reader r(bytes);
    char magic[4];
    if (!r.Bytes(magic, 4)) {
        return Fail(error, bytes.isEmpty() ? E::BadMagic : E::Truncated);
    }
    if (!std::equal(magic, magic + 4, kMagic)) {
        return Fail(error, E::BadMagic);
    }
    quint16 version = 0;
    quint32 total = 0;
    quint32 topLevel = 0;
    if (!r.U16(version)) {
        return Fail(error, E::Truncated);
    }
    if (version != kTreeStateVersion) {
        return Fail(error, E::UnknownVersion);
    }
    if (!r.U32(total) || !r.U32(topLevel)) {
        return Fail(error, E::Truncated);
    }
    if (total > kTreeStateMaxNodes || topLevel > total ||
        qint64(total) * kMinNodeBytes > qint64(r.Remaining())) {
        return Fail(error, E::AbsurdCount);
    }

    // Each frame is a list still being filled and how many nodes it still expects. A frame
    // points at the children of a node on the current path, which stays put until it is left.
    struct Frame {
        TTreeNodes* list;
        quint32 remaining;
    };
    TTreeNodes result;
    std::vector<Frame> stack{{&result, topLevel}};
    quint32 decoded = 0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.remaining == 0) {
            stack.pop_back();
            continue;
        }
        --frame.remaining;
        TTreeNode node;
        quint8 icon = 0;
        quint8 flags = 0;
        quint32 children = 0;
        if (!r.Text(node.caption) || !r.Text(node.idText) || !r.Text(node.parentText) ||
            !r.I64(node.tag) || !r.U8(icon) || !r.U8(flags) || !r.U32(children)) {
            return Fail(error, E::Truncated);
        }
        if (icon > quint8(TCategoryIcon::Trash) || (flags & ~kExpandedFlag) != 0) {
            return Fail(error, E::BadValue);
        }
        if (++decoded > total || children > total - decoded) {
            return Fail(error, E::CountMismatch);
        }
        node.icon = TCategoryIcon(icon);
        node.expanded = (flags & kExpandedFlag) != 0;
        TTreeNodes* list = frame.list;  // `frame` may dangle once the stack grows
        list->push_back(std::move(node));
        if (children > 0) {
            if (int(stack.size()) >= kTreeStateMaxDepth) {
                return Fail(error, E::AbsurdCount);
            }
            stack.push_back({&list->back().children, children});
        }
    }
    if (decoded != total) {
        return Fail(error, E::CountMismatch);
    }
    if (r.Remaining() != 0) {
        return Fail(error, E::TrailingBytes);
    }
    return result;
}
