#pragma once
// The clip list of the main window (`lstDetails`), the view: the rows of one category, newest
// first, its header clicks, links, keys, drag of clips onto the tree and the states of the clip
// commands. Its rows are held by TClipListModel (ClipListModel), its sorting is in ClipListSort.

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QTableView>
#include <optional>
#include <vector>

#include "platform/Platform.h"
#include "ui/ClipListModel.h"
#include "ui/ClipListSort.h"

class QMenu;
class QMimeData;
class TClipStore;

// Enabled states of commands by their names (`tbDelete`, `mnuCopy`, ...). A command missing
// from the map keeps its state.
using TCommandStates = QMap<QString, bool>;

// States the list's selection sets (nullopt: no row selected).
TCommandStates SelectionCommandStates(const std::optional<QString>& selectedType,
                                      bool browserAvailable);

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
    // Filter hits: clips of every category, with a category column, until the list is next
    // filled.
    void SetFilterRows(std::vector<TClipRow> rows);
    void AppendFilterRows(std::vector<TClipRow> rows);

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
    // The list was filled with a category's clips or with search results (not filter hits).
    void Refilled();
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
