#include "ClipList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <algorithm>
#include <limits>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "paste/HotkeyText.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "ui/CategoryTree.h"
#include "ui/Icons.h"

namespace {

const QString kListQuery =
    QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID = ? ORDER BY ROWID DESC");
const QString kListHotkeyQuery = QStringLiteral(
    "SELECT ROWID FROM CLIPDATA WHERE CatID = ? AND HotkeyChars <> '' ORDER BY ROWID DESC");
const QString kRowColumns =
    QStringLiteral("ROWID, Name, Size, Date, Window, Type, URL, HotkeyChars");

// Rows read per query when rows are shown; and the most kept read before the cache starts over.
constexpr int kFetchBlock = 128;
constexpr int kCacheLimit = 4096;
// Ids per query when a sort reads one column of every row.
constexpr int kSortBatch = 500;
// Categories from this size on are read for a sort on two threads.
constexpr size_t kSplitRows = 20000;

const QString kCategoryName = QStringLiteral("SELECT CatName FROM CATEGORIES WHERE ROWID = ?");

const int kInitialWidths[TClipListModel::kColumnCount] = {200, 50, 75, 150, 50, 150, 50, 0};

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

QMimeData* ClipIdsMimeData(const QList<qint64>& ids) {
    QStringList lines;
    for (qint64 id : ids) {
        lines.append(QString::number(id));
    }
    auto* mime = new QMimeData;
    mime->setData(kClipIdsMimeType, lines.join(QLatin1Char('\n')).toUtf8());
    return mime;
}

QColor ColorFromBgr(int bgr) {
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

TClipIcon ClipIconFor(const QString& type, const QString& url) {
    if (!url.trimmed().isEmpty()) {
        return kWebIcon;
    }
    const QString t = type.trimmed();
    if (t == cliptype::kBitmap) {
        return kBitmapIcon;
    }
    if (t == cliptype::kDropFiles) {
        return kDropFilesIcon;
    }
    if (t == cliptype::kMetafile) {
        return kMetafileIcon;
    }
    return kTextIcon;
}

QIcon ClipIconPicture(TClipIcon icon) {
    switch (icon) {
        case kBitmapIcon:
            return icons::ClipPictureIcon(icons::TClipPicture::Bitmap);
        case kMetafileIcon:
            return icons::ClipPictureIcon(icons::TClipPicture::Metafile);
        case kDropFilesIcon:
            return icons::ClipPictureIcon(icons::TClipPicture::DropFiles);
        case kWebIcon:
            return icons::ClipPictureIcon(icons::TClipPicture::TextWithAddress);
        case kTextIcon:
            break;
    }
    return icons::ClipPictureIcon(icons::TClipPicture::Text);
}

QString DisplayClipDate(const QString& stored) {
    const QDateTime when = ParseClipDate(stored);
    if (!when.isValid()) {
        return stored;
    }
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), QLocale::ShortFormat);
}

bool IsLinkText(const QString& text) {
    return (text.contains(QLatin1String("://")) || text.contains(QLatin1String("mailto:"))) &&
           !text.contains(QLatin1String("</"));
}

QString LinkDisplayText(const QString& text) {
    int at = text.indexOf(QLatin1String("://"));
    if (at >= 0) {
        return text.mid(at + 3);
    }
    at = text.indexOf(QLatin1String("mailto:"));
    return at >= 0 ? text.mid(at + 7) : text;
}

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

TCommandStates SelectionCommandStates(const std::optional<QString>& selectedType,
                                      bool browserAvailable) {
    static const char* const kRowCommands[] = {"tbProperties",
                                               "tbDelete",
                                               "tbCopy",
                                               "mnuCut",
                                               "mnuDel",
                                               "mnuCopy",
                                               "popCopy",
                                               "popDetDel",
                                               "popEdit",
                                               "SaveAs1",
                                               "SaveAs2",
                                               "mnuProp",
                                               "mnuSMTP",
                                               "tbSMTP",
                                               "Print1",
                                               "PrintPreview1",
                                               "PrintSelectedClips1",
                                               "mnuProcessRules"};
    static const char* const kTextCommands[] = {
        "tbReformat", "MergeClips1",   "MergetoFile1",  "MergetoClip1",   "mnuFindInClip",
        "mnuReplace", "ReformatClip1", "mnuChangeCase", "SpellcheckClip1"};
    static const char* const kNoRowOff[] = {"MergeClips1",   "MergetoFile1",    "MergetoClip1",
                                            "ReformatClip1", "SpellcheckClip1", "mnuFindInClip",
                                            "mnuReplace",    "mnuViewHTML",     "popViewasHTML"};
    TCommandStates states;
    if (!selectedType) {
        for (const char* name : kRowCommands) {
            if (QLatin1String(name) != QLatin1String("mnuProcessRules")) {
                states.insert(QLatin1String(name), false);
            }
        }
        for (const char* name : kNoRowOff) {
            states.insert(QLatin1String(name), false);
        }
        states.insert(QStringLiteral("mnuProcessRules"), false);
        states.insert(QStringLiteral("mnuChangeCase"), true);
        return states;
    }
    for (const char* name : kRowCommands) {
        states.insert(QLatin1String(name), true);
    }
    if (!cliptype::Is(*selectedType, cliptype::kBitmap) &&
        !cliptype::Is(*selectedType, cliptype::kMetafile)) {
        for (const char* name : kTextCommands) {
            states.insert(QLatin1String(name), true);
        }
        if (browserAvailable) {
            states.insert(QStringLiteral("mnuViewHTML"), true);
            states.insert(QStringLiteral("popViewasHTML"), true);
        }
    }
    return states;
}

// ---- model

int TClipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ids_.size());
}

int TClipListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString TClipListModel::CellText(const TClipRow& row, int column) {
    switch (column) {
        case 0:
            return row.Name;
        case 1:
            return row.Size;
        case 2:
            return DisplayClipDate(row.Date);
        case 3:
            return row.Window;
        case 4:
            return row.Type;
        case 5:
            return row.URL;
        case 6:
            return hotkeys::FormatHotkeyText(row.HotkeyChars);
        case kIdColumn:
            return QString::number(row.Id);
        default:
            return {};
    }
}

QString TClipListModel::LinkAt(const QModelIndex& index) const {
    if (!linksEnabled_ || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const QString text = CellText(Row(index.row()), index.column());
    return IsLinkText(text) ? text : QString();
}

const TClipRow* TClipListModel::Cached(qint64 id) const {
    auto own = own_.constFind(id);
    if (own != own_.cend()) {
        return &*own;
    }
    auto read = cache_.constFind(id);
    return read != cache_.cend() ? &*read : nullptr;
}

TClipRow TClipListModel::Row(int row) const {
    const qint64 id = ids_[size_t(row)];
    const TClipRow* r = Cached(id);
    if (!r) {
        Fetch(row);
        r = Cached(id);
    }
    if (r) {
        return *r;
    }
    TClipRow gone;
    gone.Id = id;
    return gone;
}

void TClipListModel::Fetch(int row) const {
    if (cache_.size() > kCacheLimit) {
        cache_.clear();
    }
    const int first = row / kFetchBlock * kFetchBlock;
    const int last = std::min(rowCount(), first + kFetchBlock);
    TParams ids;
    for (int r = first; r < last; ++r) {
        const qint64 id = ids_[size_t(r)];
        if (!Cached(id)) {
            ids.push_back(id);
            // Clips that are gone stay known as such instead of being asked for again.
            TClipRow gone;
            gone.Id = id;
            cache_.insert(id, gone);
        }
    }
    if (ids.empty() || !store_) {
        return;
    }
    try {
        TQueryCursor c = store_->Query(QStringLiteral("SELECT ") + kRowColumns +
                                           QStringLiteral(" FROM CLIPDATA WHERE ROWID IN (") +
                                           TClipStore::ParameterMarks(qsizetype(ids.size())) +
                                           QStringLiteral(")"),
                                       ids);
        while (c.Step()) {
            TClipRow r;
            r.Id = c.ColumnInt64(0);
            r.Name = c.ColumnText(1);
            r.Size = c.ColumnText(2);
            r.Date = c.ColumnText(3);
            r.Window = c.ColumnText(4);
            r.Type = c.ColumnText(5);
            r.URL = c.ColumnText(6);
            r.HotkeyChars = c.ColumnText(7);
            cache_.insert(r.Id, r);
        }
    } catch (const EStoreError&) {
        // Rows that cannot be read show empty, as a clip that is gone does.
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

QVariant TClipListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TClipRow& row = Row(index.row());
    switch (role) {
        case Qt::DisplayRole: {
            const QString text = CellText(row, index.column());
            return linksEnabled_ && IsLinkText(text) ? LinkDisplayText(text) : text;
        }
        case Qt::ToolTipRole:
            return CellText(row, index.column());
        case Qt::DecorationRole:
            return index.column() == 0 ? QVariant(ClipIconPicture(ClipIconFor(row.Type, row.URL)))
                                       : QVariant();
        case Qt::ForegroundRole:
            return LinkAt(index).isEmpty() ? QVariant() : QVariant(linkColor_);
        case Qt::FontRole: {
            if (LinkAt(index).isEmpty()) {
                return {};
            }
            QFont font;
            font.setUnderline(true);
            return font;
        }
        default:
            return {};
    }
}

QVariant TClipListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kHeaders[kColumnCount] = {"Name", "Size", "Date",   "Window",
                                                       "Type", "URL",  "Hotkey", ""};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumnCount) {
        return QString::fromLatin1(kHeaders[section]);
    }
    return {};
}

Qt::ItemFlags TClipListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void TClipListModel::SetRows(std::vector<TClipRow> rows) {
    beginResetModel();
    ids_.clear();
    categoryId_.reset();
    ids_.reserve(rows.size());
    own_.clear();
    cache_.clear();
    for (TClipRow& r : rows) {
        ids_.push_back(r.Id);
        own_.insert(r.Id, std::move(r));
    }
    endResetModel();
}

void TClipListModel::SetClipIds(std::vector<qint64> ids, std::optional<qint64> categoryId) {
    beginResetModel();
    ids_ = std::move(ids);
    categoryId_ = categoryId;
    own_.clear();
    cache_.clear();
    endResetModel();
}

void TClipListModel::InsertRow(int row, TClipRow clip) {
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    ids_.insert(ids_.begin() + row, clip.Id);
    own_.insert(clip.Id, std::move(clip));
    endInsertRows();
}

void TClipListModel::RemoveRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    beginRemoveRows({}, row, row);
    const qint64 id = ids_[size_t(row)];
    ids_.erase(ids_.begin() + row);
    if (std::find(ids_.begin(), ids_.end(), id) == ids_.end()) {
        own_.remove(id);
        cache_.remove(id);
    }
    endRemoveRows();
}

int TClipListModel::RowOfClip(qint64 id) const {
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? -1 : int(it - ids_.begin());
}

void TClipListModel::ReplaceRow(int row, const TClipRow& clip) {
    own_.insert(clip.Id, clip);
    cache_.remove(clip.Id);
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void TClipListModel::SetType(int row, const QString& type) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    TClipRow r = Row(row);
    r.Type = type;
    ReplaceRow(row, r);
}

void TClipListModel::SetTexts(int row, const QString& name, const QString& window,
                              const QString& url, const QString& hotkeyChars) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    TClipRow r = Row(row);
    r.Name = name;
    r.Window = window;
    r.URL = url;
    r.HotkeyChars = hotkeyChars;
    ReplaceRow(row, r);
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

void TClipListModel::SetLinksEnabled(bool on) {
    if (linksEnabled_ != on) {
        beginResetModel();
        linksEnabled_ = on;
        endResetModel();
    }
}

void TClipListModel::SetLinkColor(const QColor& color) {
    linkColor_ = color;
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
    }
}

// ---- view

TClipList::TClipList(TClipStore& store, platform::IShell& shell, IClipListHost& host,
                     QWidget* parent)
    : QTableView(parent), store_(store), shell_(shell), host_(host), model_(this) {
    setObjectName(QStringLiteral("lstDetails"));
    model_.SetStore(&store_);
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setIconSize(QSize(16, 16));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setMouseTracking(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < TClipListModel::kColumnCount; ++c) {
        horizontalHeader()->resizeSection(c, kInitialWidths[c]);
    }
    PrepareColumns();
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TClipList::SortByColumn);
    // Rows inserted or taken out keep the summary current.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { UpdateStatusText(); });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateStatusText(); });
}

void TClipList::PrepareColumns() {
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setColumnHidden(TClipListModel::kIdColumn, true);
}

void TClipList::LoadClipList(qint64 categoryId, bool hotkeysOnly) {
    setUpdatesEnabled(false);
    model_.SetRows({});
    PrepareColumns();
    categoryId_ = categoryId;
    std::vector<qint64> ids;
    try {
        TQueryCursor c = store_.Query(hotkeysOnly ? kListHotkeyQuery : kListQuery, {categoryId});
        while (c.Step()) {
            ids.push_back(c.ColumnInt64(0));
        }
    } catch (const EStoreError&) {
        // A query that cannot run leaves the list empty; the summary is still shown.
    }
    model_.SetClipIds(std::move(ids), categoryId);
    categoryName_.clear();
    {
        TQueryCursor c = store_.Query(kCategoryName, {categoryId});
        if (c.Step()) {
            categoryName_ = c.ColumnText(0);
        }
    }
    lastShown_ = -1;
    setUpdatesEnabled(true);
    host_.SetListStatus(StatusText());
}

void TClipList::SetRows(std::vector<TClipRow> rows) {
    model_.SetRows(std::move(rows));
    PrepareColumns();
    lastShown_ = -1;
}

void TClipList::InsertNewClipRow(const QString& name, const QString& size, const QString& date,
                                 const QString& window, const QString& type, const QString& url,
                                 qint64 id) {
    TClipRow row;
    row.Id = id;
    row.Name = name.trimmed();
    row.Size = size;
    row.Date = date;
    row.Window = window;
    row.Type = type;
    row.URL = url;
    model_.InsertRow(0, std::move(row));
    clearSelection();
    lastShown_ = -1;
    SelectRow(0);
    host_.lstDetailsClick();
}

int TClipList::SelectedRow() const {
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> TClipList::SelectedRows() const {
    QList<int> rows;
    if (!selectionModel()) {
        return rows;
    }
    for (const QModelIndex& i : selectionModel()->selectedRows()) {
        rows.append(i.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::optional<qint64> TClipList::SelectedClipId() const {
    const int row = SelectedRow();
    if (row < 0) {
        return std::nullopt;
    }
    return model_.IdAt(row);
}

QList<qint64> TClipList::SelectedClipIds() const {
    QList<qint64> ids;
    for (int row : SelectedRows()) {
        ids.append(model_.IdAt(row));
    }
    return ids;
}

void TClipList::SelectRow(int row, bool clearOthers) {
    if (row < 0 || row >= RowCount()) {
        return;
    }
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (clearOthers) {
        flags |= QItemSelectionModel::Clear;
    }
    selectionModel()->select(model_.index(row, 0), flags);
    selectionModel()->setCurrentIndex(model_.index(row, 0), QItemSelectionModel::NoUpdate);
}

void TClipList::SelectAllRows() {
    selectAll();
}

void TClipList::RemoveClipRow(int row) {
    model_.RemoveRow(row);
    lastShown_ = -1;
}

void TClipList::RemoveClips(const QList<qint64>& ids) {
    for (qint64 id : ids) {
        const int row = model_.RowOfClip(id);
        if (row >= 0) {
            model_.RemoveRow(row);
        }
    }
    lastShown_ = -1;
}

void TClipList::SetRowType(int row, const QString& type) {
    model_.SetType(row, type);
}

QString TClipList::StatusText() const {
    return categoryName_ + QStringLiteral(" - ") + QString::number(RowCount()) +
           QStringLiteral(" items     ");
}

void TClipList::UpdateStatusText() {
    if (!host_.ListEventsSilenced()) {
        host_.SetListStatus(StatusText());
    }
}

void TClipList::SortByColumn(int column) {
    const int col = column >= 0 && column <= 5 ? column : 6;
    if (col == sortColumn_) {
        sortDescending_ = !sortDescending_;
    }
    sortColumn_ = col;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_.SortRows(sortColumn_, sortDescending_);
#if defined(__GLIBC__)
    // The sort keys of a large list took tens of megabytes that the allocator would keep.
    malloc_trim(0);
#endif
    QApplication::restoreOverrideCursor();
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(
        sortColumn_, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    lastShown_ = -1;
}

void TClipList::SetURLColor(int bgr) {
    model_.SetLinkColor(ColorFromBgr(bgr));
}

void TClipList::SetListFont(const QString& family, int pointSize) {
    QFont f(family);
    if (pointSize > 0) {
        f.setPointSize(pointSize);
    }
    setFont(f);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
}

void TClipList::RunDoubleClickAction() {
    if (dblClick_ == 1) {
        host_.OpenClipProperties();
    } else if (dblClick_ == 2) {
        host_.CopySelectedClip();
    }
}

void TClipList::AnnounceSelectionStates() {
    const int row = SelectedRow();
    std::optional<QString> type;
    if (row >= 0) {
        type = model_.Row(row).Type;
    }
    emit CommandStatesChanged(SelectionCommandStates(type, browserAvailable_));
}

void TClipList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (!host_.ListEventsSilenced()) {
        AnnounceSelectionStates();
    }
}

void TClipList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RunDoubleClickAction();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TClipList::keyReleaseEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!event->isAutoRepeat()) {
                QCoreApplication::processEvents();
                host_.lstDetailsClick();
            }
            break;
        case Qt::Key_Delete:
            if (!event->isAutoRepeat() && event->modifiers() == Qt::NoModifier) {
                host_.DeleteSelectedClips();
                lastShown_ = -1;
            }
            break;
        default:
            break;
    }
    QTableView::keyReleaseEvent(event);
}

void TClipList::mousePressEvent(QMouseEvent* event) {
    mouseDown_ = true;
    QTableView::mousePressEvent(event);
}

void TClipList::mouseMoveEvent(QMouseEvent* event) {
    const QString link = model_.LinkAt(indexAt(event->position().toPoint()));
    viewport()->setCursor(link.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // A drag only starts with the left button alone and while no click is being handled.
    if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && mouseDown_ &&
        !clickInProgress_) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        QTableView::mouseMoveEvent(event);
    }
}

void TClipList::mouseReleaseEvent(QMouseEvent* event) {
    mouseDown_ = false;
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) {
        host_.lstDetailsClick();
    }
    const QString link = model_.LinkAt(at);
    if (!link.isEmpty()) {
        shell_.OpenWithDefaultHandler(link);
    }
}

void TClipList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        RunDoubleClickAction();
    }
}

void TClipList::contextMenuEvent(QContextMenuEvent* event) {
    host_.lstDetailsClick();
    if (popup_) {
        popup_->popup(event->globalPos());
    }
    event->accept();
}

void TClipList::startDrag(Qt::DropActions) {
    const QList<qint64> ids = SelectedClipIds();
    if (ids.isEmpty()) {
        return;
    }
    QMimeData* mime = ClipIdsMimeData(ids);
    dragging_ = true;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(ClipIconPicture(kTextIcon).pixmap(16, 16));
    drag->exec(Qt::MoveAction);
    dragging_ = false;
    mouseDown_ = false;
    lastShown_ = -1;
}
