#include "ClipListModel.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <algorithm>

#include "paste/HotkeyText.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "ui/Icons.h"

namespace {

const QString kRowColumns =
    QStringLiteral("ROWID, Name, Size, Date, Window, Type, URL, HotkeyChars");

// Rows read per query when rows are shown; and the most kept read before the cache starts over.
constexpr int kFetchBlock = 128;
constexpr int kCacheLimit = 4096;

}  // namespace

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

int TClipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ids_.size());
}

int TClipListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount + (categoryColumn_ ? 1 : 0);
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
        case kCategoryColumn:
            return row.Category;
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
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == kCategoryColumn &&
        categoryColumn_) {
        return QStringLiteral("Category");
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

void TClipListModel::AppendRows(std::vector<TClipRow> rows) {
    if (rows.empty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    for (TClipRow& r : rows) {
        ids_.push_back(r.Id);
        own_.insert(r.Id, std::move(r));
    }
    endInsertRows();
}

void TClipListModel::SetCategoryColumn(bool on) {
    if (on == categoryColumn_) {
        return;
    }
    if (on) {
        beginInsertColumns({}, kCategoryColumn, kCategoryColumn);
        categoryColumn_ = true;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, kCategoryColumn, kCategoryColumn);
        categoryColumn_ = false;
        endRemoveColumns();
    }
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
