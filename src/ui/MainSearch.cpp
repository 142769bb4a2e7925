// The search index's place in the main window: started with the store, its first build shown
// in the status bar.
#include <QLabel>
#include <QStatusBar>

#include "MainWindow.h"
#include "store/SearchIndex.h"

void TfrmMain::StartSearchIndex() {
    // Without the index every search scans, as it always could.
    if (!searchindex::Attach(store_)) {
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
    indexer_->Start();
}

void TfrmMain::StopSearchIndex() {
    indexer_.reset();
}
