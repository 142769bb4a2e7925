#pragma once
#include "platform/AtomTable.h"
#include "platform/Platform.h"

namespace platform {

// Global hotkeys on the root window. Grabbing is not wired up yet: Register answers false,
// which the callers treat as "another program owns the combination".
class X11Hotkeys : public IHotkeys {
public:
    bool Register(quint16, quint32, quint32) override { return false; }
    void Unregister(quint16) override {}
    void SetHandler(std::function<void(quint16)> handler) override { handler_ = std::move(handler); }
    quint16 AddAtom(const QString& name) override { return atoms_.Add(name); }
    void DeleteAtom(quint16 atom) override { atoms_.Delete(atom); }

private:
    AtomTable atoms_;
    std::function<void(quint16)> handler_;
};

// Key injection through XTest is not wired up yet: nothing is typed.
class X11Keyboard : public IKeyboard {
public:
    KeyForChar CharToKey(char32_t) override { return {}; }
    quint32 VirtualKeyToScanCode(quint32) override { return 0; }
    void InjectKey(quint32, bool) override {}
    void InjectUnmappedChar(char32_t) override {}
    void InjectLeftClick() override {}
};

}  // namespace platform
