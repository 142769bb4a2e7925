#include "ClipListSort.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <thread>

#include "paste/HotkeyText.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"

namespace {

// Ids per query when a sort reads one column of every row.
constexpr int kSortBatch = 500;
// Categories from this size on are read for a sort on two threads.
constexpr size_t kSplitRows = 20000;

int Sign(qint64 a, qint64 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Code unit by code unit with a to z upper-cased, without building upper-cased copies.
int CompareText(const QString& a, const QString& b) {
    const char16_t* x = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] == y[i]) {
            continue;
        }
        const char16_t u = (x[i] >= u'a' && x[i] <= u'z') ? char16_t(x[i] - 32) : x[i];
        const char16_t v = (y[i] >= u'a' && y[i] <= u'z') ? char16_t(y[i] - 32) : y[i];
        if (u != v) {
            return u < v ? -1 : 1;
        }
    }
    return Sign(a.size(), b.size());
}

}  // namespace

QString UpperAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 32);
        }
    }
    return out;
}

qint64 ClipSizeKey(const QString& size) {
    QString digits = size;
    digits.remove(QLatin1Char(' '));
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    return ok ? v : std::numeric_limits<qint64>::min();
}

qint64 ClipDateKey(const QString& stored) {
    // Stored dates are wall-clock times; they order as such.
    const auto parts = ParseClipDateParts(stored);
    return parts ? parts->first.toJulianDay() * 86400000 + parts->second.msecsSinceStartOfDay()
                 : std::numeric_limits<qint64>::min();
}

int CompareClipRows(const TClipRow& a, const TClipRow& b, int column) {
    switch (column) {
        case 0:
            return CompareText(a.Name, b.Name);
        case 1:
            return Sign(ClipSizeKey(a.Size), ClipSizeKey(b.Size));
        case 2:
            return Sign(ClipDateKey(a.Date), ClipDateKey(b.Date));
        default:
            return CompareText(TClipListModel::CellText(a, std::min(column, 6)),
                               TClipListModel::CellText(b, std::min(column, 6)));
    }
}

std::vector<QString> TClipListModel::ColumnTexts(int column) const {
    static const char* const kColumns[] = {"Name", "Size", "Date",       "Window",
                                           "Type", "URL",  "HotkeyChars"};
    const int col = std::clamp(column, 0, 6);
    // The stored texts: dates and hotkeys as stored, not as displayed.
    auto stored = [col](const TClipRow& row) -> const QString& {
        const QString* fields[] = {&row.Name, &row.Size, &row.Date,       &row.Window,
                                   &row.Type, &row.URL,  &row.HotkeyChars};
        return *fields[col];
    };
    std::vector<QString> texts(ids_.size());
    // (id, row) of the rows to read, in id order: the rows then come from the table's pages
    // in order, each page read once.
    std::vector<std::pair<qint64, size_t>> pending;
    for (size_t r = 0; r < ids_.size(); ++r) {
        auto own = own_.constFind(ids_[r]);
        if (own != own_.cend()) {
            texts[r] = stored(*own);
        } else {
            pending.emplace_back(ids_[r], r);
        }
    }
    std::sort(pending.begin(), pending.end());
    if (store_ && !pending.empty()) {
        std::vector<char> found(pending.size(), 0);  // bytes: two threads fill it
        // Hands a row read from the store to every list row of its clip.
        auto take = [&](const TQueryCursor& c) {
            const qint64 id = c.ColumnInt64(0);
            auto at =
                std::lower_bound(pending.begin(), pending.end(), std::make_pair(id, size_t(0)));
            for (; at != pending.end() && at->first == id; ++at) {
                texts[at->second] = c.ColumnText(1);
                found[size_t(at - pending.begin())] = 1;
            }
        };
        const QString select = QStringLiteral("SELECT ROWID, ") + QLatin1String(kColumns[col]) +
                               QStringLiteral(" FROM CLIPDATA WHERE ");
        try {
            // A category's rows: one pass over its index entries. A large category is read
            // in two halves by id, the upper one on a second thread with its own read-only
            // connection: the time goes into reading pages scattered over the file.
            if (categoryId_) {
                const bool split = pending.size() >= kSplitRows && !store_->Path().isEmpty() &&
                                   store_->Path() != QStringLiteral(":memory:");
                const qint64 middle =
                    split ? pending[pending.size() / 2].first : std::numeric_limits<qint64>::max();
                std::thread upper;
                if (split) {
                    upper = std::thread([&, path = store_->Path()] {
                        try {
                            TClipStore reader;
                            reader.OpenReadOnly(path);
                            TQueryCursor c =
                                reader.Query(select + QStringLiteral("CatID = ? AND ROWID >= ?"),
                                             {*categoryId_, middle});
                            while (c.Step()) {
                                take(c);
                            }
                        } catch (const EStoreError&) {
                            // What it did not read is read by id below.
                        }
                    });
                }
                try {
                    TQueryCursor c = store_->Query(
                        select + QStringLiteral("CatID = ? AND ROWID < ?"), {*categoryId_, middle});
                    while (c.Step()) {
                        take(c);
                    }
                } catch (const EStoreError&) {
                }
                if (upper.joinable()) {
                    upper.join();
                }
            }
            // Rows from elsewhere (search results, clips moved in since): by id.
            TParams batch;
            auto run = [&] {
                TQueryCursor c = store_->Query(
                    select + QStringLiteral("ROWID IN (") +
                        TClipStore::ParameterMarks(qsizetype(batch.size())) + QStringLiteral(")"),
                    batch);
                while (c.Step()) {
                    take(c);
                }
                batch.clear();
            };
            for (size_t i = 0; i < pending.size(); ++i) {
                if (found[i] || (i > 0 && pending[i].first == pending[i - 1].first)) {
                    continue;
                }
                batch.push_back(pending[i].first);
                if (int(batch.size()) == kSortBatch) {
                    run();
                }
            }
            if (!batch.empty()) {
                run();
            }
        } catch (const EStoreError&) {
            // Rows that cannot be read sort as empty texts.
        }
    }
    if (col == 6) {
        for (QString& t : texts) {
            t = hotkeys::FormatHotkeyText(t);
        }
    }
    return texts;
}

void TClipListModel::SortRows(int column, bool descending) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qint64> ids;
    ids.reserve(size_t(before.size()));
    for (const QModelIndex& i : before) {
        ids.push_back(IdAt(i.row()));
    }
    // Each row's key is read once; the comparisons are those of CompareClipRows.
    const std::vector<QString> texts = ColumnTexts(column);
    std::vector<size_t> order(ids_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    auto sortBy = [&](auto less) {
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return descending ? less(b, a) : less(a, b); });
    };
    if (column == 1 || column == 2) {
        std::vector<qint64> keys(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            keys[i] = column == 1 ? ClipSizeKey(texts[i]) : ClipDateKey(texts[i]);
        }
        sortBy([&](size_t a, size_t b) { return keys[a] < keys[b]; });
    } else {
        sortBy([&](size_t a, size_t b) { return CompareText(texts[a], texts[b]) < 0; });
    }
    std::vector<qint64> sorted(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted[i] = ids_[order[i]];
    }
    ids_ = std::move(sorted);
    QHash<qint64, int> rowOf;
    rowOf.reserve(int(before.size()));
    for (qint64 id : ids) {
        rowOf.insert(id, -1);
    }
    for (int r = 0; r < rowCount(); ++r) {
        auto at = rowOf.find(ids_[size_t(r)]);
        if (at != rowOf.end() && *at < 0) {
            *at = r;
        }
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        after.append(index(rowOf.value(ids[size_t(i)]), before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
