/*
 * Checks the two-way mapping between key codes and X11 keysyms, the text a keysym types, and the
 * flags a modifier key sets. Fixed pairs are tried in both directions, then the table's own list
 * of codes is walked, and each code must lead to a keysym that leads back to it. The other tests
 * cover keysyms that are further names of a key, and codes and keysyms that have no entry.
 */
#include <gtest/gtest.h>

#include "platform/KeyTable.h"
#include "platform/Keys.h"

// X11 last: its macros (Bool, Status) break Qt headers included after it.
#include <X11/keysym.h>

namespace {

// Each pair is checked both ways, so a keysym that is only another name of a key, such as XK_V,
// would fail here: Keys::V maps to XK_v.
struct Case {
    quint16 code;
    quint32 keysym;
};

// Keys whose codes a stored setting or a sent shortcut uses.
const Case cases[] = {
    {Keys::A, XK_a},
    {Keys::V, XK_v},
    {Keys::C, XK_c},
    {Keys::Space, XK_space},
    {Keys::Return, XK_Return},
    {Keys::Delete, XK_BackSpace},
    {Keys::Escape, XK_Escape},
    {Keys::KeypadEnter, XK_KP_Enter},
    {Keys::F1, XK_F1},
    {Keys::F13, XK_F13},
    {Keys::F17, XK_F17},
    {Keys::LeftArrow, XK_Left},
    {Keys::PageDown, XK_Next},
    {Keys::Digit5, XK_5},
    {Keys::Command, XK_Super_L},
    {Keys::Option, XK_Alt_L},
    {Keys::RightOption, XK_Alt_R},
};

TEST(KeyTable, MapsKeyCodesToKeysymsAndBack) {
    for (const Case& c : cases) {
        EXPECT_EQ(KeyTable::keysym(c.code), c.keysym) << c.code;
        EXPECT_EQ(KeyTable::keyCode(c.keysym), c.code) << c.code;
    }
}

TEST(KeyTable, EveryCodeRoundTrips) {
    for (quint16 code : KeyTable::keyCodes()) {
        const auto sym = KeyTable::keysym(code);
        // Stops the test on a missing keysym, because the next line dereferences it.
        ASSERT_TRUE(sym) << code;
        EXPECT_EQ(KeyTable::keyCode(*sym), code) << code;
    }
}

// These keysyms map one way only: XK_V gives Keys::V, while Keys::V gives XK_v.
TEST(KeyTable, OtherNamesOfTheSameKeyReadAsIt) {
    EXPECT_EQ(KeyTable::keyCode(XK_V), Keys::V);
    EXPECT_EQ(KeyTable::keyCode(XK_exclam), Keys::Digit1);
    EXPECT_EQ(KeyTable::keyCode(XK_ISO_Level3_Shift), Keys::RightOption);
    EXPECT_EQ(KeyTable::keyCode(XK_Meta_L), Keys::Option);
}

TEST(KeyTable, KeysOutsideTheTableAreNone) {
    EXPECT_FALSE(KeyTable::keysym(Keys::Function));  // fn sends nothing on X11
    EXPECT_FALSE(KeyTable::keysym(10));
    EXPECT_FALSE(KeyTable::keysym(500));
    EXPECT_FALSE(KeyTable::keyCode(XK_Hyper_L));
    EXPECT_FALSE(KeyTable::keyCode(0));
}

TEST(KeyTable, TextOfAKeysym) {
    EXPECT_EQ(KeyTable::text(XK_a), QStringLiteral("a"));
    EXPECT_EQ(KeyTable::text(XK_eacute), QStringLiteral("é"));
    // Keysyms of this form are 0x01000000 plus a Unicode code point, here U+20AC.
    EXPECT_EQ(KeyTable::text(0x010020AC), QStringLiteral("€"));
    EXPECT_EQ(KeyTable::text(XK_KP_7), QStringLiteral("7"));
    EXPECT_EQ(KeyTable::text(XK_Left), QString());
    EXPECT_EQ(KeyTable::text(XK_Shift_L), QString());
}

TEST(KeyFlag, ModifierKeysSetTheirFlags) {
    EXPECT_EQ(KeyFlag::forKey(Keys::RightShift), KeyFlag::Shift);
    // The right Option key sets two flags, the general one and that of its side.
    EXPECT_EQ(KeyFlag::forKey(Keys::RightOption), KeyFlag::Option | KeyFlag::RightOption);
    EXPECT_EQ(KeyFlag::forKey(Keys::RightCommand), KeyFlag::Command);
    EXPECT_EQ(KeyFlag::forKey(Keys::CapsLock), 0u);
    EXPECT_EQ(KeyFlag::forKey(Keys::Space), 0u);
    EXPECT_TRUE(Keys::isModifier(Keys::Function));
    EXPECT_FALSE(Keys::isModifier(Keys::F17));
}

}  // namespace
