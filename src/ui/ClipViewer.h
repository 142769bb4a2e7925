#pragma once
// The clip viewer of the main window: the tab control `tc1` over the rich-text editor
// `EditView` with its toolbar, the picture pane `ImageView`, the comments `memoComments` and,
// when the browser exists, the "Web Browser" page.
// It shows the list's selected clip and writes edits and comments back to the store.

#include <QByteArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QTextEdit>
#include <QWidget>
#include <memory>
#include <optional>

#include "store/ImageCache.h"
#include "ui/BrowserPane.h"
#include "ui/ClipList.h"

class QPushButton;
class QTabBar;
class TClips;
class TEditorToolbar;
class TSpellChecker;
class TSpellHighlighter;

// The placement of a picture in the fit mode: the largest whole percentage up to 100 at which
// it keeps 10 pixels clear of the pane's size, centred with a 5-pixel allowance.
QRect FitImageToPane(QSize picture, QSize pane);

enum class TImageScale { ActualSize = 0, Fit = 1, Stretch = 2 };

// The "http://" address under a character of a line: [start, end) in the line, or nothing.
struct TLinkSpan {
    int start = -1;
    int end = -1;
    bool Contains(int column) const { return start >= 0 && column >= start && column < end; }
};
TLinkSpan LinkInLine(const QString& line);

// What the viewer needs from the main window around it.
class IClipViewerHost {
  public:
    virtual ~IClipViewerHost() = default;
    // CopyClip of the selected clip (mnuCopy without the editor's focus).
    virtual void CopyClip(qint64 clipId) = 0;
    // Puts the shown picture on the clipboard in its own kind.
    virtual void CopyPicture(const TImageCache& picture) = 0;
    virtual void DeleteSelectedClips() = 0;
    // Opens an address from the editor (LaunchURL).
    virtual void LaunchURL(const QString& address) = 0;
    // mnuURLOnSelect is checked.
    virtual bool URLOnSelect() const = 0;
    // Opens an address with the desktop's handler or the browser, by URLLaunch.
    virtual void OpenClipURL(const QString& address) = 0;
    virtual void FullPane() = 0;
    // The window's first activation is over.
    virtual bool FirstActivationOver() const = 0;
    // Stores the category tree's state (Save1).
    virtual void SaveTreeState() = 0;
    // Loads the content saved by Reformat back into the editor and deletes the backup.
    virtual void RestoreReformatBackup() = 0;
};

// The rich-text editor: links under the pointer, write-back on leaving.
class TEditView : public QTextEdit {
    Q_OBJECT

  public:
    explicit TEditView(QWidget* parent = nullptr);
    // The address under the pointer when the hand shows.
    QString LinkUnderPointer() const { return link_; }
    bool HandShown() const { return !link_.isEmpty(); }
    // Finds the address at a point of the viewport (also used by tests).
    QString LinkAt(const QPoint& viewportPos) const;
    void RestoreCursor();

  signals:
    void Entered();
    void Left();
    void LinkClicked(const QString& address);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QString link_;
};

class TCommentsMemo : public QPlainTextEdit {
    Q_OBJECT

  public:
    using QPlainTextEdit::QPlainTextEdit;

  signals:
    void Left();

  protected:
    void focusOutEvent(QFocusEvent* event) override;
};

class TClipViewer : public QWidget {
    Q_OBJECT

  public:
    enum TTab { kClipTab = 0, kCommentsTab = 1, kWebTab = 2 };

    TClipViewer(TClips& clips, TClipList& list, IClipViewerHost& host, QWidget* parent = nullptr);
    ~TClipViewer() override;

    // Handlers named as in the window.
    void lstDetailsClick();
    void ShowSelectedClip();
    // The picture of a clip just stored, for the next showing of that clip only: reading a
    // large bitmap back and decoding it again would hold the window for seconds.
    void OfferPicture(qint64 clipId, const QImage& picture);
    void tc1Change(bool fromTabControl);
    void EditViewExit();
    void memoCommentsExit();
    // Writes what was changed in the editor and the comments back to the clip they were
    // loaded from. False when a write failed; the changes then stay in the panes.
    bool CommitEdits();
    void Save1Click();
    void FitImageToPane();
    // View as HTML: the comments or the editor's text as a page on the Web Browser tab.
    void mnuViewHTMLClick();
    // No clip: empty editor on the Clip tab.
    void ResetViewer();
    // A text clip longer than the show limit is shown in part, read-only, with a notice; this
    // loads all of it (after writing back what was changed in the part). False when the
    // write-back failed and the part stays.
    bool ShowWholeClip();
    // The editor holds only the beginning of the loaded clip.
    bool PartShown() const { return partShown_; }
    // Characters shown of a long clip before the rest is asked for.
    void SetShowLimit(qsizetype chars) { showLimit_ = chars; }
    static constexpr qsizetype kDefaultShowLimit = 100000;

    // Clipboard and editing commands.
    void mnuCopyClick();
    void vpCopyClick();
    void mnuCutClick();
    void mnuPasteClick();
    void mnuUndoClick();
    void Undo1Click();
    void mnuFontClick();
    void SpellcheckClip1Click();
    void ToggleClipComments();

    // Options.
    void SetImageScale(int mode);
    TImageScale ImageScale() const { return imageScale_; }
    void SetWordWrap(bool on);
    void SetCommentFont(const QString& family, int pointSize);
    void SetSpellChecker(TSpellChecker* checker);
    void SetLiveSpelling(bool on);
    // Adds the "Web Browser" tab with its page; without a call the viewer has two tabs.
    void SetBrowserPane(IBrowserPane* pane);
    bool LiveSpelling() const { return liveSpelling_; }

    // Part of Reformat: set after the editor's content was saved, cleared by every edit.
    void SetReformatBackup(bool on) { reformatBackup_ = on; }
    bool ReformatBackup() const { return reformatBackup_; }

    // The text of `clipId` changed in the store: shown again when it is the loaded clip.
    void ReloadLoadedClip(qint64 clipId);
    // The properties dialog stored `notes` for a clip: shown when it is the loaded one.
    void NotesStored(qint64 clipId, const QString& notes);

    // State.
    // The clip the panes were filled from; edits go back to it alone.
    std::optional<qint64> LoadedClipId() const { return loadedId_; }
    bool TextClipLoaded() const { return textClipLoaded_; }
    bool EditorHasFocus() const { return editorFocus_; }
    int ActiveTab() const;
    void SetActiveTab(int tab);
    const TImageCache& Picture() const { return picture_; }
    // Lets go of the decoded picture and its screen copy (megabytes each) while nobody sees
    // them; false when none was held. Showing the clip again loads it anew.
    bool ReleasePicture();
    bool BrowserAvailable() const { return browser_ != nullptr; }
    // The Web Browser tab is active and its page shown.
    bool BrowserShown() const;

    // The panes.
    QTabBar* tc1 = nullptr;
    TEditorToolbar* EditBar = nullptr;
    TEditView* EditView = nullptr;
    QScrollArea* ImageView = nullptr;
    QLabel* ImageViewer = nullptr;
    TCommentsMemo* memoComments = nullptr;
    // Above the editor while a clip is shown in part.
    QWidget* PartNotice = nullptr;
    QLabel* lblPartNotice = nullptr;
    QPushButton* btnShowAll = nullptr;

  signals:
    void CommandStatesChanged(const TCommandStates& states);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool ImageShown() const;
    void ShowImagePane(bool on);
    void ApplyPicture();
    void LayoutPicture();
    void EditorSelectionChanged();
    // Fills the editor from a text payload, up to `limit` characters (below 0: all).
    void LoadText(const QByteArray& payload, qsizetype limit);
    void UpdatePartNotice();
    bool WriteBackEditor();
    bool WriteBackComments();
    // The panes no longer hold a clip: nothing typed there could be kept.
    void ForgetLoadedClip();

    TClips& clips_;
    TClipList& list_;
    IClipViewerHost& host_;
    TImageCache picture_;
    QImage shownImage_;
    qint64 offeredId_ = 0;
    QImage offeredPicture_;
    QWidget* imageHost_ = nullptr;
    TImageScale imageScale_ = TImageScale::ActualSize;
    bool imagePaneShown_ = false;
    bool textClipLoaded_ = false;
    std::optional<qint64> loadedId_;
    bool editorFocus_ = false;
    bool reformatBackup_ = false;
    bool liveSpelling_ = true;
    // A clip shown in part: its whole payload, and where the shown part ends in its text.
    bool partShown_ = false;
    QByteArray partPayload_;
    int partEnd_ = 0;
    qsizetype showLimit_ = kDefaultShowLimit;
    // A long clip is shown whole: live spelling leaves it alone.
    bool spellingPaused_ = false;
    TSpellChecker* spellChecker_ = nullptr;
    IBrowserPane* browser_ = nullptr;
    std::unique_ptr<TSpellHighlighter> highlighter_;
};
