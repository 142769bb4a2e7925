// The search index's place in the main window: started with the store, its first build shown
// in the status bar.
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <limits>

#include "MainAdapters.h"
#include "MainWindow.h"
#include "store/SearchIndex.h"
#include "tools/ClipFilter.h"

void TfrmMain::StartSearchIndex() {
    // Without the index every search scans, as it always could.
    if (!store_.IsOpen() || !searchindex::Attach(store_)) {
        return;
    }
    if (!indexStatus_) {
        indexStatus_ = new QLabel(this);
        indexStatus_->setObjectName(QStringLiteral("SearchIndexStatus"));
        statusBar()->addPermanentWidget(indexStatus_);
        indexStatus_->hide();
    }
    indexer_ = std::make_unique<searchindex::TIndexer>(store_.Path());
    // Signals come from the indexer's thread; the label changes on this one.
    connect(
        indexer_.get(), &searchindex::TIndexer::progress, this,
        [this](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            indexStatus_->setText(QStringLiteral("Indexing clips for search: %1%").arg(percent));
            indexStatus_->show();
        },
        Qt::QueuedConnection);
    connect(
        indexer_.get(), &searchindex::TIndexer::built, this,
        [this] {
            indexStatus_->clear();
            indexStatus_->hide();
        },
        Qt::QueuedConnection);
    store_.SetWriteListener([indexer = indexer_.get()] { indexer->Wake(); });
    indexer_->Start();
}

void TfrmMain::StopSearchIndex() {
    store_.SetWriteListener({});
    indexer_.reset();
}

// ---- The filter box -------------------------------------------------------------------------

namespace {

// Ctrl+F in the list goes to the filter box; elsewhere it stays "Find Within Clip...".
class TFilterKeys : public QObject {
  public:
    TFilterKeys(QObject* parent, QLineEdit* box) : QObject(parent), box_(box) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool override = event->type() == QEvent::ShortcutOverride;
        if ((override || event->type() == QEvent::KeyPress) &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Find)) {
            if (override) {
                event->accept();  // a key press for the list, not the menu's shortcut
            } else {
                box_->setFocus(Qt::ShortcutFocusReason);
                box_->selectAll();
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QLineEdit* box_;
};

// Escape clears the box, Down and Enter go to the hits.
class TFilterBoxKeys : public QObject {
  public:
    TFilterBoxKeys(QObject* parent, QLineEdit* box, TClipList* list)
        : QObject(parent), box_(box), list_(list) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape && !box_->text().isEmpty()) {
                box_->clear();
                list_->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
                list_->setFocus(Qt::OtherFocusReason);
                if (list_->SelectedRow() < 0) {
                    list_->SelectRow(0);
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QLineEdit* box_;
    TClipList* list_;
};

// Hits shown at once, a few screens of the list; the rest follow in slices between events.
constexpr size_t kFirstHits = 50;
constexpr qint64 kSliceMs = 25;
constexpr qint64 kFirstSliceMs = 100;

}  // namespace

void TfrmMain::AddFilterBox() {
    filterBox_ = new QLineEdit(ToolBar1_);
    filterBox_->setObjectName(QStringLiteral("FilterBox"));
    filterBox_->setPlaceholderText(QStringLiteral("Filter clips (Ctrl+F)"));
    filterBox_->setToolTip(
        QStringLiteral("Lists the clips of every category that hold the text typed here"));
    filterBox_->setClearButtonEnabled(true);
    filterBox_->setMaxLength(200);
    // Narrow enough to stay on the toolbar of a small window; wider where there is room.
    filterBox_->setMinimumWidth(110);
    filterBox_->setMaximumWidth(260);
    filterBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ToolBar1_->addSeparator();
    ToolBar1_->addWidget(filterBox_);
    lstDetails_->installEventFilter(new TFilterKeys(this, filterBox_));
    filterBox_->installEventFilter(new TFilterBoxKeys(this, filterBox_, lstDetails_));
    filterMore_.setSingleShot(true);
    connect(&filterMore_, &QTimer::timeout, this, [this] { Run([this] { TakeFilterHits(); }); });
    connect(filterBox_, &QLineEdit::textChanged, this,
            [this](const QString& text) { Run([this, text] { ApplyListFilter(text); }); });
    // Anything else that fills the list ends the filter.
    connect(lstDetails_, &TClipList::Refilled, this, [this] {
        if (listFilter_ || !filterBox_->text().isEmpty()) {
            EndListFilter();
        }
    });
}

void TfrmMain::EndListFilter() {
    filterMore_.stop();
    listFilter_.reset();
    const QSignalBlocker quiet(filterBox_);
    filterBox_->clear();
}

void TfrmMain::ApplyListFilter(const QString& text) {
    filterMore_.stop();
    listFilter_.reset();
    if (text.isEmpty()) {
        // Back to the category the list showed before.
        const qint64 shown = lstDetails_->CategoryId();
        LoadClipList(shown > 0 ? shown : CurrentOrDefaultCategory());
        return;
    }
    filterCategoryNames_.clear();
    {
        TQueryCursor c = store_.Query(QStringLiteral("SELECT ROWID, CatName FROM CATEGORIES"));
        while (c.Step()) {
            filterCategoryNames_.insert(c.ColumnInt64(0), c.ColumnText(1));
        }
    }
    listFilter_ = std::make_unique<tools::TClipFilter>(store_, text, std::nullopt);
    filterShown_ = 0;
    viewer_->ResetViewer();
    lstDetails_->SetFilterRows({});
    TakeFilterHits();
}

void TfrmMain::TakeFilterHits() {
    if (!listFilter_) {
        return;
    }
    QElapsedTimer slice;
    slice.start();
    if (filterShown_ == 0) {
        // The first screen as soon as it is there; a scan that finds little shows what it has
        // after a moment and goes on.
        while (listFilter_->Hits().size() < kFirstHits && slice.elapsed() < kFirstSliceMs &&
               listFilter_->Step(64)) {
        }
    } else {
        while (slice.elapsed() < kSliceMs && listFilter_->Step(256)) {
        }
    }
    std::vector<TClipRow> rows;
    const std::vector<tools::TFilterHit>& hits = listFilter_->Hits();
    for (; filterShown_ < hits.size(); ++filterShown_) {
        TClipRow row = mainwindow_detail::RowOfHit(hits[filterShown_].hit);
        row.Category = filterCategoryNames_.value(hits[filterShown_].CatID);
        rows.push_back(std::move(row));
    }
    lstDetails_->AppendFilterRows(std::move(rows));
    SetStatusPanelText(2, QStringLiteral("Search Results - ") + QString::number(hits.size()) +
                              QStringLiteral(" items        "));
    if (!listFilter_->Done()) {
        filterMore_.start(0);
    }
}
