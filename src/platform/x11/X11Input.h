#pragma once
// Global hotkeys and key injection on X11 (core key grabs and XTest on Qt's connection).

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <map>
#include <memory>
#include <vector>

#include "platform/AtomTable.h"
#include "platform/Platform.h"

class QTimer;
struct xcb_connection_t;

namespace platform {

namespace x11 {
struct Keymap;
}

// A "virtual key" at or above this base is the X keycode (vk - base) itself. CharToKey answers
// one for a key no Windows virtual key stands for, and InjectKey and Register accept it.
constexpr quint32 kX11KeycodeBase = 0x10000;

// Hotkeys as passive grabs on the root window, one per Lock/NumLock combination so that the
// state of those locks does not matter. A press is handed to the handler from the event
// loop, after the keyboard grab it started is let go: keys injected in answer then reach the
// focused window rather than us.
class X11Hotkeys : public IHotkeys, private QAbstractNativeEventFilter {
  public:
    X11Hotkeys() = default;
    ~X11Hotkeys() override;
    // False without an X connection, for a key the keymap lacks, for a combination another
    // program (or another id of ours) holds.
    bool Register(quint16 id, quint32 modifiers, quint32 virtualKey) override;
    void Unregister(quint16 id) override;
    void SetHandler(std::function<void(quint16)> handler) override {
        handler_ = std::move(handler);
    }
    quint16 AddAtom(const QString& name) override { return atoms_.Add(name); }
    void DeleteAtom(quint16 atom) override { atoms_.Delete(atom); }

  private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;  // X modifier mask
        quint16 lockMask = 0;   // Lock and NumLock bits, ignored when matching
        std::vector<quint16> variants;
    };
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void Ungrab(xcb_connection_t* c, const Grab& grab);

    std::map<quint16, Grab> grabs_;
    AtomTable atoms_;
    std::function<void(quint16)> handler_;
    QObject context_;  // queued deliveries die with this object
    bool filterInstalled_ = false;
};

// Key injection through XTest, speaking Windows virtual keys (mapped to keysyms, then to the
// keycodes of the current keymap). Without X or XTest nothing is injected.
class X11Keyboard : public IKeyboard {
  public:
    X11Keyboard();
    ~X11Keyboard() override;
    // The key and Shift level of the current keymap's first group that type `ch`; Ctrl and Alt
    // are never needed on X11. Keys that need AltGr count as not found.
    KeyForChar CharToKey(char32_t ch) override;
    // The X keycode; 0 when the keymap has no key for it.
    quint32 VirtualKeyToScanCode(quint32 virtualKey) override;
    void InjectKey(quint32 virtualKey, bool down) override;
    // Binds the character's keysym to a keycode the keymap leaves empty, then presses and
    // releases it. Bindings are reused for the same character and undone two seconds after
    // the last one (not at once: receivers translate the key with the keymap they fetch when
    // told of the change, which may be after the key event was sent). With no empty keycode
    // left the least recently used binding is replaced; with none at all the character is
    // skipped.
    void InjectUnmappedChar(char32_t ch) override;
    void InjectLeftClick() override;
    // From the server's key state (QueryKeymap), so keys held on any keyboard count.
    std::vector<quint32> HeldModifierKeys() override;
    // The Lock modifier of the server's keyboard state.
    bool CapsLockOn() override;

    // Undoes every temporary binding now.
    void RestoreSpareKeycodes();

  private:
    struct SpareBinding {
        quint8 keycode = 0;
        quint32 keysym = 0;
        quint64 lastUse = 0;
    };
    const x11::Keymap* CurrentKeymap(xcb_connection_t* c);

    std::unique_ptr<x11::Keymap> keymap_;
    QElapsedTimer keymapAge_;
    std::vector<SpareBinding> spares_;
    quint64 useCounter_ = 0;
    std::unique_ptr<QTimer> restoreTimer_;
};

}  // namespace platform
