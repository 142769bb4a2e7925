#pragma once
// The clip list of the main window (`lstDetails`): the rows of one category, newest first, with
// its sorting, links, keys, drag of clips onto the tree and the states of the clip commands.

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QTableView>
#include <optional>
#include <vector>

#include "platform/Platform.h"

class QMenu;
class QMimeData;
class TClipStore;

// Enabled states of commands by their names (`tbDelete`, `mnuCopy`, ...). A command missing
// from the map keeps its state.
using TCommandStates = QMap<QString, bool>;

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

// Upper-cases a to z only, as sorting and rule comparisons do.
QString UpperAscii(const QString& text);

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
};

// The comparison of a header click: -1, 0 or 1 for `column` 0..6.
int CompareClipRows(const TClipRow& a, const TClipRow& b, int column);
// The numbers sizes and dates sort by; texts that are none sort first.
qint64 ClipSizeKey(const QString& size);
qint64 ClipDateKey(const QString& stored);

// States the list's selection sets (nullopt: no row selected).
TCommandStates SelectionCommandStates(const std::optional<QString>& selectedType,
                                      bool browserAvailable);

// The rows of the list. A category's rows are kept as clip ids only and read from the store
// a block at a time when they are shown, so a category of 100,000 clips costs a few hundred
// kilobytes; rows handed over whole (search results, a new clip, texts just edited) are kept
// as they are.
class TClipListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kIdColumn = 7;
    static constexpr int kColumnCount = 8;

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
    QColor linkColor_ = Qt::blue;
};

// What the list needs from the main window around it.
class IClipListHost {
  public:
    virtual ~IClipListHost() = default;
    // Shows the selected clip in the viewer (lstDetailsClick).
    virtual void lstDetailsClick() = 0;
    // Del: moves the selected clips to Trash or deletes them (DeleteSelectedClips).
    virtual void DeleteSelectedClips() = 0;
    // Double-click action 1 and 2 (DblClick).
    virtual void OpenClipProperties() = 0;
    virtual void CopySelectedClip() = 0;
    // Status panel 2.
    virtual void SetListStatus(const QString& text) = 0;
    // A search dialog is open, the window is closing or clips are being deleted: the list
    // keeps the command states and the status text as they are.
    virtual bool ListEventsSilenced() const = 0;
};

class TClipList : public QTableView {
    Q_OBJECT

  public:
    static constexpr int kRowHeight = 19;

    TClipList(TClipStore& store, platform::IShell& shell, IClipListHost& host,
              QWidget* parent = nullptr);

    TClipListModel& Model() { return model_; }
    const TClipListModel& Model() const { return model_; }

    // Fills the list with the clips of `categoryId`, newest first; with `hotkeysOnly` only the
    // clips that have a hotkey.
    void LoadClipList(qint64 categoryId, bool hotkeysOnly);
    // A clip just stored: it goes on top and is shown (the host's lstDetailsClick runs).
    void InsertNewClipRow(const QString& name, const QString& size, const QString& date,
                          const QString& window, const QString& type, const QString& url,
                          qint64 id);
    // Rows from another source (search hits). The category name stays for the status text.
    void SetRows(std::vector<TClipRow> rows);

    qint64 CategoryId() const { return categoryId_; }
    QString CategoryName() const { return categoryName_; }
    int RowCount() const { return model_.rowCount(); }

    // Selection. The selected clip is the first selected row in list order.
    int SelectedRow() const;
    std::optional<qint64> SelectedClipId() const;
    QList<qint64> SelectedClipIds() const;
    QList<int> SelectedRows() const;
    void SelectRow(int row, bool clearOthers = true);
    void SelectAllRows();

    // Bookkeeping of rows whose clips left the list.
    void RemoveClipRow(int row);
    void RemoveClips(const QList<qint64>& ids);
    // After ReplacePayload: the new type and its icon.
    void SetRowType(int row, const QString& type);
    QString StatusText() const;
    void UpdateStatusText();

    // Header click: the sort column and direction as described for users.
    void SortByColumn(int column);
    int SortColumn() const { return sortColumn_; }
    bool SortDescending() const { return sortDescending_; }

    // Display state shared with the viewer.
    int LastShownIndex() const { return lastShown_; }
    void SetLastShownIndex(int row) { lastShown_ = row; }
    bool Dragging() const { return dragging_; }
    bool ClickInProgress() const { return clickInProgress_; }
    void SetClickInProgress(bool on) { clickInProgress_ = on; }

    // Options.
    void SetDblClickAction(int action) { dblClick_ = action; }
    void SetLinksEnabled(bool on) { model_.SetLinksEnabled(on); }
    // 0x00BBGGRR.
    void SetURLColor(int bgr);
    void SetListFont(const QString& family, int pointSize);
    void SetBrowserAvailable(bool on) { browserAvailable_ = on; }
    void SetPopupMenu(QMenu* menu) { popup_ = menu; }

    // The double-click action (Enter, double click).
    void RunDoubleClickAction();
    // Recomputes and announces the selection's command states.
    void AnnounceSelectionStates();

  signals:
    void CommandStatesChanged(const TCommandStates& states);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

  private:
    void PrepareColumns();

    TClipStore& store_;
    platform::IShell& shell_;
    IClipListHost& host_;
    TClipListModel model_;
    qint64 categoryId_ = 0;
    QString categoryName_;
    int sortColumn_ = 0;
    bool sortDescending_ = false;
    int lastShown_ = -1;
    bool dragging_ = false;
    bool mouseDown_ = false;
    bool clickInProgress_ = false;
    bool browserAvailable_ = false;
    int dblClick_ = 1;
    QMenu* popup_ = nullptr;
};

// The drag format of clips: ids as decimal text, one a line.
QMimeData* ClipIdsMimeData(const QList<qint64>& ids);

// Default URLColor (blue, 0x00BBGGRR).
constexpr int kDefaultURLColor = 16711680;
QColor ColorFromBgr(int bgr);
