#include "CategoryTree.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidgetItemIterator>

#include "ErrorReport.h"
#include "Icons.h"
#include "dialogs/CategoryNameDialog.h"
#include "dialogs/MessageBox.h"
#include "store/ClipStore.h"
#include "ui/MoveClipDialog.h"

namespace {

const QString kNoDefaultCategory =
    QStringLiteral("You do not appear to have a default category, please create one.");
const QString kDeleteDefault = QStringLiteral(
    "This category is currently the default category.\r\nPlease make another category the "
    "default before deleting this one.");
const QString kDeleteHoldsDefault = QStringLiteral(
    "This category contains the default category.\r\nPlease make another category the "
    "default before deleting this one.");
const QString kDeleteHoldsTrash =
    QStringLiteral("This category contains the Trash and cannot be deleted.");
const QString kNotDefault = QStringLiteral("Root or trash category cannot be default category.");
const QString kLoadingCategory = QStringLiteral("Loading category, please wait ... ");
const QString kMovingCategory = QStringLiteral("Moving Category ....");
constexpr int kBusyPanel = 1;
constexpr int kDragExpandDelayMs = 500;

class TBusyCursor {
  public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Shows a message in a status panel for a while and puts the old text back.
class TStatusMessage {
  public:
    TStatusMessage(ICategoryTreeHost& host, const QString& text)
        : host_(host), saved_(host.StatusPanel(kBusyPanel)) {
        host_.SetStatusPanel(kBusyPanel, text);
    }
    ~TStatusMessage() { host_.SetStatusPanel(kBusyPanel, saved_); }
    TStatusMessage(const TStatusMessage&) = delete;
    TStatusMessage& operator=(const TStatusMessage&) = delete;

  private:
    ICategoryTreeHost& host_;
    QString saved_;
};

class TFrozenPainting {
  public:
    explicit TFrozenPainting(QWidget* window) : window_(window) {
        window_->setUpdatesEnabled(false);
    }
    ~TFrozenPainting() { window_->setUpdatesEnabled(true); }
    TFrozenPainting(const TFrozenPainting&) = delete;
    TFrozenPainting& operator=(const TFrozenPainting&) = delete;

  private:
    QWidget* window_;
};

QIcon IconOf(TCategoryIcon kind) {
    return icons::CategoryIcon(kind);
}

}  // namespace

// The tree's own changes to its items (refills, moves, deletions) are not the user's selection.
class TCategoryTree::TSelectionSilence {
  public:
    explicit TSelectionSilence(TCategoryTree& tree) : tree_(tree) { ++tree_.silence_; }
    ~TSelectionSilence() { --tree_.silence_; }
    TSelectionSilence(const TSelectionSilence&) = delete;
    TSelectionSilence& operator=(const TSelectionSilence&) = delete;

  private:
    TCategoryTree& tree_;
};

QList<qint64> ParseClipIds(const QMimeData* mime) {
    QList<qint64> ids;
    if (!mime || !mime->hasFormat(kClipIdsMimeType)) {
        return ids;
    }
    const QString text = QString::fromUtf8(mime->data(kClipIdsMimeType));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        qint64 id = line.trimmed().toLongLong(&ok);
        if (ok) {
            ids.append(id);
        }
    }
    return ids;
}

QString DeleteCategoryWarning(qint64 clips, int subCategories) {
    const QString items =
        clips == 1 ? QStringLiteral("1 clip") : QStringLiteral("%1 clips").arg(clips);
    QString what = QStringLiteral("this category");
    if (subCategories == 1) {
        what += QStringLiteral(" and its sub-category");
    } else if (subCategories > 1) {
        what += QStringLiteral(" and its %1 sub-categories").arg(subCategories);
    }
    return QStringLiteral(
               "Warning - All items within %1 will be deleted (%2).\r\nAre you sure you want to "
               "continue?")
        .arg(what, items);
}

TCategoryCommandStates CategoryCommandStates(const TCategorySelection& s) {
    TCategoryCommandStates states;
    if (!s.selected) {
        states.propertiesEnabled = false;
        return states;
    }
    if (s.isTrash) {
        return states;  // properties stay as they are
    }
    states.setDefaultChecked = s.isDefault;
    if (s.nodeCount < 3) {
        const bool on = !s.isRoot;
        states.setDefaultEnabled = on;
        states.renameEnabled = on;
        states.deleteEnabled = false;
        states.propertiesEnabled = on;
        return states;
    }
    const bool on = !s.isRoot;
    states.setDefaultEnabled = on;
    states.renameEnabled = on;
    states.deleteEnabled = on;
    states.propertiesEnabled = on;
    return states;
}

void ApplyCategoryCommandStates(const TCategoryCommandStates& states, QAction* setDefault,
                                QAction* properties, QAction* rename, QAction* remove) {
    if (setDefault) {
        setDefault->setEnabled(states.setDefaultEnabled);
        setDefault->setChecked(states.setDefaultChecked);
    }
    if (properties && states.propertiesEnabled) {
        properties->setEnabled(*states.propertiesEnabled);
    }
    if (rename) {
        rename->setEnabled(states.renameEnabled);
    }
    if (remove) {
        remove->setEnabled(states.deleteEnabled);
    }
}

// ---- TCategoryTree ------------------------------------------------------------------------

TCategoryTree::TCategoryTree(TClipStore& store, platform::IShell& shell, ICategoryTreeHost& host,
                             QWidget* parent)
    : QTreeWidget(parent), store_(store), shell_(shell), host_(host) {
    setObjectName(QStringLiteral("etCategories"));
    SetUpCategoryColumns(this);
    setSortingEnabled(false);  // nodes stay in the order they were added
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setMouseTracking(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    // Qt's own drag timer toggles a node, closing open ones; here hovering only opens.
    setAutoExpandDelay(-1);
    dragExpandTimer_.setSingleShot(true);
    dragExpandTimer_.setInterval(kDragExpandDelayMs);
    connect(&dragExpandTimer_, &QTimer::timeout, this, [this] {
        if (dragHover_.isValid()) {
            expand(dragHover_);
        }
    });
    setContextMenuPolicy(Qt::DefaultContextMenu);
    BuildPopup();
    connect(this, &QTreeWidget::itemSelectionChanged, this,
            &TCategoryTree::etCategoriesItemSelectedChange);
}

void TCategoryTree::BuildPopup() {
    catPop_ = new QMenu(this);
    catPop_->setObjectName(QStringLiteral("CatPop"));
    popSetDefault_ = catPop_->addAction(QStringLiteral("&Set as Default"));
    popSetDefault_->setCheckable(true);
    popProperties_ = catPop_->addAction(QStringLiteral("Category &Properties"));
    catPop_->addSeparator();
    popNew_ = catPop_->addAction(QStringLiteral("New &Category"));
    popNew_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    popRename_ = catPop_->addAction(QStringLiteral("&Rename Category"));
    popDelete_ = catPop_->addAction(QStringLiteral("&Delete Category"));
    popDelete_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The main menu owns these shortcuts; here they are only shown.
    for (QAction* action : catPop_->actions()) {
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(popSetDefault_, &QAction::triggered, this, [this] { mnuDefaultClick(); });
    connect(popProperties_, &QAction::triggered, this, &TCategoryTree::CategoryPropertiesRequested);
    connect(popNew_, &QAction::triggered, this, [this] { mnuCategoryClick(); });
    connect(popRename_, &QAction::triggered, this, [this] { mnuRenameClick(); });
    connect(popDelete_, &QAction::triggered, this, [this] { mnuDeleteClick(); });
}

TIconSource TCategoryTree::Icons() const {
    return &IconOf;
}

QTreeWidgetItem* TCategoryTree::SelectedNode() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QTreeWidgetItem* TCategoryTree::FindNode(qint64 tag) const {
    for (QTreeWidgetItemIterator it(const_cast<TCategoryTree*>(this)); *it; ++it) {
        if (ItemTag(*it) == tag) {
            return *it;
        }
    }
    return nullptr;
}

bool TCategoryTree::IsRoot(const QTreeWidgetItem* item) const {
    return item && item->parent() == nullptr;
}

bool TCategoryTree::IsTrash(const QTreeWidgetItem* item) const {
    return item && item->parent() && trashId_ && ItemTag(item) == *trashId_;
}

int TCategoryTree::NodeCount() const {
    int count = 0;
    for (QTreeWidgetItemIterator it(const_cast<TCategoryTree*>(this)); *it; ++it) {
        ++count;
    }
    return count;
}

TCategoryIcon TCategoryTree::ProperIcon(const QTreeWidgetItem* item) const {
    if (IsRoot(item)) {
        return TCategoryIcon::Root;
    }
    if (IsTrash(item)) {
        return TCategoryIcon::Trash;
    }
    if (defaultId_ && ItemTag(item) == *defaultId_) {
        return TCategoryIcon::Default;
    }
    return TCategoryIcon::Normal;
}

bool TCategoryTree::SubtreeHolds(const QTreeWidgetItem* item, std::optional<qint64> tag) const {
    if (!tag) {
        return false;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        if (ItemTag(child) == *tag || SubtreeHolds(child, tag)) {
            return true;
        }
    }
    return false;
}

QList<qint64> TCategoryTree::SubtreeTags(const QTreeWidgetItem* item) const {
    QList<qint64> tags{ItemTag(item)};
    for (int i = 0; i < item->childCount(); ++i) {
        tags += SubtreeTags(item->child(i));
    }
    return tags;
}

void TCategoryTree::SelectSilently(QTreeWidgetItem* item) {
    TSelectionSilence silence(*this);
    if (item) {
        setCurrentItem(item);
    } else {
        clearSelection();
    }
}

void TCategoryTree::SetCategoryFont(const QString& family, int pointSize) {
    QFont f(family);
    if (pointSize > 0) {
        f.setPointSize(pointSize);
    }
    setFont(f);
}

// ---- Loading and saving -----------------------------------------------------------------

void TCategoryTree::SaveTreeState() {
    store_.SaveTreeState(EncodeTreeState(ReadTreeWidget(this)));
}

void TCategoryTree::LoadCategories() {
    TCategoryIds ids{ReadCategoryIdSetting(store_, kDefCatSetting),
                     ReadCategoryIdSetting(store_, kTrashCatSetting)};
    if (ids.defaultId && !CategoryExists(store_, *ids.defaultId)) {
        ids.defaultId.reset();
    }
    if (!ids.defaultId) {
        store_.Execute(QStringLiteral("DELETE FROM CATS"));
        rebuildPending_ = true;
    }
    defaultId_ = ids.defaultId;
    trashId_ = ids.trashId;

    {
        TSelectionSilence silence(*this);
        setSortingEnabled(false);
        bool rebuild = rebuildPending_;
        if (!rebuild) {
            // A stored state that is missing or cannot be read would leave the tree empty:
            // the table still knows every category, so the tree is rebuilt from it instead.
            std::optional<TTreeNodes> nodes;
            if (std::optional<QByteArray> bytes = store_.LoadTreeState()) {
                nodes = DecodeTreeState(*bytes);
            }
            if (nodes && nodes->size() == 1 && nodes->front().tag == 0) {
                FillTreeWidget(this, *nodes, Icons());
            } else {
                rebuild = true;
            }
        }
        if (rebuild) {
            const TTreeNode root = RebuildCategoryTree(store_, ids);
            defaultId_ = ids.defaultId;
            trashId_ = ids.trashId;
            FillTreeWidget(this, {root}, Icons());
            SaveTreeState();
        }
    }

    QTreeWidgetItem* node = SelectedNode();
    if (!node) {
        node = RootNode();
    }
    const qint64 listed = ItemTag(node);
    host_.LoadClipList(listed);
    current_ = listed;
    if (std::optional<TCategoryRecord> row = ReadCategory(store_, listed)) {
        currentName_ = row->Name;
    }

    if (host_.ClipCount() > 0) {
        host_.ShowFirstClip();
    } else if (rebuildPending_ && defaultId_) {
        host_.CreateWelcomeClip(*defaultId_);
    }
    // Cleared in every case: a flag left set would rebuild the tree again at the next Refresh.
    rebuildPending_ = false;

    if (!defaultId_ || *defaultId_ == 0) {
        hwui::Inform(window(), kNoDefaultCategory);
    }
}

void TCategoryTree::SelectDefaultCategory() {
    if (!defaultId_) {
        return;
    }
    QTreeWidgetItem* node = FindNode(*defaultId_);
    if (!node) {
        return;
    }
    setCurrentItem(node);  // the selection change fills the list
    if (host_.ClipCount() > 0) {
        host_.ShowFirstClip();
    }
}

// ---- Selection ---------------------------------------------------------------------------

void TCategoryTree::etCategoriesItemSelectedChange() {
    if (silence_ > 0) {
        return;
    }
    Guarded(window(), [this] {
        host_.CommitEditor();
        if (host_.IsClosing() || dragInProgress_) {
            return;
        }
        TBusyCursor busy;
        host_.ResetViewer();
        QTreeWidgetItem* node = SelectedNode();
        if (!node) {
            return;
        }
        if (autoExpand_) {
            node->setExpanded(true);
        }
        const qint64 tag = ItemTag(node);
        if (tag == current_) {
            return;
        }
        TStatusMessage status(host_, kLoadingCategory);
        TFrozenPainting frozen(window());
        host_.LoadClipList(tag);
        current_ = tag;
        if (std::optional<TCategoryRecord> row = ReadCategory(store_, tag)) {
            currentName_ = row->Name;
        }
        if (tag != 0) {
            if (defaultId_ && tag == *defaultId_) {
                SetItemIcon(node, TCategoryIcon::Default, Icons());
            } else if (!IsTrash(node)) {
                SetItemIcon(node, TCategoryIcon::Normal, Icons());
            }
        }
    });
}

// ---- Commands ----------------------------------------------------------------------------

TCategoryCommandStates TCategoryTree::Categories1Click() const {
    const QTreeWidgetItem* node = SelectedNode();
    TCategorySelection s;
    s.selected = node != nullptr;
    s.isRoot = IsRoot(node);
    s.isTrash = IsTrash(node);
    s.isDefault = node && defaultId_ && ItemTag(node) == *defaultId_;
    s.nodeCount = NodeCount();
    return CategoryCommandStates(s);
}

void TCategoryTree::UpdatePopupStates() {
    ApplyCategoryCommandStates(Categories1Click(), popSetDefault_, popProperties_, popRename_,
                               popDelete_);
}

void TCategoryTree::mnuCategoryClick() {
    Guarded(window(), [this] {
        const QString name = TfrmCategoryName::Execute(window(), QString());
        if (name.trimmed().isEmpty()) {
            return;
        }
        QTreeWidgetItem* parent = SelectedNode();
        if (!parent) {
            parent = RootNode();
            if (!parent) {
                return;
            }
            setCurrentItem(parent);
        }
        const qint64 parentTag = ItemTag(parent);
        const qint64 id = InsertCategory(store_, parentTag, name);
        const TTreeNode node{name, QString::number(id),   QString::number(parentTag),
                             id,   TCategoryIcon::Normal, false,
                             {}};
        parent->addChild(MakeTreeItem(node, Icons()));
        parent->setExpanded(true);  // the new category is seen at once
        SaveTreeState();
    });
}

void TCategoryTree::mnuRenameClick() {
    Guarded(window(), [this] {
        QTreeWidgetItem* node = SelectedNode();
        if (!node || IsRoot(node) || ItemTag(node) == 0 || IsTrash(node)) {
            return;
        }
        const QString name = TfrmCategoryName::Execute(window(), node->text(treecols::Caption));
        if (name.trimmed().isEmpty()) {
            return;
        }
        const qint64 tag = ItemTag(node);
        if (CategoryExists(store_, tag)) {
            RenameCategory(store_, tag, name);
        }
        node->setText(treecols::Caption, name);
        if (tag == current_) {
            currentName_ = name;
        }
        SaveTreeState();
    });
}

void TCategoryTree::mnuDeleteClick() {
    Guarded(window(), [this] {
        QTreeWidgetItem* node = SelectedNode();
        if (!node || IsRoot(node)) {
            return;
        }
        const qint64 tag = ItemTag(node);
        if (defaultId_ && tag == *defaultId_) {
            hwui::Inform(window(), kDeleteDefault);
            return;
        }
        if (IsTrash(node)) {
            return;
        }
        // Removing the node removes its sub-nodes too: the default category and the Trash
        // must not vanish from the tree that way.
        if (SubtreeHolds(node, defaultId_)) {
            hwui::Inform(window(), kDeleteHoldsDefault);
            return;
        }
        if (SubtreeHolds(node, trashId_)) {
            hwui::Inform(window(), kDeleteHoldsTrash);
            return;
        }
        // The sub-categories go with the node, so their clips go with its own. The store, not
        // the list (which may show hotkey clips only), tells whether there is anything to lose.
        const QList<qint64> doomed = SubtreeTags(node);
        const qint64 clips = CountClipsInCategories(store_, doomed);
        if (clips > 0) {
            if (hwui::Ask(window(), hwui::Kind::Warning,
                          DeleteCategoryWarning(clips, int(doomed.size()) - 1),
                          hwui::Buttons::YesNo, hwui::Answer::No) != hwui::Answer::Yes) {
                return;
            }
        }
        DeleteCategories(store_, doomed);
        QTreeWidgetItem* parent = node->parent();
        {
            TSelectionSilence silence(*this);
            delete node;
            clearSelection();
        }
        host_.ClearClipList();
        host_.ResetViewer();
        SaveTreeState();
        host_.ClipsDeleted();
        // Commands that act on the current category (manual entry, Category Properties) must
        // never reach the deleted one: the parent takes over, or the default category when the
        // parent is the root.
        QTreeWidgetItem* next = parent && !IsRoot(parent) ? parent : nullptr;
        if (!next && defaultId_) {
            next = FindNode(*defaultId_);
        }
        if (!next) {
            next = RootNode();
        }
        setCurrentItem(next);
        if (doomed.contains(current_)) {
            current_ = 0;  // no node could be selected
        }
    });
}

void TCategoryTree::mnuDefaultClick() {
    Guarded(window(), [this] {
        QTreeWidgetItem* node = SelectedNode();
        if (!node) {
            return;
        }
        if (IsRoot(node) || IsTrash(node)) {
            hwui::Inform(window(), kNotDefault);
            return;
        }
        const qint64 tag = ItemTag(node);
        store_.PutSetting(kDefCatSetting, QString::number(tag));
        const std::optional<qint64> previous = defaultId_;
        defaultId_ = tag;
        if (previous) {
            QTreeWidgetItem* old = FindNode(*previous);
            if (old && !IsRoot(old)) {
                SetItemIcon(old, TCategoryIcon::Normal, Icons());
            }
        }
        SetItemIcon(node, TCategoryIcon::Default, Icons());
    });
}

void TCategoryTree::mnuDefCatClick() {
    if (pickerOpen_) {
        return;
    }
    Guarded(window(), [this] {
        TfrmMoveClip picker(TMoveClipMode::DefaultCategory, EncodeTreeState(ReadTreeWidget(this)),
                            Icons(), trashId_, window());
        picker.PlaceAt(QCursor::pos(), shell_);
        pickerOpen_ = true;
        const int result = hwui::ExecDialog(picker);
        pickerOpen_ = false;
        const std::optional<qint64> chosen = picker.ChosenCategory();
        if (result != QDialog::Accepted || !chosen) {
            return;
        }
        store_.PutSetting(kDefCatSetting, QString::number(*chosen));
        defaultId_ = *chosen;
        {
            TSelectionSilence silence(*this);
            FillTreeWidget(this, picker.PickerTree(), Icons());
            // The list still shows the current category: keep its node selected.
            if (QTreeWidgetItem* shown = FindNode(current_)) {
                setCurrentItem(shown);
            }
        }
        SaveTreeState();
    });
    pickerOpen_ = false;
}

void TCategoryTree::MoveLastClip() {
    if (pickerOpen_) {
        return;
    }
    Guarded(window(), [this] {
        TfrmMoveClip picker(TMoveClipMode::LastClip, EncodeTreeState(ReadTreeWidget(this)), Icons(),
                            trashId_, window());
        picker.PlaceAt(QCursor::pos(), shell_);
        pickerOpen_ = true;
        const int result = hwui::ExecDialog(picker);
        pickerOpen_ = false;
        const std::optional<qint64> chosen = picker.ChosenCategory();
        if (result != QDialog::Accepted || !chosen) {
            return;
        }
        const QList<qint64> clips = host_.SelectedClipIds();
        if (clips.isEmpty()) {
            return;
        }
        host_.MoveClip(*chosen, clips.first());
        if (*chosen != current_) {
            host_.LoadClipList(current_);
        }
    });
    pickerOpen_ = false;
}

// ---- Drag and drop -------------------------------------------------------------------------

bool TCategoryTree::CanDropCategory(const QTreeWidgetItem* dragged,
                                    const QTreeWidgetItem* target) const {
    if (!dragged || !target || IsRoot(dragged) || dragged == target || IsTrash(target)) {
        return false;
    }
    if (target == dragged->parent()) {
        return false;
    }
    for (const QTreeWidgetItem* up = target->parent(); up; up = up->parent()) {
        if (up == dragged) {
            return false;  // its own child or any node below it
        }
    }
    return true;
}

bool TCategoryTree::CanDropClips(const QTreeWidgetItem* target) const {
    return target && !IsRoot(target) && ItemTag(target) != current_;
}

void TCategoryTree::MoveCategory(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    if (!CanDropCategory(dragged, target)) {
        return;
    }
    TStatusMessage status(host_, kMovingCategory);
    TBusyCursor busy;
    const qint64 targetTag = ItemTag(target);
    // The table first: should it fail, the tree is left as it was.
    SetCategoryParent(store_, ItemTag(dragged), targetTag);

    TTreeNode moved = ReadTreeItem(dragged);
    moved.parentText = QString::number(targetTag);
    const bool wasSelected = dragged->isSelected();
    {
        TSelectionSilence silence(*this);
        QTreeWidgetItem* copy = MakeTreeItem(moved, Icons());
        target->addChild(copy);
        ApplyExpanded(copy, moved);
        // The moved node shows what it is: the Trash keeps its bin, the default its book.
        SetItemIcon(copy, ProperIcon(copy), Icons());
        delete dragged;
        target->setExpanded(true);
        if (wasSelected) {
            setCurrentItem(copy);
        }
    }
    SaveTreeState();
}

void TCategoryTree::DropClips(const QList<qint64>& clipIds, QTreeWidgetItem* target) {
    if (clipIds.isEmpty() || !CanDropClips(target)) {
        return;
    }
    host_.MoveClipsToCategory(clipIds, ItemTag(target));
}

bool TCategoryTree::AcceptsDrag(const QDropEvent* event) const {
    const QMimeData* mime = event->mimeData();
    if (!mime) {
        return false;
    }
    // Only drags that started inside the program: outside data never moves clips or categories.
    if (mime->hasFormat(kCategoryMimeType)) {
        return event->source() == this;
    }
    return mime->hasFormat(kClipIdsMimeType) && event->source() != nullptr;
}

bool TCategoryTree::AcceptsDrop(const QDropEvent* event) const {
    if (!AcceptsDrag(event)) {
        return false;
    }
    const QTreeWidgetItem* target = itemAt(event->position().toPoint());
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(kCategoryMimeType)) {
        bool ok = false;
        const qint64 tag = mime->data(kCategoryMimeType).toLongLong(&ok);
        return ok && CanDropCategory(FindNode(tag), target);
    }
    return CanDropClips(target);
}

void TCategoryTree::startDrag(Qt::DropActions) {
    QTreeWidgetItem* node = SelectedNode();
    if (!node || IsRoot(node) || selectedItems().size() != 1) {
        return;
    }
    auto* mime = new QMimeData;
    mime->setData(kCategoryMimeType, QByteArray::number(ItemTag(node)));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(node->icon(treecols::Caption).pixmap(16, 16));
    drag->exec(Qt::MoveAction);
    EndDrag();
}

void TCategoryTree::dragEnterEvent(QDragEnterEvent* event) {
    if (!AcceptsDrag(event)) {
        event->ignore();
        return;
    }
    dragInProgress_ = true;
    setState(QAbstractItemView::DraggingState);  // lets hovered nodes expand
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TCategoryTree::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidget::dragMoveEvent(event);  // auto-scroll
    const QModelIndex hovered = indexAt(event->position().toPoint());
    if (hovered != QModelIndex(dragHover_)) {
        dragHover_ = hovered;
        if (hovered.isValid() && !isExpanded(hovered) && model()->hasChildren(hovered)) {
            dragExpandTimer_.start();
        } else {
            dragExpandTimer_.stop();
        }
    }
    if (AcceptsDrop(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TCategoryTree::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeWidget::dragLeaveEvent(event);
    EndDrag();
}

void TCategoryTree::dropEvent(QDropEvent* event) {
    const bool accepted = AcceptsDrop(event);
    EndDrag();
    if (!accepted) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    const QMimeData* mime = event->mimeData();
    Guarded(window(), [&] {
        if (mime->hasFormat(kCategoryMimeType)) {
            MoveCategory(FindNode(mime->data(kCategoryMimeType).toLongLong()), target);
        } else {
            DropClips(ParseClipIds(mime), target);
        }
    });
}

void TCategoryTree::EndDrag() {
    dragInProgress_ = false;
    dragExpandTimer_.stop();
    dragHover_ = QPersistentModelIndex();
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
}

// ---- Input -----------------------------------------------------------------------------------

void TCategoryTree::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        mnuRenameClick();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TCategoryTree::wheelEvent(QWheelEvent* event) {
    event->accept();  // the wheel does not scroll the tree
}

void TCategoryTree::focusInEvent(QFocusEvent* event) {
    Guarded(window(), [this] { host_.CommitEditor(); });
    QTreeWidget::focusInEvent(event);
}

void TCategoryTree::mouseMoveEvent(QMouseEvent* event) {
    viewport()->setCursor(itemAt(event->position().toPoint()) ? Qt::PointingHandCursor
                                                              : Qt::ArrowCursor);
    QTreeWidget::mouseMoveEvent(event);
}

void TCategoryTree::contextMenuEvent(QContextMenuEvent* event) {
    UpdatePopupStates();
    catPop_->exec(event->globalPos());
}
