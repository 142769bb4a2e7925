#pragma once
// Carrying a stored clip back out: the clipboard write, MagicPaste, window activation, the
// window tracker and the search for a window by its title.

#include <QPoint>
#include <QString>

#include "paste/ClipHotkeys.h"
#include "platform/Platform.h"

class TClipStore;
class TClips;
class TEditCache;
class TImageCache;
class TSendKeys;
struct TSettings;

// What delivery needs from the main window.
class IPasteHost {
  public:
    virtual ~IPasteHost() = default;
    virtual platform::WinId MainWindowId() = 0;
    // Any window of this program that is not the main window (dialogs, the picker, a hidden
    // helper window); such windows never become the MagicPaste target.
    virtual bool IsOwnWindow(platform::WinId w) = 0;
    virtual void SetSkipNextCapture() = 0;
    // The clip editor and the comments box, so that a stray Ctrl+V changes nothing in them.
    virtual void SetEditorsReadOnly(bool on) = 0;
    virtual QString StatusPanelText(int panel) = 0;
    virtual void SetStatusPanelText(int panel, const QString& text) = 0;
    virtual void SetMagicPasteChecked(bool on) = 0;
};

struct TPasteServices {
    TClipStore& store;
    TClips& clips;
    TEditCache& editCache;
    TImageCache& imageCache;
    platform::IPlatform& platform;
    TClipHotkeys& hotkeys;
    TSendKeys& sender;
    const TSettings& settings;
};

class TPasteDelivery : public IClipHotkeyHost {
  public:
    static constexpr int kMaxTitle = 254;

    TPasteDelivery(TPasteServices services, IPasteHost& host);

    // IClipHotkeyHost
    bool MagicPaste() const override { return magicPaste_; }
    void SetMagicPaste(bool on) override { magicPaste_ = on; }
    // Places the clip with ROWID `rowId` on the clipboard and, with MagicPaste on, pastes it
    // into the MagicPaste target. False when nothing was written (no such row, unknown type,
    // empty file list).
    bool CopyClip(const QString& rowId) override;
    void ActivateMagicPasteTarget() override;

    // Toggles MagicPaste, stores the setting at once and keeps the status text in step.
    void mnuMagicPasteClick();

    // Brings `w` to the front. When the caret of the application in front can be read, it is
    // written to `caret` (screen coordinates).
    void MakeWindowActive(platform::WinId w, QPoint* caret = nullptr);

    // The first visible window, top-level windows each before their descendants, whose text
    // equals `title` exactly; 0 when none.
    platform::WinId HandleFromTitle(const QString& title);

    // The rule action: Ctrl+V into the window titled `title`, then back to the window that
    // was in front. False when no such window exists.
    bool PasteIntoWindow(const QString& title);

    // The window tracker, run by TForegroundTracker when the window in front or its title
    // changes.
    void Timer1Timer();

    // Title fragment that marks the system browser's windows; found at start-up by capture.
    void SetIeTitleMarker(const QString& marker) { ieTitleMarker_ = marker; }

    platform::WinId MagicPasteTarget = 0;
    QString CurrentBrowserURL;

  private:
    bool WriteClip(const QString& type, const QByteArray& payload);
    void MagicPasteInto();
    QString AddressBarScan(const QString& title);
    QString WindowText(platform::WinId w);

    TPasteServices s_;
    IPasteHost& host_;
    bool magicPaste_ = false;
    bool scanBusy_ = false;
    QString ieTitleMarker_;
};

// The file names of a "Drop Files" clip's text, one a line; blank lines name nothing.
QStringList DropFileNames(const QString& text);
