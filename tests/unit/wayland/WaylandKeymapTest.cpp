#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "platform/wayland/WaylandKeymap.h"

using namespace platform::wl;

namespace {

struct TKeymap {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{
        xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES), &xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, &xkb_keymap_unref};

    explicit TKeymap(const QByteArray& text) {
        keymap.reset(xkb_keymap_new_from_string(context.get(), text.constData(),
                                                XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
    }

    // The character a receiver makes of the key pressed with Shift held (or not), the way
    // it tracks the state: from the key events themselves.
    char32_t Type(quint8 keycode, bool shift) const {
        std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap.get()),
                                                                     &xkb_state_unref);
        const quint8 shiftKey = KeycodeOfVirtualKey(0x10);
        if (shift) {
            xkb_state_update_key(state.get(), shiftKey, XKB_KEY_DOWN);
        }
        return xkb_state_key_get_utf32(state.get(), keycode);
    }
};

TEST(WaylandKeymap, EveryPrintableAsciiCharacterTypesItselfThroughItsFixedKey) {
    const TKeymap km(KeymapText({}));
    ASSERT_TRUE(km.keymap) << "the keymap does not compile";
    for (char32_t ch = 0x20; ch < 0x7F; ++ch) {
        const auto key = FixedKeyForChar(ch);
        ASSERT_TRUE(key) << "no key for " << char(ch);
        const quint8 keycode = KeycodeOfVirtualKey(key->virtualKey);
        ASSERT_NE(keycode, 0) << char(ch);
        EXPECT_EQ(km.Type(keycode, key->shift), ch) << "typing " << char(ch);
    }
    // Control characters are keys the caller names (Enter, Tab), and the rest is bound.
    EXPECT_FALSE(FixedKeyForChar(U'\n'));
    EXPECT_FALSE(FixedKeyForChar(U'é'));
}

TEST(WaylandKeymap, ModifierAndEditingKeysHaveTheirKeysymsAndModifiers) {
    const TKeymap km(KeymapText({}));
    ASSERT_TRUE(km.keymap);
    struct Case {
        quint32 virtualKey;
        xkb_keysym_t keysym;
    };
    for (const Case& c :
         {Case{0x0D, XKB_KEY_Return}, Case{0x09, XKB_KEY_Tab}, Case{0x2D, XKB_KEY_Insert},
          Case{0x10, XKB_KEY_Shift_L}, Case{0xA0, XKB_KEY_Shift_L}, Case{0xA1, XKB_KEY_Shift_R},
          Case{0x11, XKB_KEY_Control_L}, Case{0xA3, XKB_KEY_Control_R}, Case{0x12, XKB_KEY_Alt_L},
          Case{0x14, XKB_KEY_Caps_Lock}, Case{0x70, XKB_KEY_F1}, Case{0x87, XKB_KEY_F24}}) {
        const quint8 keycode = KeycodeOfVirtualKey(c.virtualKey);
        ASSERT_NE(keycode, 0) << c.virtualKey;
        const xkb_keysym_t* syms = nullptr;
        ASSERT_EQ(xkb_keymap_key_get_syms_by_level(km.keymap.get(), keycode, 0, 0, &syms), 1);
        EXPECT_EQ(syms[0], c.keysym) << std::hex << c.virtualKey;
    }
    // Control held makes Ctrl+V a shortcut, not a letter with some other meaning.
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(km.keymap.get()),
                                                                 &xkb_state_unref);
    xkb_state_update_key(state.get(), KeycodeOfVirtualKey(0x11), XKB_KEY_DOWN);
    EXPECT_TRUE(
        xkb_state_mod_name_is_active(state.get(), XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0);
    EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), KeycodeOfVirtualKey('V')), XKB_KEY_v);
    EXPECT_EQ(KeycodeOfVirtualKey(0xFF), 0);
}

TEST(WaylandKeymap, BoundCharactersTypeOnSpareKeysWhateverTheShiftState) {
    const std::vector<char32_t> chars = {U'é', U'€', U'½', U'ß', U'Ж', U'中', U'😀'};
    std::vector<std::pair<quint8, quint32>> bound;
    const std::vector<quint8>& spare = SpareKeycodes();
    ASSERT_GE(spare.size(), 100u);
    for (size_t i = 0; i < chars.size(); ++i) {
        bound.emplace_back(spare[i], xkb_utf32_to_keysym(quint32(chars[i])));
    }
    const TKeymap km(KeymapText(bound));
    ASSERT_TRUE(km.keymap) << "the keymap with bound characters does not compile";
    for (size_t i = 0; i < chars.size(); ++i) {
        EXPECT_EQ(km.Type(spare[i], false), chars[i]);
        EXPECT_EQ(km.Type(spare[i], true), chars[i]);
    }
    // Spare keys are none of the fixed ones, and the last spare key is still a key.
    for (quint8 code : spare) {
        for (char32_t ch = 0x20; ch < 0x7F; ++ch) {
            ASSERT_NE(KeycodeOfVirtualKey(FixedKeyForChar(ch)->virtualKey), code);
        }
    }
    std::vector<std::pair<quint8, quint32>> last = {{spare.back(), XKB_KEY_eacute}};
    const TKeymap km2(KeymapText(last));
    ASSERT_TRUE(km2.keymap);
    EXPECT_EQ(km2.Type(spare.back(), false), U'é');
}

}  // namespace
