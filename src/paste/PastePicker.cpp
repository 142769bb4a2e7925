#include "paste/PastePicker.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

#include "paste/ClipHotkeys.h"
#include "paste/PasteDelivery.h"
#include "paste/SendKeys.h"
#include "store/ClipStore.h"
#include "store/Settings.h"
#include "tools/ClipFilter.h"

std::vector<TPickerRow> PickerQuery(TClipStore& store, const TSettings& settings) {
    TQueryCursor cursor;
    if (settings.ShowTrash == QStringLiteral("1")) {
        cursor = store.Query(
            QStringLiteral("SELECT *,ROWID FROM CLIPDATA ORDER BY ROWID DESC LIMIT 10"));
    } else {
        const QString trash = store.GetSetting(QStringLiteral("TrashCat40")).trimmed();
        bool numeric = false;
        const qint64 trashId = trash.toLongLong(&numeric);
        cursor = store.Query(QStringLiteral("SELECT *,ROWID FROM CLIPDATA WHERE CatID <> ? "
                                            "ORDER BY ROWID DESC LIMIT 10"),
                             {numeric ? TStoreValue(trashId) : TStoreValue(trash)});
    }
    const int name = TClipStore::ColumnIndex(cursor, QStringLiteral("Name"));
    const int rowId = cursor.ColumnCount() - 1;
    std::vector<TPickerRow> rows;
    while (cursor.Step())
        rows.push_back({cursor.ColumnInt64(rowId), cursor.ColumnText(name)});
    return rows;
}

namespace {

bool StillNamed(TClipStore& store, const TPickerRow& row) {
    TQueryCursor cursor =
        store.Query(QStringLiteral("SELECT Name FROM CLIPDATA WHERE ROWID = ?"), {row.RowId});
    return cursor.Step() && cursor.ColumnText(0) == row.Name;
}

}  // namespace

QPoint PickerPlacement(QPoint at, QSize size, QRect screen, platform::TaskbarEdge edge,
                       QRect taskbar) {
    using platform::TaskbarEdge;
    int bottom = screen.y() + screen.height();
    int right = screen.x() + screen.width();
    int top = screen.y();
    int left = screen.x();
    if (!taskbar.isEmpty()) {
        if (edge == TaskbarEdge::Bottom)
            bottom = std::min(bottom, taskbar.y());
        else if (edge == TaskbarEdge::Right)
            right = std::min(right, taskbar.x());
        else if (edge == TaskbarEdge::Top)
            top = std::max(top, taskbar.y() + taskbar.height());
        else if (edge == TaskbarEdge::Left)
            left = std::max(left, taskbar.x() + taskbar.width());
    }
    QPoint pos = at;
    if (pos.y() + size.height() > bottom)
        pos.setY(bottom - size.height());
    if (pos.x() + size.width() > right)
        pos.setX(right - size.width());
    pos.setY(std::max(pos.y(), top));
    pos.setX(std::max(pos.x(), left));
    return pos;
}

TfrmCTRLV::TfrmCTRLV(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmCTRLV"));
    setWindowTitle(QStringLiteral("PastePicker"));
    setFixedSize(187, 76);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The typed text, shown above the list; the keys themselves go to the list.
    txtFilter_ = new QLineEdit(this);
    txtFilter_->setObjectName(QStringLiteral("txtFilter"));
    txtFilter_->setReadOnly(true);
    txtFilter_->setFocusPolicy(Qt::NoFocus);
    txtFilter_->setPlaceholderText(QStringLiteral("Type to find"));
    txtFilter_->hide();
    layout->addWidget(txtFilter_);
    lstClips_ = new QListWidget(this);
    lstClips_->setObjectName(QStringLiteral("lstClips"));
    lstClips_->setUniformItemSizes(true);
    QPalette tip = lstClips_->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
    lstClips_->setPalette(tip);
    layout->addWidget(lstClips_);

    // Outside the visible area: it only gives the form its Escape.
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setGeometry(-200, -200, 75, 25);
    btnCancel_->setFocusPolicy(Qt::NoFocus);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    PopupMenu1_ = new QMenu(this);
    pasteItem_ = PopupMenu1_->addAction(QStringLiteral("Paste &Item"));
    QFont bold = pasteItem_->font();
    bold.setBold(true);
    pasteItem_->setFont(bold);
    PopupMenu1_->setDefaultAction(pasteItem_);
    previewItem_ = PopupMenu1_->addAction(QStringLiteral("Item &Preview"));
    connect(pasteItem_, &QAction::triggered, this, &QDialog::accept);
    // The preview shows the line's whole name where the narrow list cuts it off.
    connect(previewItem_, &QAction::triggered, this, [this] {
        if (QListWidgetItem* item = lstClips_->currentItem())
            QToolTip::showText(
                lstClips_->viewport()->mapToGlobal(lstClips_->visualItemRect(item).bottomLeft()),
                item->text(), lstClips_);
    });

    connect(lstClips_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    lstClips_->installEventFilter(this);
    lstClips_->viewport()->installEventFilter(this);
}

QString TfrmCTRLV::FilterText() const {
    return txtFilter_->text();
}

void TfrmCTRLV::SetRows(std::vector<TPickerRow> rows) {
    rows_ = std::move(rows);
    lstClips_->clear();
    for (const TPickerRow& row : rows_)
        lstClips_->addItem(row.Name);
    if (!rows_.empty())
        lstClips_->setCurrentRow(0);
}

void TfrmCTRLV::AddRows(const std::vector<TPickerRow>& rows) {
    const bool wasEmpty = rows_.empty();
    for (const TPickerRow& row : rows) {
        rows_.push_back(row);
        lstClips_->addItem(row.Name);
    }
    if (wasEmpty && !rows_.empty())
        lstClips_->setCurrentRow(0);
}

void TfrmCTRLV::SetFilterText(const QString& text) {
    txtFilter_->setText(text);
    txtFilter_->setVisible(!text.isEmpty());
    if (onFilterChanged)
        onFilterChanged(text);
}

bool TfrmCTRLV::FilterKey(QKeyEvent* key) {
    const QString typed = FilterText();
    if (key->key() == Qt::Key_Escape && !typed.isEmpty()) {
        SetFilterText({});  // back to the newest clips; a second Escape closes
        return true;
    }
    if (key->key() == Qt::Key_Backspace) {
        if (!typed.isEmpty()) {
            // Whole characters: a pair of surrogates goes at once.
            qsizetype cut = typed.size() - 1;
            if (cut > 0 && typed[cut].isLowSurrogate() && typed[cut - 1].isHighSurrogate())
                --cut;
            SetFilterText(typed.left(cut));
        }
        return true;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isPrint() && !c.isSurrogate())
            return false;
    }
    // A bounded line: the longest text anyone types to find a clip.
    constexpr qsizetype kMaxFilter = 200;
    SetFilterText((typed + text).left(kMaxFilter));
    return true;
}

void TfrmCTRLV::CancelIfVisible() {
    if (isVisible())
        reject();
}

void TfrmCTRLV::OpenMenuAt(QPoint pos) {
    if (QListWidgetItem* item = lstClips_->itemAt(pos))
        lstClips_->setCurrentItem(item);
    PopupMenu1_->popup(lstClips_->viewport()->mapToGlobal(pos));
}

bool TfrmCTRLV::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstClips_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With nothing listed for the typed text there is nothing to paste: the picker
            // stays for another try.
            if (lstClips_->currentRow() >= 0)
                accept();
            return true;
        }
        if (FilterKey(static_cast<QKeyEvent*>(event)))
            return true;
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    if (watched == lstClips_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            OpenMenuAt(mouse->position().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCTRLV::done(int result) {
    closing_ = true;
    QDialog::done(result);
}

void TfrmCTRLV::showEvent(QShowEvent* event) {
    closing_ = false;
    QDialog::showEvent(event);
    activateWindow();
    lstClips_->setFocus();
    if (onShown)
        QTimer::singleShot(0, this, [this] {
            if (onShown)
                onShown();
        });
}

void TfrmCTRLV::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        wasActive_ = true;
    } else if (wasActive_ && !closing_ && isVisible() && !QApplication::activePopupWidget()) {
        // Another program took the focus: the user moved on, nothing is pasted.
        reject();
    }
}

TPastePicker::TPastePicker(TPickerServices services, IPickerHost& host)
    : s_(services), host_(host), exec_([](TfrmCTRLV& form) { return form.exec(); }) {}

void TPastePicker::PastePicker() {
    platform::IWindows& windows = s_.platform.Windows();
    if (windows.Foreground() == host_.MainWindowId()) {
        TPickerHotkeyRelease release(s_.hotkeys);
        s_.sender.ReleaseHeldModifiers();
        s_.sender.SendKeyString(keystroke::kPaste);
        return;
    }

    TPickerHotkeyRelease release(s_.hotkeys);
    std::vector<TPickerRow> rows;
    try {
        rows = PickerQuery(s_.store, s_.settings);
    } catch (const EStoreError&) {
        return;  // nothing to offer; the hotkey comes back with `release`
    }
    if (rows.empty())
        return;

    TfrmCTRLV form;
    form.SetRows(rows);

    // Typing narrows the list over the whole history, newest first. The matching runs in
    // slices between events, so that the next key is taken at once.
    std::optional<qint64> hidden;
    if (s_.settings.ShowTrash != QStringLiteral("1")) {
        bool numeric = false;
        const qint64 trashId =
            s_.store.GetSetting(QStringLiteral("TrashCat40")).trimmed().toLongLong(&numeric);
        if (numeric)
            hidden = trashId;
    }
    std::unique_ptr<tools::TClipFilter> filter;
    size_t shown = 0;
    QTimer more;
    more.setSingleShot(true);
    const auto takeHits = [&] {
        constexpr qint64 kSliceMs = 30;
        QElapsedTimer slice;
        slice.start();
        while (filter->Hits().size() < size_t(kPickerFilterRows) && slice.elapsed() < kSliceMs &&
               filter->Step(256)) {
        }
        std::vector<TPickerRow> added;
        const auto& hits = filter->Hits();
        for (; shown < hits.size() && shown < size_t(kPickerFilterRows); ++shown)
            added.push_back({hits[shown].hit.Id, hits[shown].hit.Name});
        form.AddRows(added);
        if (!filter->Done() && shown < size_t(kPickerFilterRows))
            more.start(0);
    };
    QObject::connect(&more, &QTimer::timeout, &form, takeHits);
    form.onFilterChanged = [&](const QString& text) {
        more.stop();
        filter.reset();
        shown = 0;
        if (text.isEmpty()) {
            form.SetRows(rows);
            return;
        }
        form.SetRows({});
        filter = std::make_unique<tools::TClipFilter>(s_.store, text, hidden);
        takeHits();
    };

    const platform::WinId previous = windows.Foreground();
    // Read before anything of ours comes forward: the caret of the program being typed in.
    const std::optional<QPoint> caret = windows.CaretPosition();
    const QPoint at = caret ? *caret : host_.MousePosition();
    host_.HideMainWindow();

    form.move(PickerPlacement(at, form.size(), host_.ScreenRect(at),
                              s_.platform.Shell().TaskbarEdgeOf(),
                              s_.platform.Shell().TaskbarRect()));
    form.onShown = [this, &form] { s_.delivery.MakeWindowActive(platform::WinId(form.winId())); };

    struct TFormReference {
        IPickerHost& host;
        ~TFormReference() { host.SetPickerForm(nullptr); }
    } reference{host_};
    host_.SetPickerForm(&form);
    const int result = exec_(form);
    host_.SetPickerForm(nullptr);

    more.stop();
    const int line = form.lstClips()->currentRow();
    if (result != QDialog::Rejected && line >= 0 && line < int(form.Rows().size())) {
        // The ROWID of the line shown, so that a clip captured while the picker was open does
        // not shift the choice onto another clip; the name guards against a reused ROWID.
        const TPickerRow chosen = form.Rows()[size_t(line)];
        // CopyClip sets the skip flag itself, and only when it writes.
        const bool copied =
            StillNamed(s_.store, chosen) && s_.delivery.CopyClip(QString::number(chosen.RowId));
        if (copied && !s_.delivery.MagicPaste()) {
            s_.delivery.MakeWindowActive(previous);
            s_.sender.ReleaseHeldModifiers();
            s_.sender.SendKeyString(keystroke::kPaste);
        }
    }
    host_.HideMainWindow();
}
