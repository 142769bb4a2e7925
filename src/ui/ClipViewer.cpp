#include "ClipViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "dialogs/MessageBox.h"
#include "rtf/Rtf.h"
#include "store/Clips.h"
#include "ui/BrowserLogic.h"
#include "ui/EditorToolbar.h"
#include "ui/ErrorReport.h"
#include "ui/SpellCheck.h"

namespace {

// n * p / 100 rounded to the nearest integer, halves to the even neighbour.
int ScaleHalfEven(int n, int p) {
    const qint64 v = qint64(n) * p;
    qint64 q = v / 100;
    const qint64 r = v % 100;
    if (r > 50 || (r == 50 && (q % 2) != 0)) {
        ++q;
    }
    return int(q);
}

bool IsPictureType(const QString& type) {
    return cliptype::Is(type, cliptype::kBitmap) || cliptype::Is(type, cliptype::kMetafile);
}

// Metafiles are not drawn on this platform: a framed sheet of the metafile's size stands in.
QImage MetafileStandIn(QSize size) {
    const QSize s(std::clamp(size.width(), 16, 4000), std::clamp(size.height(), 16, 4000));
    QImage image(s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::gray);
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Metafile"));
    return image;
}

// Longer runs without a blank are laid out in time that grows with the square of their
// length when words are kept whole: such text wraps anywhere instead.
constexpr qsizetype kLongRun = 4000;

bool HasLongRun(QStringView text) {
    qsizetype run = 0;
    for (QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongRun) {
            return true;
        }
    }
    return false;
}

bool HasLongRun(const QTextDocument& doc) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.length() > kLongRun && HasLongRun(b.text())) {
            return true;
        }
    }
    return false;
}

// Copies the image resources that the pictures of `from` name into `to`.
void CopyPictures(const QTextDocument& from, QTextDocument& to) {
    for (QTextBlock b = from.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) {
                continue;
            }
            const QUrl name(f.toImageFormat().name());
            const QVariant data = from.resource(QTextDocument::ImageResource, name);
            if (data.isValid()) {
                to.addResource(QTextDocument::ImageResource, name, data);
            }
        }
    }
}

// `whole` with its first `headEnd` positions replaced by all of `head`: a clip shown in
// part, written back with the part as edited and the rest as stored.
void SpliceHead(QTextDocument& whole, int headEnd, const QTextDocument& head) {
    QTextCursor c(&whole);
    c.beginEditBlock();
    c.setPosition(std::min(headEnd, whole.characterCount() - 1), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.insertFragment(QTextDocumentFragment(&head));
    c.endEditBlock();
    CopyPictures(head, whole);
}

}  // namespace

QRect FitImageToPane(QSize picture, QSize pane) {
    QSize size = picture;
    int p = 100;
    // A pane narrower than its margins gets the picture at 1 percent rather than nothing.
    while ((size.height() > pane.height() - 10 || size.width() > pane.width() - 10) && p >= 1) {
        size = QSize(ScaleHalfEven(picture.width(), p), ScaleHalfEven(picture.height(), p));
        --p;
    }
    const int left = (pane.width() - size.width() - 5) / 2;
    const int top = (pane.height() - size.height() - 5) / 2;
    return QRect(QPoint(left, top), size);
}

TLinkSpan LinkInLine(const QString& line) {
    TLinkSpan span;
    const int at = int(line.indexOf(QLatin1String("http://")));
    if (at < 0) {
        return span;
    }
    span.start = at;
    const int blank = int(line.indexOf(QLatin1Char(' '), at));
    span.end = blank < 0 ? int(line.size()) : blank;
    return span;
}

// ---- editor

TEditView::TEditView(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("EditView"));
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setTabChangesFocus(false);
    setAcceptDrops(false);
}

QString TEditView::LinkAt(const QPoint& viewportPos) const {
    const QTextCursor lineStart = cursorForPosition(QPoint(0, viewportPos.y()));
    const QTextBlock block = lineStart.block();
    const QTextLayout* layout = block.layout();
    if (!block.isValid() || !layout) {
        return {};
    }
    const QTextLine line = layout->lineForTextPosition(lineStart.position() - block.position());
    if (!line.isValid()) {
        return {};
    }
    const QString text = block.text().mid(line.textStart(), line.textLength());
    const TLinkSpan span = LinkInLine(text);
    if (span.start < 0) {
        return {};
    }
    const QPointF blockTop = document()->documentLayout()->blockBoundingRect(block).topLeft();
    const QPointF docPos(viewportPos.x() + horizontalScrollBar()->value() - blockTop.x(),
                         viewportPos.y() + verticalScrollBar()->value() - blockTop.y());
    if (docPos.x() < line.x() || docPos.x() >= line.x() + line.naturalTextWidth()) {
        return {};
    }
    const int column = line.xToCursor(docPos.x(), QTextLine::CursorOnCharacter) - line.textStart();
    return span.Contains(column) ? text.mid(span.start, span.end - span.start) : QString();
}

void TEditView::RestoreCursor() {
    link_.clear();
    viewport()->setCursor(Qt::IBeamCursor);
}

void TEditView::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    emit Entered();
}

void TEditView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A pop-up menu of the editor keeps the edit going.
    if (event->reason() != Qt::PopupFocusReason) {
        emit Left();
    }
}

void TEditView::mouseMoveEvent(QMouseEvent* event) {
    link_ = LinkAt(event->position().toPoint());
    viewport()->setCursor(link_.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    QTextEdit::mouseMoveEvent(event);
}

void TEditView::mousePressEvent(QMouseEvent* event) {
    if (!link_.isEmpty()) {
        emit LinkClicked(link_);
    }
    QTextEdit::mousePressEvent(event);
}

void TCommentsMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) {
        emit Left();
    }
}

// ---- viewer

TClipViewer::TClipViewer(TClips& clips, TClipList& list, IClipViewerHost& host, QWidget* parent)
    : QWidget(parent), clips_(clips), list_(list), host_(host) {
    setObjectName(QStringLiteral("ClipViewer"));
    tc1 = new QTabBar(this);
    tc1->setObjectName(QStringLiteral("tc1"));
    tc1->addTab(QStringLiteral("Clip"));
    tc1->addTab(QStringLiteral("Comments"));
    QFont tabFont(QStringLiteral("Arial"));
    tabFont.setBold(true);
    tabFont.setItalic(true);
    tc1->setFont(tabFont);
    tc1->setExpanding(false);

    EditView = new TEditView(this);
    EditView->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    EditBar = new TEditorToolbar(*EditView, this);
    EditBar->SetFocusAllowed([this] { return host_.FirstActivationOver(); });

    ImageView = new QScrollArea(this);
    ImageView->setObjectName(QStringLiteral("ImageView"));
    // The picture sits on a host of its own so that its place in the pane is ours to set.
    imageHost_ = new QWidget;
    ImageViewer = new QLabel(imageHost_);
    ImageViewer->setObjectName(QStringLiteral("ImageViewer"));
    ImageViewer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageView->setWidget(imageHost_);
    ImageView->viewport()->installEventFilter(this);
    ImageView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageView->hide();

    memoComments = new TCommentsMemo(this);
    memoComments->setObjectName(QStringLiteral("memoComments"));
    memoComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoComments->setFont(QFont(QStringLiteral("Arial"), 10));
    memoComments->hide();

    auto* notice = new QFrame(this);
    notice->setObjectName(QStringLiteral("PartNotice"));
    notice->setFrameShape(QFrame::StyledPanel);
    notice->setAutoFillBackground(true);
    notice->setBackgroundRole(QPalette::ToolTipBase);
    lblPartNotice = new QLabel(notice);
    lblPartNotice->setObjectName(QStringLiteral("lblPartNotice"));
    lblPartNotice->setWordWrap(true);
    lblPartNotice->setForegroundRole(QPalette::ToolTipText);
    btnShowAll = new QPushButton(QStringLiteral("Show &All"), notice);
    btnShowAll->setObjectName(QStringLiteral("btnShowAll"));
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(6, 3, 6, 3);
    noticeRow->addWidget(lblPartNotice, 1);
    noticeRow->addWidget(btnShowAll);
    PartNotice = notice;
    PartNotice->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tc1);
    layout->addWidget(EditBar);
    layout->addWidget(PartNotice);
    layout->addWidget(EditView, 1);
    layout->addWidget(ImageView, 1);
    layout->addWidget(memoComments, 1);

    connect(tc1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index != tc1->currentIndex()) {
            tc1->setCurrentIndex(index);
            tc1Change(true);
        } else if (index >= 0) {
            tc1Change(true);
        }
    });
    connect(EditView, &TEditView::Entered, this, [this] { editorFocus_ = true; });
    connect(EditView, &TEditView::Left, this, &TClipViewer::EditViewExit);
    connect(EditView, &TEditView::LinkClicked, this,
            [this](const QString& address) { host_.LaunchURL(address); });
    connect(EditView, &QTextEdit::textChanged, this, [this] { reformatBackup_ = false; });
    connect(EditView, &QTextEdit::selectionChanged, this, &TClipViewer::EditorSelectionChanged);
    connect(memoComments, &TCommentsMemo::Left, this, &TClipViewer::memoCommentsExit);
    connect(EditBar, &TEditorToolbar::SaveRequested, this, &TClipViewer::EditViewExit);
    connect(EditBar, &TEditorToolbar::FontDialogRequested, this, &TClipViewer::mnuFontClick);
    connect(EditBar, &TEditorToolbar::FullViewRequested, this, [this] { host_.FullPane(); });
    connect(btnShowAll, &QPushButton::clicked, this, [this] {
        Guarded(this, [this] {
            if (ShowWholeClip() && !EditView->isHidden()) {
                EditView->setFocus(Qt::OtherFocusReason);
            }
        });
    });
    ForgetLoadedClip();
}

TClipViewer::~TClipViewer() = default;

int TClipViewer::ActiveTab() const {
    return tc1->currentIndex();
}

void TClipViewer::SetActiveTab(int tab) {
    const QSignalBlocker quiet(tc1);
    tc1->setCurrentIndex(tab);
}

bool TClipViewer::ImageShown() const {
    return !ImageView->isHidden();
}

void TClipViewer::ShowImagePane(bool on) {
    ImageView->setVisible(on);
    EditView->setVisible(!on);
    UpdatePartNotice();
}

void TClipViewer::lstDetailsClick() {
    // Only a page the user watches load holds the list back; one loading out of sight must
    // not make the list ignore clicks.
    if (browser_ && browser_->Busy() && BrowserShown()) {
        return;
    }
    list_.SetClickInProgress(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int row = list_.SelectedRow();
    Guarded(this, [&] {
        if (row >= 0 && row != list_.LastShownIndex()) {
            const TClipRow& clip = list_.Model().Row(row);
            const bool hasUrl = !clip.URL.isEmpty();
            const bool picture = IsPictureType(clip.Type);
            emit CommandStatesChanged({{QStringLiteral("mnuLaunchURL"), hasUrl},
                                       {QStringLiteral("tbLaunch"), hasUrl},
                                       {QStringLiteral("LaunchLocal"), hasUrl},
                                       {QStringLiteral("tbReformat"), !picture},
                                       {QStringLiteral("MergeClips1"), !picture},
                                       {QStringLiteral("MergetoFile1"), !picture},
                                       {QStringLiteral("MergetoClip1"), !picture}});
            const int tab = ActiveTab();
            ShowSelectedClip();
            SetActiveTab(tab);
            tc1Change(false);
        }
    });
    QApplication::restoreOverrideCursor();
    list_.SetLastShownIndex(row);
    list_.SetClickInProgress(false);
    if (row >= 0 && host_.URLOnSelect()) {
        const QString url = list_.Model().Row(row).URL;
        if (!url.isEmpty()) {
            host_.OpenClipURL(url);
        }
    }
}

void TClipViewer::OfferPicture(qint64 clipId, const QImage& picture) {
    offeredId_ = clipId;
    offeredPicture_ = picture;
}

void TClipViewer::ShowSelectedClip() {
    const int row = list_.SelectedRow();
    if (row < 0 || list_.Dragging()) {
        emit CommandStatesChanged({{QStringLiteral("mnuProp"), false}});
        return;
    }
    // What was typed goes to its own clip before another takes its place; when that write
    // fails it stays on screen rather than being thrown away.
    if (!CommitEdits()) {
        return;
    }
    const TClipRow clip = list_.Model().Row(row);
    const QImage offered = std::exchange(offeredPicture_, QImage());
    const bool useOffered = std::exchange(offeredId_, 0) == clip.Id && !offered.isNull() &&
                            cliptype::Is(clip.Type, cliptype::kBitmap);
    const QByteArray payload = useOffered ? QByteArray() : clips_.ReadPayload(clip.Id);
    const bool commentsShown = !memoComments->isHidden();
    loadedId_ = clip.Id;
    if (!IsPictureType(clip.Type)) {
        textClipLoaded_ = true;
        if (!commentsShown) {
            ShowImagePane(false);
        }
        LoadText(payload, showLimit_);
    } else {
        // The editor no longer holds this clip: leaving it must not write text over a picture.
        textClipLoaded_ = false;
        partShown_ = false;
        partPayload_.clear();
        UpdatePartNotice();
        EditView->setReadOnly(true);
        // Loaded aside, so that a payload that cannot be read keeps the picture on screen.
        TImageCache loaded;
        bool ok = true;
        if (useOffered) {
            loaded.SetBitmap(offered);
        } else {
            ok = cliptype::Is(clip.Type, cliptype::kMetafile) ? loaded.FromEmf(payload)
                                                              : loaded.FromBmp(payload);
        }
        if (ok) {
            picture_ = loaded;
            ApplyPicture();
        }
        if (!commentsShown) {
            ShowImagePane(true);
        }
        FitImageToPane();
    }
    SetActiveTab(kClipTab);
    tc1Change(false);

    const bool image = ImageShown();
    TCommandStates states;
    for (const char* name : {"Format1", "ConvertCase1", "ReformatClip1", "mnuChangeCase", "Undo1",
                             "Paste1", "mnuPaste", "SpellcheckClip1", "tbSpellCheck"}) {
        states.insert(QLatin1String(name), !image);
    }
    states.insert(QStringLiteral("mnuViewHTML"), !image && browser_);
    states.insert(QStringLiteral("popViewasHTML"), !image && browser_);
    memoComments->clear();
    if (const auto record = clips_.ReadClip(clip.Id)) {
        memoComments->setPlainText(record->Notes);
    }
    memoComments->setReadOnly(false);
    memoComments->document()->setModified(false);
    states.insert(QStringLiteral("mnuProp"), true);
    emit CommandStatesChanged(states);
}

void TClipViewer::tc1Change(bool fromTabControl) {
    if (browser_ && ActiveTab() == kWebTab) {
        ImageView->hide();
        EditView->hide();
        memoComments->hide();
        EditBar->hide();
        browser_->PaneWidget()->show();
        UpdatePartNotice();
        emit CommandStatesChanged({{QStringLiteral("tbReformat"), false}});
        return;
    }
    if (browser_) {
        browser_->PaneWidget()->hide();
    }
    if (ActiveTab() == kCommentsTab) {
        ImageView->hide();
        EditView->hide();
        memoComments->show();
        EditBar->hide();
        UpdatePartNotice();
        emit CommandStatesChanged({{QStringLiteral("tbFont"), false},
                                   {QStringLiteral("mnuFont"), false},
                                   {QStringLiteral("tbReformat"), false}});
        return;
    }
    const int row = list_.SelectedRow();
    bool text = true;
    if (row < 0) {
        if (CommitEdits()) {
            ForgetLoadedClip();
        }
    } else if (loadedId_) {
        // The pane of the clip the viewer holds, which a selection made without showing it
        // (Select All, a click while the browser was busy) does not change.
        text = textClipLoaded_;
    } else {
        text = !IsPictureType(list_.Model().Row(row).Type);
    }
    ShowImagePane(!text);
    EditBar->setVisible(text);
    memoComments->hide();
    emit CommandStatesChanged({{QStringLiteral("tbFont"), text},
                               {QStringLiteral("mnuFont"), text},
                               {QStringLiteral("tbReformat"), text}});
    if (row >= 0 && fromTabControl) {
        Guarded(this, [this] { ShowSelectedClip(); });
    }
}

void TClipViewer::ResetViewer() {
    SetActiveTab(kClipTab);
    list_.clearSelection();
    tc1Change(false);
}

void TClipViewer::ForgetLoadedClip() {
    loadedId_.reset();
    textClipLoaded_ = false;
    partShown_ = false;
    partPayload_.clear();
    UpdatePartNotice();
    EditView->clear();
    memoComments->clear();
    // With no clip behind them, whatever was typed here would be lost on leaving.
    EditView->setReadOnly(true);
    memoComments->setReadOnly(true);
    EditView->document()->setModified(false);
    memoComments->document()->setModified(false);
}

bool TClipViewer::WriteBackEditor() {
    // The document's own record of edits: text and formatting count, the colouring of live
    // spelling does not, and undoing back to the loaded state leaves nothing to write.
    if (!loadedId_ || !textClipLoaded_ || !EditView->document()->isModified()) {
        return true;
    }
    const qint64 id = *loadedId_;
    return Guarded(this, [&] {
        // A clip deleted meanwhile stays deleted; a picture is never overwritten with text.
        const std::optional<TClipRecord> clip = clips_.ReadClip(id);
        if (clip && !IsPictureType(clip->Type)) {
            QString type;
            if (partShown_) {
                // Only the beginning is on screen: the rest is written as it was stored.
                QTextDocument whole;
                rtf::Read(partPayload_, whole);
                SpliceHead(whole, partEnd_, *EditView->document());
                type = clips_.ReplacePayload(id, clip->Type, whole);
                partPayload_ = clips_.ReadPayload(id);
                partEnd_ = EditView->document()->characterCount() - 1;
            } else {
                type = clips_.ReplacePayload(id, clip->Type, *EditView->document());
            }
            const int row = list_.Model().RowOfClip(id);
            if (row >= 0) {
                list_.SetRowType(row, type);
            }
        }
        EditView->document()->setModified(false);
    });
}

void TClipViewer::LoadText(const QByteArray& payload, qsizetype limit) {
    QTextDocument& doc = *EditView->document();
    EditView->setUpdatesEnabled(false);
    doc.clear();
    // Live spelling of a clip beyond the show limit would hold the window for seconds on every
    // pass: such a clip, shown whole, goes without it.
    const bool wholeLong = limit < 0 && partShown_;
    QTextDocument* const spelt = wholeLong ? nullptr : &doc;
    if (highlighter_ && highlighter_->document() != spelt) {
        highlighter_->setDocument(spelt);
    }
    spellingPaused_ = wholeLong;
    bool complete = true;
    if (limit < 0) {
        // Laid out as it loads, so the wrapping is settled first, on the text alone.
        EditView->setWordWrapMode(HasLongRun(rtf::PlainText(payload))
                                      ? QTextOption::WrapAnywhere
                                      : QTextOption::WrapAtWordBoundaryOrAnywhere);
        rtf::Read(payload, doc);
    } else {
        // The part is short: it is laid out wrapping anywhere until it is known to have no
        // long runs, which is cheaper than finding that out from the whole clip.
        EditView->setWordWrapMode(QTextOption::WrapAnywhere);
        complete = rtf::ReadHead(payload, doc, limit);
        if (!HasLongRun(doc)) {
            EditView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
    }
    doc.clearUndoRedoStacks();
    EditView->setUpdatesEnabled(true);
    partShown_ = !complete;
    partPayload_ = partShown_ ? payload : QByteArray();
    partEnd_ = doc.characterCount() - 1;
    if (partShown_) {
        const QLocale locale;
        lblPartNotice->setText(
            QStringLiteral("This clip is long (%1): only its first %2 characters are shown. "
                           "It can be edited once it is shown whole.")
                .arg(locale.formattedDataSize(payload.size()), locale.toString(partEnd_)));
    }
    EditView->setReadOnly(partShown_);
    doc.setModified(false);
    UpdatePartNotice();
}

void TClipViewer::UpdatePartNotice() {
    PartNotice->setVisible(partShown_ && textClipLoaded_ && !EditView->isHidden());
}

bool TClipViewer::ShowWholeClip() {
    if (!partShown_ || !loadedId_) {
        return true;
    }
    // What was changed in the part is written first, so the text loaded is the clip's own.
    if (!WriteBackEditor()) {
        return false;
    }
    // The selection stays, so a command on it still has it; all of the part selected is all
    // of the clip.
    const QTextCursor before = EditView->textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    const bool all =
        before.hasSelection() && before.selectionStart() == 0 && before.selectionEnd() >= partEnd_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray payload = partPayload_;
    LoadText(payload, -1);
    QApplication::restoreOverrideCursor();
    QTextCursor after(EditView->document());
    if (all) {
        after.select(QTextCursor::Document);
    } else {
        after.setPosition(anchor);
        after.setPosition(position, QTextCursor::KeepAnchor);
    }
    EditView->setTextCursor(after);
    return true;
}

bool TClipViewer::WriteBackComments() {
    if (!loadedId_ || !memoComments->document()->isModified()) {
        return true;
    }
    const qint64 id = *loadedId_;
    return Guarded(this, [&] {
        clips_.SetClipNotes(id, memoComments->toPlainText());
        memoComments->document()->setModified(false);
    });
}

bool TClipViewer::CommitEdits() {
    const bool editor = WriteBackEditor();
    const bool comments = WriteBackComments();
    return editor && comments;
}

void TClipViewer::EditViewExit() {
    if (EditView->HandShown()) {
        EditView->RestoreCursor();
    }
    WriteBackEditor();
    editorFocus_ = false;
}

void TClipViewer::memoCommentsExit() {
    WriteBackComments();
}

void TClipViewer::ReloadLoadedClip(qint64 clipId) {
    if (loadedId_ != clipId || !textClipLoaded_ || !CommitEdits()) {
        return;
    }
    Guarded(this, [&] {
        LoadText(clips_.ReadPayload(clipId), showLimit_);
        // An append may bring its own comment, which replaces the clip's notes.
        if (const auto record = clips_.ReadClip(clipId)) {
            memoComments->setPlainText(record->Notes);
            memoComments->document()->setModified(false);
        }
    });
}

void TClipViewer::NotesStored(qint64 clipId, const QString& notes) {
    if (loadedId_ == clipId) {
        memoComments->setPlainText(notes);
        memoComments->document()->setModified(false);
    }
}

void TClipViewer::Save1Click() {
    // The command promises to save: what the editor holds is written before the top clip
    // replaces it.
    const bool committed = CommitEdits();
    Guarded(this, [this, committed] {
        host_.SaveTreeState();
        if (committed && list_.RowCount() > 0) {
            list_.SelectRow(0, false);
            ShowSelectedClip();
        }
    });
}

void TClipViewer::ApplyPicture() {
    shownImage_ = picture_.Kind() == TImageCache::TKind::Metafile
                      ? MetafileStandIn(picture_.PictureSize())
                      : picture_.Bitmap();
    ImageViewer->setPixmap(QPixmap::fromImage(shownImage_));
    SetImageScale(int(imageScale_));
}

bool TClipViewer::ReleasePicture() {
    if (picture_.IsEmpty() && shownImage_.isNull()) {
        return false;
    }
    picture_.Clear();
    shownImage_ = QImage();
    ImageViewer->clear();
    return true;
}

void TClipViewer::SetImageScale(int mode) {
    imageScale_ = mode == 1   ? TImageScale::Fit
                  : mode == 2 ? TImageScale::Stretch
                              : TImageScale::ActualSize;
    LayoutPicture();
}

void TClipViewer::LayoutPicture() {
    const QSize pane = ImageView->viewport()->size();
    switch (imageScale_) {
        case TImageScale::ActualSize:
            ImageViewer->setScaledContents(false);
            imageHost_->resize(shownImage_.size());
            ImageViewer->setGeometry(QRect(QPoint(0, 0), shownImage_.size()));
            break;
        case TImageScale::Stretch:
            ImageViewer->setScaledContents(true);
            imageHost_->resize(pane);
            ImageViewer->setGeometry(QRect(QPoint(0, 0), pane));
            break;
        case TImageScale::Fit:
            ImageViewer->setScaledContents(true);
            imageHost_->resize(pane);
            ImageViewer->setGeometry(::FitImageToPane(shownImage_.size(), pane));
            break;
    }
}

void TClipViewer::FitImageToPane() {
    if (imageScale_ == TImageScale::Fit) {
        LayoutPicture();
    }
}

bool TClipViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageView->viewport() && event->type() == QEvent::Resize &&
        imageScale_ != TImageScale::ActualSize) {
        LayoutPicture();
    }
    return QWidget::eventFilter(watched, event);
}

void TClipViewer::EditorSelectionChanged() {
    if (editorFocus_) {
        const bool on = EditBar->CopyButton->isEnabled();
        emit CommandStatesChanged(
            {{QStringLiteral("mnuCopy"), on}, {QStringLiteral("mnuCut"), on}});
    }
}

void TClipViewer::mnuCopyClick() {
    if (editorFocus_) {
        EditView->copy();
    } else if (const auto id = list_.SelectedClipId()) {
        host_.CopyClip(*id);
    }
}

void TClipViewer::vpCopyClick() {
    if (!EditView->isHidden()) {
        if (EditView->textCursor().hasSelection()) {
            EditView->copy();
        } else if (const auto id = list_.SelectedClipId()) {
            host_.CopyClip(*id);
        }
    } else if (BrowserShown()) {
        browser_->CopySelection();
    } else if (!picture_.IsEmpty()) {
        host_.CopyPicture(picture_);
    }
}

void TClipViewer::mnuCutClick() {
    if (editorFocus_) {
        EditView->cut();
    } else if (const auto id = list_.SelectedClipId()) {
        host_.CopyClip(*id);
        host_.DeleteSelectedClips();
    }
}

void TClipViewer::mnuPasteClick() {
    if (!EditView->isHidden()) {
        EditView->paste();
    } else if (!memoComments->isHidden()) {
        memoComments->paste();
    }
}

void TClipViewer::mnuUndoClick() {
    EditView->undo();
}

void TClipViewer::Undo1Click() {
    if (reformatBackup_) {
        host_.RestoreReformatBackup();
        reformatBackup_ = false;
        // The text before Reformat is back: it replaces whatever was stored since.
        EditView->document()->setModified(true);
    } else {
        EditView->undo();
    }
}

void TClipViewer::mnuFontClick() {
    if (EditView->isHidden()) {
        return;
    }
    QFontDialog dialog(EditView->currentFont(), this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    if (hwui::ExecDialog(dialog) == QDialog::Accepted) {
        QTextCharFormat f;
        f.setFont(dialog.selectedFont());
        EditView->mergeCurrentCharFormat(f);
    }
    SetActiveTab(kClipTab);
    tc1Change(false);
    EditView->setFocus();
}

void TClipViewer::SpellcheckClip1Click() {
    if (!spellChecker_ || EditView->isHidden() || !ShowWholeClip()) {
        return;
    }
    RunSpellCheck(*EditView, *spellChecker_, this);
}

void TClipViewer::ToggleClipComments() {
    SetActiveTab(ActiveTab() == kClipTab ? kCommentsTab : kClipTab);
    tc1Change(false);
}

void TClipViewer::SetWordWrap(bool on) {
    EditView->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    EditView->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    EditView->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TClipViewer::SetCommentFont(const QString& family, int pointSize) {
    QFont f(family);
    if (pointSize > 0) {
        f.setPointSize(pointSize);
    }
    memoComments->setFont(f);
}

void TClipViewer::SetSpellChecker(TSpellChecker* checker) {
    highlighter_.reset();
    spellChecker_ = checker;
    SetLiveSpelling(liveSpelling_);
}

void TClipViewer::SetLiveSpelling(bool on) {
    liveSpelling_ = on;
    if (on && spellChecker_) {
        if (!highlighter_) {
            highlighter_ = std::make_unique<TSpellHighlighter>(
                *spellChecker_, spellingPaused_ ? nullptr : EditView->document());
        }
    } else {
        highlighter_.reset();
    }
}

void TClipViewer::SetBrowserPane(IBrowserPane* pane) {
    if (!pane || browser_) {
        return;
    }
    browser_ = pane;
    QWidget* page = pane->PaneWidget();
    page->hide();
    static_cast<QVBoxLayout*>(layout())->addWidget(page, 1);
    tc1->addTab(QStringLiteral("Web Browser"));
}

bool TClipViewer::BrowserShown() const {
    return browser_ && ActiveTab() == kWebTab && !browser_->PaneWidget()->isHidden();
}

void TClipViewer::mnuViewHTMLClick() {
    if (!browser_) {
        return;
    }
    Guarded(this, [this] {
        ShowWholeClip();
        browser_->LoadHTMLIntoBrowser(
            browser::ViewAsHtmlSource(memoComments->toPlainText(), EditView->toPlainText()));
    });
    SetActiveTab(kWebTab);
    tc1Change(false);
}
