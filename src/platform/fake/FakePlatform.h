#pragma once
// An in-memory desktop for tests: it records what the logic asks for and lets a test script
// what the desktop answers. Every field is public on purpose.
#include <QHash>
#include <QMap>
#include <map>

#include "platform/AtomTable.h"
#include "platform/Platform.h"

namespace platform {

class FakeInstance : public IInstance {
  public:
    bool Acquire(const QString& name) override;
    bool Broadcast(const QString& name, const QString& message) override;
    void SetMessageHandler(std::function<void(const QString&)> handler) override;
    void Release() override;

    bool alreadyRunning = false;  // what Acquire meets
    bool acquired = false;
    QStringList broadcasts;
    bool firstAnswers = true;  // what Broadcast meets
    std::function<void(const QString&)> handler;
    void SetRequestHandler(RequestHandler h) override { requestHandler = std::move(h); }
    RequestHandler requestHandler;
};

class FakeClipboardWatch : public IClipboardWatch {
  public:
    bool AddListener(std::function<void()> onChange) override;
    bool JoinViewerChain(std::function<void()> onChange) override;
    void LeaveViewerChain() override { inChain = false; }
    void RemoveListener() override { listening = false; }
    void Change() {
        if (onChange)
            onChange();
    }

    bool hasListener = true;
    bool listening = false;
    bool inChain = false;
    std::function<void()> onChange;
};

class FakeClipboard : public IClipboard {
  public:
    bool OwnedByUs() const override { return ownedByUs; }
    bool MarkedSecret() const override { return secret; }
    bool HasFormat(ClipFormat format) const override;
    QString ReadText() const override { return content.text.value_or(QString()); }
    QByteArray ReadRichText() const override { return content.rtf.value_or(QByteArray()); }
    QByteArray ReadHtmlFormat() const override { return html; }
    QImage ReadBitmap() const override { return content.bitmap.value_or(QImage()); }
    QByteArray ReadMetafile() const override { return content.emf.value_or(QByteArray()); }
    QStringList ReadDroppedFiles() const override { return content.files.value_or(QStringList()); }
    void Write(const ClipboardWrite& c) override;
    ClipboardReadProblem ReadProblem() const override { return problem; }

    ClipboardWrite content;
    ClipboardReadProblem problem;
    QByteArray html;
    bool ownedByUs = false;
    bool secret = false;
    int writes = 0;
};

class FakeHotkeys : public IHotkeys {
  public:
    struct Key {
        quint32 modifiers;
        quint32 virtualKey;
    };
    bool Register(quint16 id, quint32 modifiers, quint32 virtualKey) override;
    void Unregister(quint16 id) override { registered.erase(id); }
    void SetHandler(std::function<void(quint16)> h) override { handler = std::move(h); }
    quint16 AddAtom(const QString& name) override { return atoms.Add(name); }
    void DeleteAtom(quint16 atom) override { atoms.Delete(atom); }
    void Press(quint16 id) {
        if (handler)
            handler(id);
    }

    std::map<quint16, Key> registered;
    QList<QPair<quint32, quint32>> takenByOthers;  // (modifiers, key) another program owns
    QStringList log;                               // "reg 49152 6 65", "unreg 49152"
    AtomTable atoms;
    std::function<void(quint16)> handler;
};

class FakeKeyboard : public IKeyboard {
  public:
    KeyForChar CharToKey(char32_t ch) override;
    quint32 VirtualKeyToScanCode(quint32 vk) override { return vk & 0xFF; }
    void InjectKey(quint32 vk, bool press) override;
    void InjectUnmappedChar(char32_t ch) override;
    void InjectLeftClick() override { events << QStringLiteral("click"); }
    std::vector<quint32> HeldModifierKeys() override;
    bool CapsLockOn() override { return capsLock; }

    QStringList events;                  // "down 17", "up 86", "char é", "click"
    QHash<char32_t, KeyForChar> layout;  // overrides; else US-like defaults
    // Keys down now: what InjectKey pressed and has not released, and what a test says the
    // user holds.
    QList<quint32> down;
    bool capsLock = false;  // a press of the Caps Lock key (0x14) switches it
};

class FakeWindows : public IWindows {
  public:
    struct Window {
        QString text;
        QString className;
        WinId parent = 0;
        bool visible = true;
        bool minimised = false;
        QRect rect;
        qint64 pid = 0;
        QString exe;
    };
    WinId Foreground() override { return foreground; }
    bool SetForeground(WinId w) override;
    void RaiseWithoutMove(WinId w) override { log << QStringLiteral("raise %1").arg(w); }
    bool IsMinimised(WinId w) override { return windows.value(w).minimised; }
    void Restore(WinId w) override;
    void Show(WinId w) override;
    void Hide(WinId w) override;
    quint64 ThreadOf(WinId w) override { return w; }
    bool AttachInput(quint64, quint64, bool) override { return true; }
    std::optional<QPoint> CaretPosition() override { return caret; }
    WinId FocusWindow() override { return foreground; }
    QRect Rect(WinId w) override { return windows.value(w).rect; }
    QString Text(WinId w) override { return windows.value(w).text; }
    QString ClassName(WinId w) override { return windows.value(w).className; }
    WinId Parent(WinId w) override { return windows.value(w).parent; }
    bool IsVisible(WinId w) override { return windows.value(w).visible; }
    std::vector<WinId> TopLevelWindows() override;
    std::vector<WinId> Descendants(WinId w) override;
    qint64 ProcessOf(WinId w) override { return windows.value(w).pid; }
    QString ExecutablePath(WinId w) override { return windows.value(w).exe; }
    bool WatchForeground(std::function<void(bool)> changed) override {
        if (!reportsChanges)
            return false;
        watcher = std::move(changed);
        return true;
    }
    void StopWatchingForeground() override { watcher = nullptr; }

    QMap<WinId, Window> windows;
    // Whether the desktop reports foreground changes; a test reports one through `watcher`.
    bool reportsChanges = false;
    std::function<void(bool)> watcher;
    WinId foreground = 0;
    std::optional<QPoint> caret;
    QStringList log;
};

class FakeBrowserAddress : public IBrowserAddress {
  public:
    QString RequestWindowInfo(const QString& service, const QString&) override {
        return replies.value(service);
    }
    QHash<QString, QString> replies;
};

class FakeShell : public IShell {
  public:
    bool OpenWithDefaultHandler(const QString& a) override {
        opened << a;
        return true;
    }
    TaskbarEdge TaskbarEdgeOf() override { return taskbarEdge; }
    QRect TaskbarRect() override { return taskbarRect; }
    QString AppDataFolder() override { return appData; }
    QString ProgramFolder() override { return programFolder; }
    QString BrowseForFolder(QWidget*, const QString&, const QString&) override {
        return browseAnswer;
    }

    QStringList opened;
    TaskbarEdge taskbarEdge = TaskbarEdge::Bottom;
    QRect taskbarRect;
    QString appData;
    QString programFolder;
    QString browseAnswer;
};

class FakeNotificationArea : public INotificationArea {
  public:
    bool Available() override { return available; }
    bool available = true;
};

class FakeRegistry : public IRegistry {
  public:
    std::optional<QString> ReadString(const QString& key, const QString& name) override;
    bool WriteString(const QString& key, const QString& name, const QString& value) override;
    bool DeleteValue(const QString& key, const QString& name) override;

    // key + "|" + name → value; a value in `nonString` reads as not a string
    QMap<QString, QString> values;
    QStringList nonString;
    QStringList writes;
};

class FakeSecrets : public ISecrets {
  public:
    TSecretResult Protect(const QString& plain) override;
    TSecretResult Unprotect(const QString& stored) override;

    // Non-empty: protecting a password, or opening a protected value, fails with this text.
    QString protectError;
    QString unprotectError;
};

class FakeSound : public ISound {
  public:
    void PlayWav(const QString& path) override { played << path; }
    QStringList played;
};

class FakePrinting : public IPrinting {
  public:
    bool HasPrinter() override { return hasPrinter; }
    bool hasPrinter = false;
};

class FakeMessages : public IMessages {
  public:
    void ProcessPending() override { ++calls; }
    int calls = 0;
};

class FakeAutostart : public IAutostart {
  public:
    bool IsEnabled(const QString& name) override { return entries.contains(name); }
    bool Enable(const QString& name, const QString& command) override {
        entries[name] = command;
        return true;
    }
    bool Disable(const QString& name) override {
        entries.remove(name);
        return true;
    }
    QMap<QString, QString> entries;
};

class FakePlatform : public IPlatform {
  public:
    IInstance& Instance() override { return instance; }
    IClipboardWatch& ClipboardWatch() override { return watch; }
    IClipboard& Clipboard() override { return clipboard; }
    IHotkeys& Hotkeys() override { return hotkeys; }
    IKeyboard& Keyboard() override { return keyboard; }
    IWindows& Windows() override { return windows; }
    IBrowserAddress& BrowserAddress() override { return browser; }
    IShell& Shell() override { return shell; }
    INotificationArea& NotificationArea() override { return tray; }
    IRegistry& Registry() override { return registry; }
    ISecrets& Secrets() override { return secrets; }
    ISound& Sound() override { return sound; }
    IPrinting& Printing() override { return printing; }
    IMessages& Messages() override { return messages; }
    IAutostart& Autostart() override { return autostart; }

    FakeInstance instance;
    FakeClipboardWatch watch;
    FakeClipboard clipboard;
    FakeHotkeys hotkeys;
    FakeKeyboard keyboard;
    FakeWindows windows;
    FakeBrowserAddress browser;
    FakeShell shell;
    FakeNotificationArea tray;
    FakeRegistry registry;
    FakeSecrets secrets;
    FakeSound sound;
    FakePrinting printing;
    FakeMessages messages;
    FakeAutostart autostart;
};

}  // namespace platform
