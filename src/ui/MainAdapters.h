#pragma once
// How the clip tools and the search dialog see the main window. Only the window's own source
// files include this.
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>

#include "MainWindow.h"
#include "tools/ClipTools.h"
#include "tools/FindDialog.h"
#include "tools/FindInClip.h"
#include "tools/Printing.h"
#include "tools/ScreenCapture.h"
#include "ui/SpellCheck.h"

namespace mainwindow_detail {

// "Description (*.x)|*.X|..." pairs as a Qt filter list.
inline QString QtFileFilter(const QString& pairs) {
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    for (int i = 0; i < parts.size(); i += 2) {
        filters << parts[i];
    }
    return filters.join(QStringLiteral(";;"));
}

inline TClipRow RowOfHit(const tools::TSearchHit& hit) {
    TClipRow row;
    row.Id = hit.Id;
    row.Name = hit.Name;
    row.Size = hit.Size;
    row.Date = hit.Date;
    row.Window = hit.Window;
    row.Type = hit.Type;
    row.URL = hit.URL;
    row.HotkeyChars = hit.HotkeyChars;
    return row;
}

}  // namespace mainwindow_detail

// ---- What the clip tools see ----------------------------------------------------------------

class TfrmMain::TToolsHost : public tools::IToolsHost {
  public:
    explicit TToolsHost(TfrmMain& w) : w_(w) {}

    QWidget* DialogParent() override { return &w_; }
    // The tools work on the whole clip: one shown in part is loaded whole first.
    QTextEdit& EditView() override {
        w_.viewer_->ShowWholeClip();
        return *w_.viewer_->EditView;
    }
    void ShowClipTab() override {
        w_.viewer_->SetActiveTab(TClipViewer::kClipTab);
        w_.viewer_->tc1Change(false);
        w_.viewer_->EditView->setFocus();
    }
    QString AskSaveFileName(const QString& filter) override {
        chosenFilter_.clear();
        return QFileDialog::getSaveFileName(
            &w_, QString(), QString(), mainwindow_detail::QtFileFilter(filter), &chosenFilter_);
    }
    QString ChosenFilter() override { return chosenFilter_; }
    std::vector<tools::TMergeSource> SelectedClips() override {
        std::vector<tools::TMergeSource> clips;
        QList<int> rows = w_.lstDetails_->SelectedRows();
        std::sort(rows.begin(), rows.end());
        for (int row : rows) {
            const TClipRow& r = w_.lstDetails_->Model().Row(row);
            clips.push_back({r.Id, r.Type});
        }
        return clips;
    }
    qint64 CurrentCategoryId() override { return w_.CurrentOrDefaultCategory(); }
    void ClipAdded(const TAddClipResult& result) override {
        w_.ShowAddedClip(result, QString::number(w_.etCategories_->CurrentCategory()));
    }
    bool ImagePaneVisible() override { return w_.viewer_->ImageView->isVisible(); }
    bool EditorVisible() override { return w_.viewer_->EditView->isVisible(); }
    const TImageCache& ShownPicture() override { return w_.viewer_->Picture(); }
    tools::TExportList ListForExport() override {
        tools::TExportList list;
        const TClipListModel& model = w_.lstDetails_->Model();
        const QHeaderView* header = w_.lstDetails_->horizontalHeader();
        for (int c = 0; c < TClipListModel::kColumnCount; ++c) {
            tools::TExportColumn column;
            column.Caption = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            column.Width = header->isSectionHidden(c) ? 0 : header->sectionSize(c);
            const QVariant align = model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
            column.Alignment = align.isValid()
                                   ? Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask
                                   : Qt::AlignLeft;
            list.Columns.push_back(column);
        }
        for (int r = 0; r < model.rowCount(); ++r) {
            const TClipRow& row = model.Row(r);
            tools::TExportRow out;
            out.Caption = TClipListModel::CellText(row, 0);
            for (int c = 1; c < TClipListModel::kColumnCount; ++c) {
                out.Cells << TClipListModel::CellText(row, c);
            }
            out.Icon = ClipIconFor(row.Type, row.URL);
            list.Rows.push_back(std::move(out));
        }
        return list;
    }
    QColor ActiveBorderColour() override {
        return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    }

  private:
    TfrmMain& w_;
    QString chosenFilter_;
};

// ---- What the search dialog sees ------------------------------------------------------------

class TfrmMain::TSearchHost : public tools::ISearchHost {
  public:
    explicit TSearchHost(TfrmMain& w) : w_(w) {}

    qint64 SearchCategoryId() override { return w_.CurrentOrDefaultCategory(); }
    void SetListHandlersSilent(bool silent) override { w_.searchOpen_ = silent; }
    void BeginSearchResults() override {
        w_.lstDetails_->setUpdatesEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        w_.lstDetails_->SetRows({});
        w_.viewer_->ResetViewer();
    }
    void EndSearchResults(const std::vector<tools::TSearchHit>& hits) override {
        std::vector<TClipRow> rows;
        rows.reserve(hits.size());
        for (const tools::TSearchHit& hit : hits) {
            rows.push_back(mainwindow_detail::RowOfHit(hit));
        }
        w_.lstDetails_->SetRows(std::move(rows));
        QApplication::restoreOverrideCursor();
        w_.lstDetails_->setUpdatesEnabled(true);
    }
    void SetStatusText(const QString& text) override { w_.SetStatusPanelText(2, text); }
    void ShowCommentsTab() override {
        w_.viewer_->SetActiveTab(TClipViewer::kCommentsTab);
        w_.viewer_->tc1Change(true);
    }

  private:
    TfrmMain& w_;
};

// ---- What printing sees -----------------------------------------------------------------------

class TfrmMain::TPrintHost : public IPrintHost {
  public:
    explicit TPrintHost(TfrmMain& w) : w_(w) {}

    QWidget* PrintDialogParent() override { return &w_; }
    TPrintPane ShownPane() override {
        if (w_.viewer_->ActiveTab() == TClipViewer::kCommentsTab) {
            return TPrintPane::Comments;
        }
        if (w_.viewer_->ActiveTab() != TClipViewer::kClipTab) {
            return TPrintPane::None;
        }
        if (w_.viewer_->ImageView->isVisible()) {
            return TPrintPane::Picture;
        }
        return w_.viewer_->EditView->isVisible() ? TPrintPane::Editor : TPrintPane::None;
    }
    const QTextDocument* EditorDocument() override {
        w_.viewer_->ShowWholeClip();
        return w_.viewer_->EditView->document();
    }
    QImage ShownPicture() override {
        const TImageCache& picture = w_.viewer_->Picture();
        if (picture.Kind() == TImageCache::TKind::Bitmap) {
            return picture.Bitmap();
        }
        return w_.viewer_->ImageViewer->pixmap().toImage();
    }
    QString CommentsText() override { return w_.viewer_->memoComments->toPlainText(); }
    QFont CommentFont() override {
        return QFont(w_.settings_.CommentFont, std::max(1, w_.settings_.CommentSize));
    }
    QList<qint64> SelectedClipIds() override { return w_.lstDetails_->SelectedClipIds(); }

  private:
    TfrmMain& w_;
};

// Screen capture minimises the window for the grab; that minimise is not the user's, so it
// must not send the window to the notification area.
class TfrmMain::TCaptureHost : public IScreenCaptureHost {
  public:
    explicit TCaptureHost(TfrmMain& w) : w_(w), window_(w) {}
    void HideForCapture() override {
        w_.capturingScreen_ = true;
        window_.HideForCapture();
    }
    void RestoreAfterCapture() override {
        window_.RestoreAfterCapture();
        w_.capturingScreen_ = false;
        if (w_.isVisible() && !w_.isMinimized()) {
            w_.hiddenToTray_ = false;
        }
    }
    QWidget* CaptureMessageParent() override { return window_.CaptureMessageParent(); }

  private:
    TfrmMain& w_;
    TWindowCaptureHost window_;
};
