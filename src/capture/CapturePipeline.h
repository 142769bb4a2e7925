#pragma once
// Turns one clipboard change into at most one stored clip.

#include <QString>
#include <QTimer>
#include <deque>
#include <optional>

#include "capture/ClipboardSnapshot.h"
#include "platform/Platform.h"
#include "rules/Replacements.h"
#include "store/Clips.h"

class EStoreError;
class TClipStore;
class TEditCache;
class TImageCache;
class TRulesSwitch;
struct TSettings;

// What capture needs from the main window.
class ICaptureHost : public IRuleMessages {
  public:
    // The main window is the foreground window.
    virtual bool MainWindowInFront() = 0;
    // The built-in web browser exists and is visible.
    virtual bool BrowserVisible() = 0;
    // The window tracker's last answer from the foreground browser (may be a window-info
    // reply: "address","title").
    virtual QString CurrentBrowserURL() = 0;
    // The address of the page the built-in browser shows.
    virtual QString BuiltInBrowserURL() = 0;
    virtual QString DefaultCategoryId() = 0;
    // A clip was stored in `categoryId`: put the new row on top of the list when that
    // category is shown (or select the row that received appended text) and show it.
    virtual void ShowAddedClip(const TAddClipResult& result, const QString& categoryId) = 0;
    // The clip list forgets the row it showed last, so the next selection reloads the viewer.
    virtual void ForgetShownRow() = 0;
    // The window tracker's timer.
    virtual void PauseWindowTracker() = 0;
    virtual void ResumeWindowTracker() = 0;
    virtual void MakeWindowActive(platform::WinId window) = 0;
    // Types a keystroke string through the keystroke sender, with the paste-picker hotkey
    // released around it.
    virtual void SendKeystrokes(const QString& keys) = 0;
    // Both "Capture On" check marks.
    virtual void SetCaptureChecked(bool on) = 0;
    // What became of a copy that could not be stored at once: the status bar shows `text`,
    // and so does the notification area while the window is hidden. An empty text takes the
    // last report back.
    virtual void ReportCapture(const QString& text, bool problem) = 0;
};

struct TCaptureServices {
    TClipStore& store;
    TClips& clips;
    TEditCache& editCache;
    TImageCache& imageCache;
    const TSettings& settings;
    const TRulesSwitch& rules;
    platform::IWindows& windows;
    platform::ISound& sound;
    platform::IMessages& messages;
};

// How a capture ended; for the caller's information and for tests.
enum class TCaptureEnd {
    Stored,
    Secret,
    NotOpened,
    NothingUsable,  // nothing offered, or offered but not obtainable, or file lists ignored
    Duplicate,
    TooLarge,
    IgnoredByRule,
    ReplacementFailed,
    PassedOver,  // its owner did not answer in time
    Pending,     // kept to be stored once the store takes it (another program holds it, full disk)
    NotStored,   // reported and dropped
};

// The source address and notes found in an "HTML Format" block.
struct THtmlSource {
    QString url;
    QString notes;
};
// The notes keep at most this many characters of the HTML; a page copied whole stays a page
// of notes, not megabytes of them.
inline constexpr qsizetype kMaxHtmlNotesChars = 256 * 1024;
THtmlSource ParseHtmlFormat(const QByteArray& block);
// The address in a browser window-info reply: the text inside the first pair of double
// quotes, or the whole value when it has none.
QString UrlFromWindowInfo(const QString& reply);
// The address a text starts with ("http://", "mailto:", "https://", "ftp://", case as
// written), cut at its first space; empty otherwise.
QString UrlFromText(const QString& name);
// No system browser marker exists here; only the AltIE setting names a browser by title.
QString ReadIETitleMarker();

class TCapturePipeline {
  public:
    TCapturePipeline(TCaptureServices services, ICaptureHost& host);

    // Never raises: a copy that cannot be stored is reported, and one that may be stored
    // later is kept.
    TCaptureEnd CapturePipeline(const TClipboardSnapshot& snapshot);
    // CapturePipeline for a copy whose category was chosen by the user: the rules still
    // decide everything else (ignore, replacements, comments, paste).
    TCaptureEnd CaptureInto(const TClipboardSnapshot& snapshot, const QString& categoryId);
    // The clip the last stored copy made or appended to; 0 before any.
    qint64 LastStoredClipId() const { return lastStoredClipId_; }

    // Stores the copies kept waiting, oldest first, until one fails again. Runs by itself a
    // short while after a failure; also before every new copy and when the watch ends.
    void RetryPending();
    size_t PendingCount() const { return pending_.size(); }
    static constexpr int kRetryIntervalMs = 2000;
    static constexpr size_t kMaxPending = 100;
    static constexpr qint64 kMaxPendingBytes = 64 * 1024 * 1024;

    // Reports a capture that ended with an error outside the store.
    void ReportFailure(const QString& reason);

    // The plain text of the last text-type capture; an identical copy is not captured again.
    const QString& LastCapturedText() const { return lastCapturedText_; }
    // Deleting clips clears it, so their text can be captured again.
    void ClearLastCapturedText() { lastCapturedText_.clear(); }

  private:
    struct TStaged {
        QString name;
        qint64 size = 0;
        QString type;
        int kind = 0;
        bool textLimit = false;
    };
    TCaptureEnd Capture(const TClipboardSnapshot& snapshot, QString& pasteWindow);
    QString SourceAddress(const TClipboardSnapshot& snapshot, QString& notes);
    std::optional<TStaged> Stage(const TClipboardSnapshot& snapshot, QString& url,
                                 TCaptureEnd& end);
    std::optional<TStaged> StageBitmap(const QImage& image);
    std::optional<TStaged> StageMetafile(const QByteArray& emf);
    bool Duplicate(const QString& remembered);
    void PasteIntoWindow(const QString& title);

    struct TPendingCopy {
        TClipDraft draft;
        QString categoryId;
    };
    TCaptureEnd StoreCopy(TPendingCopy copy);
    bool Keep(TPendingCopy copy);
    void Stored(const TPendingCopy& copy, const TAddClipResult& result);
    QString Reason(const EStoreError& error) const;
    QString categoryOverride_;
    qint64 lastStoredClipId_ = 0;
    void Report(const QString& text, bool problem);
    TCaptureEnd ReportReadProblem(const platform::ClipboardReadProblem& problem);

    TCaptureServices s_;
    ICaptureHost& host_;
    QString lastCapturedText_;
    std::deque<TPendingCopy> pending_;
    qint64 pendingBytes_ = 0;
    bool retrying_ = false;
    bool reportShown_ = false;
    QTimer retryTimer_;
};
