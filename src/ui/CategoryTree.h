#pragma once
// The category tree of the main window (the left pane, `etCategories`): loading and seeding,
// the category commands, drag and drop, and the selection change that refills the clip list.

#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <optional>

#include "dialogs/CategoryTreeItems.h"
#include "platform/Platform.h"
#include "store/Categories.h"

class QAction;
class QMenu;
class QMimeData;
class TClipStore;

// What the tree needs from the main window around it.
class ICategoryTreeHost {
  public:
    virtual ~ICategoryTreeHost() = default;
    // Refills the clip list with the clips of `categoryId` (LoadClipList).
    virtual void LoadClipList(qint64 categoryId) = 0;
    // Rows in the clip list.
    virtual int ClipCount() const = 0;
    // Selects the first row and shows its clip.
    virtual void ShowFirstClip() = 0;
    // Empties the clip list; no clip is current.
    virtual void ClearClipList() = 0;
    // No current clip, empty editor shown, image hidden, first tab, reformat and launch-address
    // commands disabled.
    virtual void ResetViewer() = 0;
    // The clip editor saves its pending changes, if it has any.
    virtual void CommitEditor() = 0;
    // Adds the welcome clip to the default category.
    virtual void CreateWelcomeClip(qint64 defaultCategoryId) = 0;
    virtual QString StatusPanel(int panel) const = 0;
    virtual void SetStatusPanel(int panel, const QString& text) = 0;
    // The closing sequence has begun.
    virtual bool IsClosing() const = 0;
    // The clip ids of the selected list rows, first selected first.
    virtual QList<qint64> SelectedClipIds() const = 0;
    // Moves one clip to a category (MoveClip).
    virtual void MoveClip(qint64 categoryId, qint64 clipId) = 0;
    // Clips dragged from the list were dropped on a category: move them and take their rows
    // out of the list.
    virtual void MoveClipsToCategory(const QList<qint64>& clipIds, qint64 categoryId) = 0;
    // Clips left the store for good; hotkeys of theirs must not stay registered.
    virtual void ClipsDeleted() = 0;
};

// The question before a category is deleted with `clips` clips in it and below it.
QString DeleteCategoryWarning(qint64 clips, int subCategories);

// Drag formats. Clip ids travel as decimal text, one a line.
inline const QString kClipIdsMimeType = QStringLiteral("application/x-hoardwell-clip-ids");
inline const QString kCategoryMimeType = QStringLiteral("application/x-hoardwell-category-id");

QList<qint64> ParseClipIds(const QMimeData* mime);

// States of the category commands for the current selection (Categories1Click).
struct TCategoryCommandStates {
    bool setDefaultEnabled = false;
    bool setDefaultChecked = false;
    bool renameEnabled = false;
    bool deleteEnabled = false;
    std::optional<bool> propertiesEnabled;  // nullopt: leave as it is

    friend bool operator==(const TCategoryCommandStates&, const TCategoryCommandStates&) = default;
};

struct TCategorySelection {
    bool selected = false;
    bool isRoot = false;
    bool isTrash = false;
    bool isDefault = false;
    int nodeCount = 0;  // every node of the tree, the root included
};

TCategoryCommandStates CategoryCommandStates(const TCategorySelection& selection);

// Copies the states onto the menu items; null items are skipped.
void ApplyCategoryCommandStates(const TCategoryCommandStates& states, QAction* setDefault,
                                QAction* properties, QAction* rename, QAction* remove);

class TCategoryTree : public QTreeWidget {
    Q_OBJECT

  public:
    TCategoryTree(TClipStore& store, platform::IShell& shell, ICategoryTreeHost& host,
                  QWidget* parent = nullptr);

    // Restores the tree from its stored state, or rebuilds it from the table (seeding the
    // first categories and the welcome clip); then fills the clip list. Store errors propagate
    // to the caller (a start-up step or Refresh).
    void LoadCategories();
    void SaveTreeState();
    // Selects the default category's node, which fills the list, and shows its first clip.
    void SelectDefaultCategory();

    // Commands. Each reports its own errors.
    void mnuCategoryClick();
    void mnuRenameClick();
    void mnuDeleteClick();
    void mnuDefaultClick();
    void mnuDefCatClick();  // the picker in default mode
    void MoveLastClip();    // the picker in last-clip mode ("Move Last Clip ...")
    TCategoryCommandStates Categories1Click() const;

    // The tree's pop-up menu, with its own items.
    QMenu* CatPop() const { return catPop_; }
    void UpdatePopupStates();

    // Drag and drop.
    bool CanDropCategory(const QTreeWidgetItem* dragged, const QTreeWidgetItem* target) const;
    bool CanDropClips(const QTreeWidgetItem* target) const;
    // Moves a category node (with its sub-nodes) under `target` and stores its new parent.
    void MoveCategory(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    // Clips dropped from the list onto `target`.
    void DropClips(const QList<qint64>& clipIds, QTreeWidgetItem* target);
    bool DragInProgress() const { return dragInProgress_; }

    // The selection changed (also wired to the widget's signal).
    void etCategoriesItemSelectedChange();

    // State.
    qint64 CurrentCategory() const { return current_; }
    QString CurrentCategoryName() const { return currentName_; }
    std::optional<qint64> DefaultCategory() const { return defaultId_; }
    std::optional<qint64> TrashCategory() const { return trashId_; }
    QTreeWidgetItem* RootNode() const { return topLevelItem(0); }
    QTreeWidgetItem* SelectedNode() const;
    // The first node in tree order whose tag is `tag`.
    QTreeWidgetItem* FindNode(qint64 tag) const;
    bool IsRoot(const QTreeWidgetItem* item) const;
    bool IsTrash(const QTreeWidgetItem* item) const;
    int NodeCount() const;

    // Options from the settings.
    void SetAutoExpand(bool on) { autoExpand_ = on; }
    bool AutoExpand() const { return autoExpand_; }
    void SetCategoryFont(const QString& family, int pointSize);

  signals:
    // "Category &Properties" chosen in the pop-up menu.
    void CategoryPropertiesRequested();

  protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    class TSelectionSilence;
    friend class TSelectionSilence;

    TIconSource Icons() const;
    TCategoryIcon ProperIcon(const QTreeWidgetItem* item) const;
    bool SubtreeHolds(const QTreeWidgetItem* item, std::optional<qint64> tag) const;
    // The tags of `item` and of every node below it, `item`'s first.
    QList<qint64> SubtreeTags(const QTreeWidgetItem* item) const;
    bool AcceptsDrag(const QDropEvent* event) const;
    bool AcceptsDrop(const QDropEvent* event) const;
    void EndDrag();
    void BuildPopup();
    void SelectSilently(QTreeWidgetItem* item);

    TClipStore& store_;
    platform::IShell& shell_;
    ICategoryTreeHost& host_;

    std::optional<qint64> defaultId_;
    std::optional<qint64> trashId_;
    qint64 current_ = 0;
    QString currentName_;
    bool rebuildPending_ = false;
    bool dragInProgress_ = false;
    bool autoExpand_ = false;
    bool pickerOpen_ = false;
    int silence_ = 0;
    QTimer dragExpandTimer_;
    QPersistentModelIndex dragHover_;

    QMenu* catPop_ = nullptr;
    QAction* popSetDefault_ = nullptr;
    QAction* popProperties_ = nullptr;
    QAction* popNew_ = nullptr;
    QAction* popRename_ = nullptr;
    QAction* popDelete_ = nullptr;
};
