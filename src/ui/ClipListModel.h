#pragma once
// The rows of the clip list (`lstDetails`): a category's clips read from the store a block at a
// time or rows handed over whole, and the texts, icons and links of their cells.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QString>
#include <optional>
#include <vector>

class TClipStore;

// Icon numbers of the window's image list; the list export writes them.
enum TClipIcon {
    kTextIcon = 8,
    kBitmapIcon = 9,
    kWebIcon = 10,
    kDropFilesIcon = 16,
    kMetafileIcon = 17
};

TClipIcon ClipIconFor(const QString& type, const QString& url);
QIcon ClipIconPicture(TClipIcon icon);

// The stored Date under the user's short formats; the stored text when it is no clip date.
QString DisplayClipDate(const QString& stored);

// Link cells: the text holds "://" or "mailto:" and no "</".
bool IsLinkText(const QString& text);
// A link as shown: without its scheme part.
QString LinkDisplayText(const QString& text);

// One list row. Texts are kept as stored; display forms are made when painted.
struct TClipRow {
    qint64 Id = 0;
    QString Name;
    QString Size;
    QString Date;  // as stored
    QString Window;
    QString Type;
    QString URL;
    QString HotkeyChars;
    QString Category;  // the category's name, shown while the list holds filter hits
};

// The rows of the list. A category's rows are kept as clip ids only and read from the store
// a block at a time when they are shown, so a category of 100,000 clips costs a few hundred
// kilobytes; rows handed over whole (search results, a new clip, texts just edited) are kept
// as they are.
class TClipListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kIdColumn = 7;
    static constexpr int kColumnCount = 8;
    // After the id column, shown only while the list holds clips of every category.
    static constexpr int kCategoryColumn = 8;

    explicit TClipListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Where rows given by id are read. Without a store they read as empty rows.
    void SetStore(TClipStore* store) { store_ = store; }
    // Rows given whole.
    void SetRows(std::vector<TClipRow> rows);
    // Rows read from the store when needed, in this order; `categoryId` when they are a
    // category's clips, which lets a sort read them in one pass.
    void SetClipIds(std::vector<qint64> ids, std::optional<qint64> categoryId = std::nullopt);
    // More rows given whole, at the end.
    void AppendRows(std::vector<TClipRow> rows);
    void SetCategoryColumn(bool on);
    bool CategoryColumn() const { return categoryColumn_; }
    void InsertRow(int row, TClipRow clip);
    void RemoveRow(int row);
    // The row's texts; a clip gone from the store reads as a row with only its id.
    TClipRow Row(int row) const;
    qint64 IdAt(int row) const { return ids_[size_t(row)]; }
    int RowOfClip(qint64 id) const;
    void SetType(int row, const QString& type);
    // After the properties dialog saved: the row's own texts (the icon follows the address).
    void SetTexts(int row, const QString& name, const QString& window, const QString& url,
                  const QString& hotkeyChars);
    // Stable sort by a column's comparison.
    void SortRows(int column, bool descending);

    void SetLinksEnabled(bool on);
    void SetLinkColor(const QColor& color);
    bool LinksEnabled() const { return linksEnabled_; }
    // The cell's text when it is a link, else empty.
    QString LinkAt(const QModelIndex& index) const;

    static QString CellText(const TClipRow& row, int column);

  private:
    const TClipRow* Cached(qint64 id) const;
    // Reads the block of rows around `row` into the cache.
    void Fetch(int row) const;
    // Every row's value in `column`, in row order, for sorting.
    std::vector<QString> ColumnTexts(int column) const;
    void ReplaceRow(int row, const TClipRow& clip);

    std::vector<qint64> ids_;
    std::optional<qint64> categoryId_;
    QHash<qint64, TClipRow> own_;
    mutable QHash<qint64, TClipRow> cache_;
    TClipStore* store_ = nullptr;
    bool linksEnabled_ = true;
    bool categoryColumn_ = false;
    QColor linkColor_ = Qt::blue;
};
