#include "ClipList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "paste/HotkeyText.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "tools/LaunchUrl.h"
#include "ui/CategoryTree.h"
#include "ui/Icons.h"

namespace {

const QString kListQuery =
    QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID = ? ORDER BY ROWID DESC");
const QString kListHotkeyQuery = QStringLiteral(
    "SELECT ROWID FROM CLIPDATA WHERE CatID = ? AND HotkeyChars <> '' ORDER BY ROWID DESC");

const QString kCategoryName = QStringLiteral("SELECT CatName FROM CATEGORIES WHERE ROWID = ?");

const int kInitialWidths[TClipListModel::kColumnCount] = {200, 50, 75, 150, 50, 150, 50, 0};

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
    model_.SetCategoryColumn(false);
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
    emit Refilled();
}

void TClipList::SetRows(std::vector<TClipRow> rows) {
    model_.SetRows(std::move(rows));
    model_.SetCategoryColumn(false);
    PrepareColumns();
    lastShown_ = -1;
    emit Refilled();
}

void TClipList::SetFilterRows(std::vector<TClipRow> rows) {
    model_.SetRows(std::move(rows));
    model_.SetCategoryColumn(true);
    PrepareColumns();
    lastShown_ = -1;
}

void TClipList::AppendFilterRows(std::vector<TClipRow> rows) {
    model_.AppendRows(std::move(rows));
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
    if (column == TClipListModel::kCategoryColumn) {
        return;  // the hits keep their newest-first order
    }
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
    // Cells show addresses from other programs and window titles: only web addresses open.
    if (const std::optional<QUrl> url = WebAddressOf(model_.LinkAt(at))) {
        shell_.OpenWithDefaultHandler(url->toString(QUrl::FullyEncoded));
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
