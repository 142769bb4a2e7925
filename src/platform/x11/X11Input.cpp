#include "X11Input.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "X11Display.h"

namespace platform {

namespace x11 {

// The core keyboard mapping: keysyms per keycode, as the server holds it.
struct Keymap {
    xcb_keycode_t min = 0;
    xcb_keycode_t max = 0;
    int per = 0;
    std::vector<xcb_keysym_t> syms;

    xcb_keysym_t Raw(int keycode, int column) const {
        if (keycode < min || keycode > max || column < 0 || column >= per)
            return 0;
        return syms[size_t(keycode - min) * size_t(per) + size_t(column)];
    }
    bool Empty(int keycode) const {
        for (int col = 0; col < per; ++col) {
            if (Raw(keycode, col) != 0)
                return false;
        }
        return true;
    }
    // Level 0 or 1 of the first group. A lone letter in the first column stands for its two
    // cases, as the core protocol reads it.
    xcb_keysym_t Level(int keycode, int level) const {
        const xcb_keysym_t first = Raw(keycode, 0);
        const xcb_keysym_t second = Raw(keycode, 1);
        if (second != 0)
            return level == 0 ? first : second;
        const xcb_keysym_t lower = xkb_keysym_to_lower(first);
        const xcb_keysym_t upper = xkb_keysym_to_upper(first);
        if (lower != upper)
            return level == 0 ? lower : upper;
        return first;
    }
    // The first keycode with the keysym, unshifted positions before shifted ones; 0 if none.
    xcb_keycode_t KeycodeOf(xcb_keysym_t keysym) const {
        if (keysym == 0)
            return 0;
        for (int level = 0; level < 2; ++level) {
            for (int kc = min; kc <= max; ++kc) {
                if (Level(kc, level) == keysym)
                    return xcb_keycode_t(kc);
            }
        }
        return 0;
    }
};

namespace {

std::optional<Keymap> LoadKeymap(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    Keymap map;
    map.min = setup->min_keycode;
    map.max = setup->max_keycode;
    if (map.max < map.min)
        return std::nullopt;
    const auto cookie = xcb_get_keyboard_mapping(c, map.min, uint8_t(map.max - map.min + 1));
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(c, cookie, nullptr);
    if (reply == nullptr)
        return std::nullopt;
    map.per = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
    map.syms.assign(syms, syms + count);
    std::free(reply);
    if (map.per <= 0 || map.syms.size() < size_t(map.max - map.min + 1) * size_t(map.per)) {
        return std::nullopt;
    }
    return map;
}

// Windows virtual keys that are no letter or digit, with the keysym of their key (punctuation
// as on a US keyboard). The generic Shift/Control/Menu come before their left variants so
// that a keycode maps back to the generic key.
struct VirtualKeysym {
    quint32 vk;
    xcb_keysym_t keysym;
};
constexpr VirtualKeysym kVirtualKeysyms[] = {
    {0x08, XKB_KEY_BackSpace},   {0x09, XKB_KEY_Tab},          {0x0C, XKB_KEY_Clear},
    {0x0D, XKB_KEY_Return},      {0x10, XKB_KEY_Shift_L},      {0x11, XKB_KEY_Control_L},
    {0x12, XKB_KEY_Alt_L},       {0x13, XKB_KEY_Pause},        {0x14, XKB_KEY_Caps_Lock},
    {0x1B, XKB_KEY_Escape},      {0x20, XKB_KEY_space},        {0x21, XKB_KEY_Prior},
    {0x22, XKB_KEY_Next},        {0x23, XKB_KEY_End},          {0x24, XKB_KEY_Home},
    {0x25, XKB_KEY_Left},        {0x26, XKB_KEY_Up},           {0x27, XKB_KEY_Right},
    {0x28, XKB_KEY_Down},        {0x2C, XKB_KEY_Print},        {0x2D, XKB_KEY_Insert},
    {0x2E, XKB_KEY_Delete},      {0x5B, XKB_KEY_Super_L},      {0x5C, XKB_KEY_Super_R},
    {0x5D, XKB_KEY_Menu},        {0x60, XKB_KEY_KP_0},         {0x61, XKB_KEY_KP_1},
    {0x62, XKB_KEY_KP_2},        {0x63, XKB_KEY_KP_3},         {0x64, XKB_KEY_KP_4},
    {0x65, XKB_KEY_KP_5},        {0x66, XKB_KEY_KP_6},         {0x67, XKB_KEY_KP_7},
    {0x68, XKB_KEY_KP_8},        {0x69, XKB_KEY_KP_9},         {0x6A, XKB_KEY_KP_Multiply},
    {0x6B, XKB_KEY_KP_Add},      {0x6C, XKB_KEY_KP_Separator}, {0x6D, XKB_KEY_KP_Subtract},
    {0x6E, XKB_KEY_KP_Decimal},  {0x6F, XKB_KEY_KP_Divide},    {0x90, XKB_KEY_Num_Lock},
    {0x91, XKB_KEY_Scroll_Lock}, {0xA0, XKB_KEY_Shift_L},      {0xA1, XKB_KEY_Shift_R},
    {0xA2, XKB_KEY_Control_L},   {0xA3, XKB_KEY_Control_R},    {0xA4, XKB_KEY_Alt_L},
    {0xA5, XKB_KEY_Alt_R},       {0xBA, XKB_KEY_semicolon},    {0xBB, XKB_KEY_equal},
    {0xBC, XKB_KEY_comma},       {0xBD, XKB_KEY_minus},        {0xBE, XKB_KEY_period},
    {0xBF, XKB_KEY_slash},       {0xC0, XKB_KEY_grave},        {0xDB, XKB_KEY_bracketleft},
    {0xDC, XKB_KEY_backslash},   {0xDD, XKB_KEY_bracketright}, {0xDE, XKB_KEY_apostrophe},
    {0xE2, XKB_KEY_less},
};

xcb_keysym_t KeysymForVirtualKey(quint32 vk) {
    if (vk >= 'A' && vk <= 'Z')
        return XKB_KEY_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XKB_KEY_0 + (vk - '0');
    if (vk >= 0x70 && vk <= 0x87)
        return XKB_KEY_F1 + (vk - 0x70);  // F1 to F24
    for (const auto& entry : kVirtualKeysyms) {
        if (entry.vk == vk)
            return entry.keysym;
    }
    return 0;
}

xcb_keycode_t KeycodeForVirtualKey(const Keymap& map, quint32 vk) {
    if (vk >= kX11KeycodeBase) {
        const quint32 keycode = vk - kX11KeycodeBase;
        return keycode >= map.min && keycode <= map.max ? xcb_keycode_t(keycode) : 0;
    }
    return map.KeycodeOf(KeysymForVirtualKey(vk));
}

// The virtual key that InjectKey turns back into this very keycode.
quint32 VirtualKeyForKeycode(const Keymap& map, xcb_keycode_t keycode) {
    const xcb_keysym_t base = map.Level(keycode, 0);
    quint32 vk = 0;
    if (base >= XKB_KEY_a && base <= XKB_KEY_z) {
        vk = 'A' + (base - XKB_KEY_a);
    } else if (base >= XKB_KEY_0 && base <= XKB_KEY_9) {
        vk = '0' + (base - XKB_KEY_0);
    } else if (base >= XKB_KEY_F1 && base <= XKB_KEY_F24) {
        vk = 0x70 + (base - XKB_KEY_F1);
    } else {
        for (const auto& entry : kVirtualKeysyms) {
            if (entry.keysym == base) {
                vk = entry.vk;
                break;
            }
        }
    }
    if (vk != 0 && KeycodeForVirtualKey(map, vk) == keycode)
        return vk;
    return kX11KeycodeBase + keycode;
}

bool HasXTest(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
    return ext != nullptr && ext->present != 0;
}

struct ModifierMasks {
    quint16 alt = XCB_MOD_MASK_1;
    quint16 super = XCB_MOD_MASK_4;
    quint16 numLock = 0;
};

// Which ModN bits Alt, Super and NumLock sit on in the current modifier mapping.
ModifierMasks LoadModifierMasks(xcb_connection_t* c, const Keymap& map) {
    ModifierMasks masks;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (reply == nullptr)
        return masks;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    bool altSeen = false;
    bool superSeen = false;
    for (int mod = 0; mod < 8; ++mod) {
        for (int i = 0; i < per; ++i) {
            const xcb_keycode_t kc = keycodes[mod * per + i];
            if (kc == 0)
                continue;
            for (int col = 0; col < map.per; ++col) {
                const xcb_keysym_t sym = map.Raw(kc, col);
                const quint16 bit = quint16(1u << mod);
                if (sym == XKB_KEY_Num_Lock)
                    masks.numLock = bit;
                if (mod >= 3 && !altSeen && (sym == XKB_KEY_Alt_L || sym == XKB_KEY_Alt_R)) {
                    masks.alt = bit;
                    altSeen = true;
                }
                if (mod >= 3 && !superSeen && (sym == XKB_KEY_Super_L || sym == XKB_KEY_Super_R)) {
                    masks.super = bit;
                    superSeen = true;
                }
            }
        }
    }
    std::free(reply);
    return masks;
}

// Binds `keysym` to both shift levels of `keycode` (0 clears the key).
bool BindKeycode(xcb_connection_t* c, int per, xcb_keycode_t keycode, xcb_keysym_t keysym) {
    std::vector<xcb_keysym_t> syms(size_t(per), 0);
    syms[0] = keysym;
    if (per > 1)
        syms[1] = keysym;
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_change_keyboard_mapping_checked(c, 1, keycode, uint8_t(per), syms.data()));
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}

constexpr quint16 kKeyStateMask = 0xFF;  // the eight modifier bits, without mouse buttons

bool IsModifierKeysym(xcb_keysym_t sym) {
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) || sym == XKB_KEY_ISO_Level3_Shift ||
           sym == XKB_KEY_ISO_Level5_Shift || sym == XKB_KEY_Mode_switch || sym == XKB_KEY_Num_Lock;
}

// Keys that change how other keys are read while held; the lock keys are left out, as their
// effect does not depend on being held.
bool IsHeldModifierKeysym(xcb_keysym_t sym) {
    switch (sym) {
        case XKB_KEY_Shift_L:
        case XKB_KEY_Shift_R:
        case XKB_KEY_Control_L:
        case XKB_KEY_Control_R:
        case XKB_KEY_Meta_L:
        case XKB_KEY_Meta_R:
        case XKB_KEY_Alt_L:
        case XKB_KEY_Alt_R:
        case XKB_KEY_Super_L:
        case XKB_KEY_Super_R:
        case XKB_KEY_Hyper_L:
        case XKB_KEY_Hyper_R:
        case XKB_KEY_ISO_Level3_Shift:
        case XKB_KEY_ISO_Level5_Shift:
        case XKB_KEY_Mode_switch:
            return true;
        default:
            return false;
    }
}

bool KeyIsDown(xcb_connection_t* c, xcb_keycode_t keycode) {
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    const bool down = reply != nullptr && (reply->keys[keycode / 8] & (1u << (keycode % 8))) != 0;
    std::free(reply);
    return down;
}

// How long a press waits for the user to let go of the same key.
constexpr int kHeldKeyWaitMs = 1000;

// A key that is down already cannot be pressed again: the server takes the press for part of
// the held key and the receiving window sees no new character. That key is usually the
// hotkey's own letter, still held while its clip is typed or pasted; wait for the user to let
// go of it. Modifiers are exempt: pressing a held modifier changes nothing.
void WaitUntilReleased(xcb_connection_t* c, const Keymap& map, xcb_keycode_t keycode) {
    if (IsModifierKeysym(map.Raw(keycode, 0)))
        return;
    QElapsedTimer clock;
    clock.start();
    while (KeyIsDown(c, keycode) && !clock.hasExpired(kHeldKeyWaitMs))
        QThread::msleep(2);
}

}  // namespace

}  // namespace x11

using namespace x11;

// ---- X11Hotkeys -------------------------------------------------------------------------

X11Hotkeys::~X11Hotkeys() {
    if (xcb_connection_t* c = Connection()) {
        for (const auto& entry : grabs_)
            Ungrab(c, entry.second);
        xcb_flush(c);
    }
    if (filterInstalled_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool X11Hotkeys::Register(quint16 id, quint32 modifiers, quint32 virtualKey) {
    Unregister(id);
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return false;
    const auto map = LoadKeymap(c);
    if (!map)
        return false;
    const xcb_keycode_t keycode = KeycodeForVirtualKey(*map, virtualKey);
    if (keycode == 0)
        return false;
    const ModifierMasks masks = LoadModifierMasks(c, *map);

    Grab grab;
    grab.keycode = keycode;
    if (modifiers & ModShift)
        grab.modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers & ModControl)
        grab.modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & ModAlt)
        grab.modifiers |= masks.alt;
    if (modifiers & ModWin)
        grab.modifiers |= masks.super;
    grab.lockMask = quint16(XCB_MOD_MASK_LOCK | masks.numLock);
    grab.variants = {0, XCB_MOD_MASK_LOCK};
    if (masks.numLock != 0) {
        grab.variants.push_back(masks.numLock);
        grab.variants.push_back(quint16(masks.numLock | XCB_MOD_MASK_LOCK));
    }
    // A second grab of ours on the same keys would silently take over the first.
    for (const auto& entry : grabs_) {
        if (entry.second.keycode == grab.keycode && entry.second.modifiers == grab.modifiers) {
            return false;
        }
    }

    const xcb_window_t root = Root(c);
    std::vector<xcb_void_cookie_t> cookies;
    for (quint16 variant : grab.variants) {
        cookies.push_back(xcb_grab_key_checked(c, 0, root, quint16(grab.modifiers | variant),
                                               keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool ok = true;
    for (const auto& cookie : cookies) {
        // BadAccess: another client holds the combination.
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            ok = false;
            std::free(error);
        }
    }
    if (!ok) {
        Ungrab(c, grab);
        xcb_flush(c);
        return false;
    }
    grabs_[id] = grab;
    if (!filterInstalled_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    return true;
}

void X11Hotkeys::Unregister(quint16 id) {
    auto it = grabs_.find(id);
    if (it == grabs_.end())
        return;
    if (xcb_connection_t* c = Connection()) {
        Ungrab(c, it->second);
        xcb_flush(c);
    }
    grabs_.erase(it);
}

void X11Hotkeys::Ungrab(xcb_connection_t* c, const Grab& grab) {
    const xcb_window_t root = Root(c);
    for (quint16 variant : grab.variants) {
        xcb_ungrab_key(c, grab.keycode, root, quint16(grab.modifiers | variant));
    }
}

bool X11Hotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || grabs_.empty())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    xcb_connection_t* c = Connection();
    if (c == nullptr || key->event != Root(c))
        return false;
    for (const auto& [id, grab] : grabs_) {
        if (grab.keycode != key->detail)
            continue;
        if ((key->state & kKeyStateMask & ~grab.lockMask) != grab.modifiers)
            continue;
        if (type == XCB_KEY_PRESS) {
            // The passive grab now holds the whole keyboard until the key is released; let go
            // so that what the handler types reaches the focused window.
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            xcb_flush(c);
            const quint16 hit = id;
            QMetaObject::invokeMethod(
                &context_,
                [this, hit] {
                    if (auto handler = handler_)
                        handler(hit);
                },
                Qt::QueuedConnection);
        }
        return true;
    }
    return false;
}

// ---- X11Keyboard ------------------------------------------------------------------------

X11Keyboard::X11Keyboard() = default;

X11Keyboard::~X11Keyboard() {
    RestoreSpareKeycodes();
}

const Keymap* X11Keyboard::CurrentKeymap(xcb_connection_t* c) {
    // Typing a text asks for the keymap several times a character: reuse it briefly, so a
    // layout switch is noticed within half a second.
    if (!keymap_ || !keymapAge_.isValid() || keymapAge_.hasExpired(500)) {
        auto map = LoadKeymap(c);
        if (!map) {
            keymap_.reset();
            return nullptr;
        }
        keymap_ = std::make_unique<Keymap>(std::move(*map));
        keymapAge_.start();
    }
    return keymap_.get();
}

KeyForChar X11Keyboard::CharToKey(char32_t ch) {
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return {};
    const Keymap* map = CurrentKeymap(c);
    if (map == nullptr)
        return {};
    for (int level = 0; level < 2; ++level) {
        for (int kc = map->min; kc <= map->max; ++kc) {
            const xcb_keysym_t sym = map->Level(kc, level);
            // Function, keypad and dead keys would type something else than the character.
            if (sym == 0 || (sym >= 0xFE00 && sym <= 0xFFFF))
                continue;
            if (xkb_keysym_to_utf32(sym) == ch) {
                KeyForChar key;
                key.found = true;
                key.virtualKey = VirtualKeyForKeycode(*map, xcb_keycode_t(kc));
                key.shift = level == 1;
                return key;
            }
        }
    }
    return {};
}

quint32 X11Keyboard::VirtualKeyToScanCode(quint32 virtualKey) {
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return 0;
    const Keymap* map = CurrentKeymap(c);
    return map == nullptr ? 0 : KeycodeForVirtualKey(*map, virtualKey);
}

void X11Keyboard::InjectKey(quint32 virtualKey, bool down) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || !HasXTest(c))
        return;
    const Keymap* map = CurrentKeymap(c);
    if (map == nullptr)
        return;
    const xcb_keycode_t keycode = KeycodeForVirtualKey(*map, virtualKey);
    if (keycode == 0)
        return;
    if (down)
        WaitUntilReleased(c, *map, keycode);
    xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c);
}

void X11Keyboard::InjectUnmappedChar(char32_t ch) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || !HasXTest(c))
        return;
    const xcb_keysym_t keysym = xkb_utf32_to_keysym(ch);
    if (keysym == 0)
        return;
    auto map = LoadKeymap(c);
    if (!map)
        return;

    xcb_keycode_t keycode = 0;
    for (auto& spare : spares_) {
        if (spare.keysym == keysym && map->Raw(spare.keycode, 0) == keysym) {
            keycode = spare.keycode;
            spare.lastUse = ++useCounter_;
            break;
        }
    }
    if (keycode == 0) {
        SpareBinding* binding = nullptr;
        for (int kc = map->min; kc <= map->max && binding == nullptr; ++kc) {
            const bool ours = std::any_of(spares_.begin(), spares_.end(),
                                          [kc](const SpareBinding& s) { return s.keycode == kc; });
            if (!ours && map->Empty(kc)) {
                spares_.push_back({quint8(kc), 0, 0});
                binding = &spares_.back();
            }
        }
        if (binding == nullptr && !spares_.empty()) {
            binding = &*std::min_element(
                spares_.begin(), spares_.end(),
                [](const SpareBinding& a, const SpareBinding& b) { return a.lastUse < b.lastUse; });
        }
        if (binding == nullptr)
            return;  // the keymap has no room at all
        if (!BindKeycode(c, map->per, binding->keycode, keysym)) {
            if (binding->keysym == 0)
                spares_.pop_back();
            return;
        }
        binding->keysym = keysym;
        binding->lastUse = ++useCounter_;
        keycode = binding->keycode;
        keymap_.reset();
    }

    xcb_test_fake_input(c, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c);

    if (!restoreTimer_) {
        restoreTimer_ = std::make_unique<QTimer>();
        restoreTimer_->setSingleShot(true);
        restoreTimer_->setInterval(2000);
        QObject::connect(restoreTimer_.get(), &QTimer::timeout, [this] { RestoreSpareKeycodes(); });
    }
    restoreTimer_->start();
}

void X11Keyboard::RestoreSpareKeycodes() {
    if (spares_.empty())
        return;
    if (xcb_connection_t* c = Connection()) {
        if (auto map = LoadKeymap(c)) {
            for (const auto& spare : spares_) {
                // Leave alone a key someone else has bound since.
                if (spare.keysym != 0 && map->Raw(spare.keycode, 0) == spare.keysym) {
                    BindKeycode(c, map->per, spare.keycode, 0);
                }
            }
        }
    }
    spares_.clear();
    keymap_.reset();
}

std::vector<quint32> X11Keyboard::HeldModifierKeys() {
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return {};
    const Keymap* map = CurrentKeymap(c);
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (map == nullptr || reply == nullptr) {
        std::free(reply);
        return {0x12, 0x11, 0x10};  // not knowing which: at least Alt, Ctrl and Shift
    }
    std::vector<quint32> held;
    for (int kc = map->min; kc <= map->max; ++kc) {
        const bool down = (reply->keys[kc / 8] & (1u << (kc % 8))) != 0;
        if (down && IsHeldModifierKeysym(map->Raw(kc, 0)))
            held.push_back(VirtualKeyForKeycode(*map, xcb_keycode_t(kc)));
    }
    std::free(reply);
    return held;
}

bool X11Keyboard::CapsLockOn() {
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return false;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, Root(c)), nullptr);
    const bool on = reply != nullptr && (reply->mask & XCB_MOD_MASK_LOCK) != 0;
    std::free(reply);
    return on;
}

void X11Keyboard::InjectLeftClick() {
    xcb_connection_t* c = Connection();
    if (c == nullptr || !HasXTest(c))
        return;
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c);
}

}  // namespace platform
