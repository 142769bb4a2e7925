#pragma once
// The desktop services the logic needs, one abstract class per group. The logic speaks only
// to these; src/platform/x11 implements them for Linux/X11 and src/platform/fake for tests.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/InstanceFrames.h"

class QWidget;

namespace platform {

using WinId = quint64;  // 0 is "no window"

// ---- Instance -------------------------------------------------------------------------
class IInstance {
  public:
    virtual ~IInstance() = default;
    // Claims the single-instance name. False when another copy already holds it.
    virtual bool Acquire(const QString& name) = 0;
    // Sends `message` to the copy holding the name (the second-start broadcast). False when
    // that copy could not be reached.
    virtual bool Broadcast(const QString& name, const QString& message) = 0;
    // Called on the UI thread with each message another copy sent.
    virtual void SetMessageHandler(std::function<void(const QString&)> handler) = 0;
    virtual void Release() = 0;

    // Commands: one request and one answer per connection. The reply may be called later (a
    // command that waits for the user); once, and not at all is allowed too.
    using Reply = std::function<void(const InstanceAnswer&)>;
    using RequestHandler = std::function<void(const InstanceRequest&, Reply)>;
    // Called on the UI thread with each command another process sent. Until one is set,
    // requests wait.
    virtual void SetRequestHandler(RequestHandler handler) { (void)handler; }
    enum class RequestResult {
        Answered,
        NotRunning,  // no copy holds the name
        NoAnswer,    // a copy holds it but did not answer (in time, or at all); see `problem`
    };
    // Sends `request` to the copy holding the name and waits up to `answerMs` for its answer.
    virtual RequestResult Request(const QString& name, const InstanceRequest& request, int answerMs,
                                  InstanceAnswer& answer, QString& problem) {
        (void)name, (void)request, (void)answerMs, (void)answer, (void)problem;
        return RequestResult::NotRunning;
    }
};

// ---- Clipboard watch ------------------------------------------------------------------
class IClipboardWatch {
  public:
    virtual ~IClipboardWatch() = default;
    // Format-listener mode. False when the system has none (then the viewer chain is used).
    virtual bool AddListener(std::function<void()> onChange) = 0;
    // Viewer-chain mode: join, forward and leave. Only systems without a listener use it.
    virtual bool JoinViewerChain(std::function<void()> onChange) = 0;
    virtual void LeaveViewerChain() = 0;
    virtual void RemoveListener() = 0;
};

// ---- Clipboard data -------------------------------------------------------------------
// What the clipboard holds, in the Windows notions the logic is written against.
enum class ClipFormat { Text, RichText, Html, Bitmap, Metafile, DroppedFiles };

struct ClipboardWrite {
    std::optional<QString> text;
    std::optional<QByteArray> rtf;
    std::optional<QImage> bitmap;
    std::optional<QByteArray> emf;
    std::optional<QStringList> files;
};

// How far another program's copy is read before it is given up (0: no ceiling).
struct ClipboardLimits {
    qint64 maxBytes = 32 * 1024 * 1024;   // text, rich text, HTML and the other formats
    qint64 maxPixels = 64 * 1000 * 1000;  // pictures, counted before they are decoded
};

// Why the copy a change notification is about could not be read.
struct ClipboardReadProblem {
    enum Kind { None, TimedOut, TooLarge };
    Kind kind = None;
    QString what;          // the format, for the user: "text", "rich text", "picture", ...
    qint64 size = 0;       // bytes, or pixels for a picture
    bool atLeast = false;  // the owner's transfer was cut off there: it holds more
    qint64 limit = 0;      // the ceiling it passed
    QSize pictureSize;
};

class IClipboard {
  public:
    virtual ~IClipboard() = default;
    // The ceilings for reading other programs' copies; applies to the next change.
    virtual void SetReadLimits(const ClipboardLimits& limits) { (void)limits; }
    // Set when the copy of the change being handled was too large or its owner too slow;
    // then nothing else of it can be read.
    virtual ClipboardReadProblem ReadProblem() const { return {}; }
    // The clipboard's current owner is this program.
    virtual bool OwnedByUs() const = 0;
    // A password manager marked the content as secret.
    virtual bool MarkedSecret() const = 0;
    virtual bool HasFormat(ClipFormat format) const = 0;
    virtual QString ReadText() const = 0;
    virtual QByteArray ReadRichText() const = 0;
    // A Windows-style "HTML Format" block (header with StartHTML..., SourceURL: when known).
    virtual QByteArray ReadHtmlFormat() const = 0;
    virtual QImage ReadBitmap() const = 0;
    virtual QByteArray ReadMetafile() const = 0;
    virtual QStringList ReadDroppedFiles() const = 0;
    virtual void Write(const ClipboardWrite& content) = 0;
};

// ---- Hotkeys --------------------------------------------------------------------------
// Modifier bits as Windows numbers them.
enum HotkeyModifier : quint32 { ModAlt = 1, ModControl = 2, ModShift = 4, ModWin = 8 };

// How system-wide hotkeys reach the program in this session.
enum class HotkeyWay {
    Program,  // the program registers them itself (X11)
    Desktop,  // the desktop's shortcut portal binds them and may change or refuse them
    None,     // not at all: the desktop's own key bindings run the command line instead
};

class IHotkeys {
  public:
    virtual ~IHotkeys() = default;
    // A system-wide hotkey for the UI thread; false when it cannot be had.
    virtual bool Register(quint16 id, quint32 modifiers, quint32 virtualKey) = 0;
    virtual void Unregister(quint16 id) = 0;
    virtual void SetHandler(std::function<void(quint16 id)> handler) = 0;
    // Local atoms: a reference-counted name table handing out 16-bit ids (0 on failure).
    virtual quint16 AddAtom(const QString& name) = 0;
    virtual void DeleteAtom(quint16 atom) = 0;
    virtual HotkeyWay Way() const { return HotkeyWay::Program; }
    // With the portal: the desktop's own words for the trigger of the hotkey registered under
    // the atom `name` ("Ctrl+Alt+A"); empty while it names none (not yet, or refused).
    virtual QString DesktopTrigger(const QString& name) const {
        (void)name;
        return {};
    }
};

// ---- Keyboard -------------------------------------------------------------------------
struct KeyForChar {
    bool found = false;  // the layout produces the character with some key
    quint32 virtualKey = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

class IKeyboard {
  public:
    virtual ~IKeyboard() = default;
    virtual KeyForChar CharToKey(char32_t ch) = 0;
    virtual quint32 VirtualKeyToScanCode(quint32 virtualKey) = 0;
    virtual void InjectKey(quint32 virtualKey, bool down) = 0;
    // Types a character the layout has no key for.
    virtual void InjectUnmappedChar(char32_t ch) = 0;
    virtual void InjectLeftClick() = 0;
    // The modifier keys held down right now (Shift, Ctrl, Alt, the system keys and AltGr,
    // left and right each on their own), as keys InjectKey takes.
    virtual std::vector<quint32> HeldModifierKeys() = 0;
    // Caps Lock is on: letters typed without Shift come out as capitals.
    virtual bool CapsLockOn() = 0;
};

// ---- Windows --------------------------------------------------------------------------
class IWindows {
  public:
    virtual ~IWindows() = default;
    virtual WinId Foreground() = 0;
    virtual bool SetForeground(WinId w) = 0;
    virtual void RaiseWithoutMove(WinId w) = 0;
    virtual bool IsMinimised(WinId w) = 0;
    virtual void Restore(WinId w) = 0;
    virtual void Show(WinId w) = 0;
    virtual void Hide(WinId w) = 0;
    virtual quint64 ThreadOf(WinId w) = 0;
    virtual bool AttachInput(quint64 fromThread, quint64 toThread, bool attach) = 0;
    virtual std::optional<QPoint> CaretPosition() = 0;  // screen coordinates
    virtual WinId FocusWindow() = 0;
    virtual QRect Rect(WinId w) = 0;
    virtual QString Text(WinId w) = 0;
    virtual QString ClassName(WinId w) = 0;
    virtual WinId Parent(WinId w) = 0;
    virtual bool IsVisible(WinId w) = 0;
    virtual std::vector<WinId> TopLevelWindows() = 0;
    virtual std::vector<WinId> Descendants(WinId w) = 0;
    virtual qint64 ProcessOf(WinId w) = 0;
    virtual QString ExecutablePath(WinId w) = 0;
    // Calls `changed(true)` (from the event loop, never inside another call) whenever the
    // foreground window or its title may have changed, until StopWatchingForeground, and
    // `changed(false)` once if the desktop stops reporting them. False, with nothing watched,
    // where the desktop reports no such changes: callers then have to ask.
    virtual bool WatchForeground(std::function<void(bool watching)> changed) {
        (void)changed;
        return false;
    }
    virtual void StopWatchingForeground() {}
};

// ---- Browser address ------------------------------------------------------------------
class IBrowserAddress {
  public:
    virtual ~IBrowserAddress() = default;
    // Asks a browser service for the topic "WWW_GetWindowInfo"; empty when none answers.
    virtual QString RequestWindowInfo(const QString& service, const QString& item) = 0;
};

// ---- Shell ----------------------------------------------------------------------------
enum class TaskbarEdge { None, Bottom, Top, Left, Right };

class IShell {
  public:
    virtual ~IShell() = default;
    virtual bool OpenWithDefaultHandler(const QString& addressOrFile) = 0;
    virtual TaskbarEdge TaskbarEdgeOf() = 0;
    virtual QRect TaskbarRect() = 0;
    // The per-user application-data folder; empty when the system cannot name it.
    virtual QString AppDataFolder() = 0;
    virtual QString ProgramFolder() = 0;
    virtual QString BrowseForFolder(QWidget* parent, const QString& caption,
                                    const QString& start) = 0;
};

// ---- Notification area ----------------------------------------------------------------
class INotificationArea {
  public:
    virtual ~INotificationArea() = default;
    virtual bool Available() = 0;
};

// ---- Registry -------------------------------------------------------------------------
class IRegistry {
  public:
    virtual ~IRegistry() = default;
    // `key` is a current-user path such as "Software\VORNEX\Hoardwell\Settings".
    // Reading answers nullopt when the value is missing or is not a string.
    virtual std::optional<QString> ReadString(const QString& key, const QString& name) = 0;
    virtual bool WriteString(const QString& key, const QString& name, const QString& value) = 0;
    virtual bool DeleteValue(const QString& key, const QString& name) = 0;
};

// ---- Secret protection ----------------------------------------------------------------
// A protected or opened secret, or why there is none (then `text` is empty).
struct TSecretResult {
    QString text;
    QString error;  // a sentence for the user; empty on success
    bool Ok() const { return error.isEmpty(); }
};

class ISecrets {
  public:
    virtual ~ISecrets() = default;
    // Protected form of `plain`, marked so that Unprotect can tell it from plain text. An empty
    // `plain` protects to empty. When it cannot be protected the answer is an error, never the
    // plain text.
    virtual TSecretResult Protect(const QString& plain) = 0;
    // A value not in protected form is answered as it is. A protected value that cannot be
    // opened (its key missing or changed, the value damaged) is an error, not an empty text.
    virtual TSecretResult Unprotect(const QString& stored) = 0;
};

// ---- Sound ----------------------------------------------------------------------------
class ISound {
  public:
    virtual ~ISound() = default;
    virtual void PlayWav(const QString& path) = 0;  // a file that cannot play is ignored
};

// ---- Printing -------------------------------------------------------------------------
class IPrinting {
  public:
    virtual ~IPrinting() = default;
    virtual bool HasPrinter() = 0;
};

// ---- Messages -------------------------------------------------------------------------
class IMessages {
  public:
    virtual ~IMessages() = default;
    virtual void ProcessPending() = 0;
};

// ---- Autostart ------------------------------------------------------------------------
class IAutostart {
  public:
    virtual ~IAutostart() = default;
    virtual bool IsEnabled(const QString& name) = 0;
    virtual bool Enable(const QString& name, const QString& command) = 0;
    virtual bool Disable(const QString& name) = 0;
};

// All groups together; the program picks one implementation at start.
class IPlatform {
  public:
    virtual ~IPlatform() = default;
    virtual IInstance& Instance() = 0;
    virtual IClipboardWatch& ClipboardWatch() = 0;
    virtual IClipboard& Clipboard() = 0;
    virtual IHotkeys& Hotkeys() = 0;
    virtual IKeyboard& Keyboard() = 0;
    virtual IWindows& Windows() = 0;
    virtual IBrowserAddress& BrowserAddress() = 0;
    virtual IShell& Shell() = 0;
    virtual INotificationArea& NotificationArea() = 0;
    virtual IRegistry& Registry() = 0;
    virtual ISecrets& Secrets() = 0;
    virtual ISound& Sound() = 0;
    virtual IPrinting& Printing() = 0;
    virtual IMessages& Messages() = 0;
    virtual IAutostart& Autostart() = 0;
};

}  // namespace platform
