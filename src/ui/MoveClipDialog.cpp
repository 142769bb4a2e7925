#include "MoveClipDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

QPoint PickerPosition(QSize size, QPoint mouse, platform::TaskbarEdge edge, QRect taskbar,
                      QRect screen) {
    QRect r(QPoint(), size);
    r.moveBottomRight(mouse);
    using platform::TaskbarEdge;
    if (!taskbar.isEmpty()) {
        switch (edge) {
            case TaskbarEdge::Bottom:
                if (r.bottom() >= taskbar.top()) {
                    r.moveBottom(taskbar.top() - 1);
                }
                break;
            case TaskbarEdge::Right:
                if (r.right() >= taskbar.left()) {
                    r.moveRight(taskbar.left() - 1);
                }
                break;
            case TaskbarEdge::Left:
                if (r.left() <= taskbar.right()) {
                    r.moveLeft(taskbar.right() + 1);
                }
                break;
            case TaskbarEdge::Top:
                if (r.top() <= taskbar.bottom()) {
                    r.moveTop(taskbar.bottom() + 1);
                }
                break;
            case TaskbarEdge::None:
                break;
        }
    }
    // A pointer near the screen's top or left edge would otherwise push the picker off it.
    if (!screen.isEmpty()) {
        if (r.left() < screen.left()) {
            r.moveLeft(screen.left());
        }
        if (r.top() < screen.top()) {
            r.moveTop(screen.top());
        }
    }
    return r.topLeft();
}

TfrmMoveClip::TfrmMoveClip(TMoveClipMode mode, const QByteArray& treeState, TIconSource icons,
                           std::optional<qint64> trashId, QWidget* parent)
    : QDialog(parent), mode_(mode), trashId_(trashId), icons_(std::move(icons)) {
    setObjectName(QStringLiteral("frmMoveClip"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowTitle(mode == TMoveClipMode::LastClip ? QStringLiteral("Move Last Clip to ...")
                                                   : QStringLiteral("Set Default Category"));

    etCategories_ = new QTreeWidget(this);
    etCategories_->setObjectName(QStringLiteral("etCategories"));
    SetUpCategoryColumns(etCategories_);
    etCategories_->setHeaderHidden(true);
    etCategories_->setSortingEnabled(false);
    etCategories_->setSelectionMode(QAbstractItemView::SingleSelection);
    etCategories_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    etCategories_->setExpandsOnDoubleClick(false);
    etCategories_->setUniformRowHeights(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(etCategories_);
    resize(220, 300);

    // The copy goes through the stored form, exactly as the main tree would be restored.
    if (std::optional<TTreeNodes> nodes = DecodeTreeState(treeState)) {
        FillTreeWidget(etCategories_, *nodes, icons_);
    }
    etCategories_->expandAll();
    if (QTreeWidgetItem* first = etCategories_->topLevelItem(0)) {
        etCategories_->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    }
    etCategories_->setFocus();

    connect(etCategories_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { etCategoriesDblClick(); });
}

void TfrmMoveClip::PlaceAt(QPoint mouse, platform::IShell& shell) {
    QRect screen;
    if (QScreen* s = QGuiApplication::screenAt(mouse)) {
        screen = s->geometry();
    } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screen = primary->geometry();
    }
    move(PickerPosition(frameGeometry().size(), mouse, shell.TaskbarEdgeOf(), shell.TaskbarRect(),
                        screen));
}

void TfrmMoveClip::etCategoriesDblClick() {
    const QList<QTreeWidgetItem*> selected = etCategories_->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    QTreeWidgetItem* item = selected.first();
    const qint64 tag = ItemTag(item);
    if (mode_ == TMoveClipMode::LastClip) {
        chosen_ = tag;
        accept();
        return;
    }
    const bool isRoot = item->parent() == nullptr;
    const bool isTrash = trashId_ && tag == *trashId_;
    if (isRoot || isTrash) {
        reject();
        return;
    }
    for (QTreeWidgetItemIterator it(etCategories_); *it; ++it) {
        if (ItemIconKind(*it) == TCategoryIcon::Default) {
            SetItemIcon(*it, TCategoryIcon::Normal, icons_);
        }
    }
    SetItemIcon(item, TCategoryIcon::Default, icons_);
    chosen_ = tag;
    accept();
}

TTreeNodes TfrmMoveClip::PickerTree() const {
    return ReadTreeWidget(etCategories_);
}

void TfrmMoveClip::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        etCategoriesDblClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
