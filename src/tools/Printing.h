#pragma once
// The print commands of the main window: print, preview and page setup of the pane the viewer
// shows, and printing the selected clips, one job per clip, straight to the printer.

#include <QFont>
#include <QImage>
#include <QList>
#include <QPrinter>
#include <QString>
#include <functional>
#include <memory>

#include "tools/PrintPages.h"

class QTextDocument;
class QWidget;
class TClips;

// What the viewer shows; exactly one pane at a time.
enum class TPrintPane { None, Editor, Picture, Comments };

// What the printing commands need from the main window.
class IPrintHost {
  public:
    virtual ~IPrintHost() = default;
    // Parent of the dialogs.
    virtual QWidget* PrintDialogParent() = 0;
    virtual TPrintPane ShownPane() = 0;
    // The clip editor's document (Editor pane).
    virtual const QTextDocument* EditorDocument() = 0;
    // The picture as the image viewer shows it, at its own pixel size (Picture pane).
    virtual QImage ShownPicture() = 0;
    // The comments box's text (Comments pane).
    virtual QString CommentsText() = 0;
    // The settings CommentFont and CommentSize.
    virtual QFont CommentFont() = 0;
    // The ids of the selected clips, in list order.
    virtual QList<qint64> SelectedClipIds() = 0;
};

class TPrinting {
  public:
    TPrinting(IPrintHost& host, TClips& clips);
    ~TPrinting();
    TPrinting(const TPrinting&) = delete;
    TPrinting& operator=(const TPrinting&) = delete;

    // "&Print ...": the shown pane through the print dialog, preset to all its pages.
    void Print1Click();
    // "Print Pre&view ...": the shown pane in the "Print Preview" window.
    void PrintPreview1Click();
    // "Page Set&up ...": paper, orientation and margins, kept for the rest of the run.
    void PageSetup1Click();
    // "P&rint Selected Clips": the print dialog, the question about comments, then the jobs.
    void PrintSelectedClips1Click();

    // The pages of the shown pane for `device` (PrintIt's page building). The decoration
    // follows the page setup's margins.
    std::unique_ptr<TPrintPages> BuildShownPane(QPagedPaintDevice& device);
    // Prints every selected clip on `printer` as its own job titled "Hoardwell Document", in
    // list order, with or without each clip's comments. Answers the number of jobs printed.
    // Throws EStoreError when a clip cannot be read.
    int PrintSelectedClips(QPrinter& printer, bool withComments);

    // The printer kept for the run: page setup, print dialog and preview share it.
    QPrinter& Printer();
    // Header and footer texts of the preview's pages (none by default).
    void SetHeaderFooter(const QString& header, const QString& footer);
    // The logical resolution of the screen pictures are shown on (default: the primary
    // screen's).
    void SetScreenDpi(double x, double y);
    // Called before every job starts, with the job's number from 0 (tests send each job to
    // its own file).
    void SetBeforeJob(std::function<void(QPrinter&, int)> hook) { beforeJob_ = std::move(hook); }

  private:
    TPageDecor PreviewDecor(const QPagedPaintDevice& device) const;
    bool PrintJob(QPrinter& printer, const TPrintPages& pages, const QPageRanges& ranges,
                  int copies);

    IPrintHost& host_;
    TClips& clips_;
    std::unique_ptr<QPrinter> printer_;
    QString header_;
    QString footer_;
    double screenDpiX_ = 96;
    double screenDpiY_ = 96;
    int jobs_ = 0;
    std::function<void(QPrinter&, int)> beforeJob_;
};
