#include <gtest/gtest.h>

#include "input/TalkKey.h"
#include "platform/KeyWatch.h"
#include "platform/Keys.h"

namespace {

struct Case {
    const char* raw;
    quint64 mods;
    std::optional<quint16> keyCode;
    std::optional<QString> keyLabel;
    QString name;
    QStringList caps;
};

const Case cases[] = {
    {"shiftCommand", 0x120000, {}, {}, "Shift + Super", {"Shift", "Super"}},
    {"rightOption", 0, {}, {}, "Right Alt", {"Right Alt"}},
    {"fn", 0, {}, {}, "Fn", {"Fn"}},
    // Control + Option + Space, with and without the label part.
    {"custom|786432|49|Space", 0xC0000, 49, "Space", "Ctrl + Alt + Space", {"Ctrl", "Alt", "Space"}},
    {"custom|786432|49", 0xC0000, 49, {}, "Ctrl + Alt", {"Ctrl", "Alt"}},
    // Fn + Control, modifier-only.
    {"custom|8650752|-1|", 0x840000, {}, {}, "Fn + Ctrl", {"Fn", "Ctrl"}},
    {"custom|0|-1|", 0, {}, {}, "", {"?"}},
    // Only the fourth part is the label.
    {"custom|262144|40|K|more|text", 0x40000, 40, "K", "Ctrl + K", {"Ctrl", "K"}},
    // A trailing "|" leaves an empty label.
    {"custom|262144|49|", 0x40000, 49, {}, "Ctrl", {"Ctrl"}},
    // Bits outside the five watched modifiers are dropped.
    {"custom|1048641|-1|", 0x100000, {}, {}, "Super", {"Super"}},
    // Empty or non-numeric parts.
    {"custom||49|Space", 0, 49, "Space", "Space", {"Space"}},
    {"custom|abc|x|", 0, {}, {}, "", {"?"}},
    {"custom|262144||K", 0x40000, {}, "K", "Ctrl + K", {"Ctrl", "K"}},
    {"custom|-262144|1.5|", 0, {}, {}, "", {"?"}},
    {"custom|99999999999999999999|49|", 0, 49, {}, "", {"?"}},
    // A key code beyond 16 bits names no key.
    {"custom|262144|70000|K", 0x40000, {}, "K", "Ctrl + K", {"Ctrl", "K"}},
    // Too few parts, or not the word "custom": no modifiers and no key code, but a fourth part is
    // still a label.
    {"custom|262144", 0, {}, {}, "", {"?"}},
    {"Custom|262144|49|Space", 0, {}, "Space", "Space", {"Space"}},
    {"shiftcommand", 0, {}, {}, "", {"?"}},
    {"", 0, {}, {}, "", {"?"}},
};

TEST(TalkKey, DerivesEverythingFromTheSetting) {
    for (const Case& c : cases) {
        const TalkKey key{QString::fromUtf8(c.raw)};
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(key.mods(), c.mods);
        EXPECT_EQ(key.keyCode(), c.keyCode);
        EXPECT_EQ(key.keyLabel(), c.keyLabel);
        EXPECT_EQ(key.name(), c.name);
        EXPECT_EQ(key.caps(), c.caps);
    }
}

TEST(TalkKey, DefaultIsShiftCommandAndEqualityIsByText) {
    EXPECT_EQ(TalkKey().raw(), QStringLiteral("shiftCommand"));
    EXPECT_EQ(TalkKey(), TalkKey(QStringLiteral("shiftCommand")));
    EXPECT_FALSE(TalkKey(QStringLiteral("custom|786432|49|Space")) == TalkKey(QStringLiteral("custom|786432|49")));
}

TEST(TalkKey, LabelsKeysByTableThenByText) {
    struct LabelCase {
        quint16 code;
        const char* text;
        const char* label;
    };
    const LabelCase labels[] = {
        {Keys::Space, " ", "Space"},
        {Keys::Escape, "", "Esc"},
        {Keys::KeypadEnter, "", "Enter"},
        {Keys::F13, "", "F13"},
        {Keys::F17, "", "F17"},
        {Keys::LeftArrow, "", "←"},
        {Keys::PageDown, "", "Page Down"},
        {Keys::K, "k", "K"},
        {Keys::Digit1, "1", "1"},
        {Keys::Unknown, "é", "É"},
        {Keys::Unknown, "", "?"},
        {Keys::Keypad5, "5", "5"},
    };
    for (const LabelCase& c : labels) {
        KeyEvent event;
        event.keyCode = c.code;
        event.down = true;
        event.text = QString::fromUtf8(c.text);
        EXPECT_EQ(TalkKey::label(event), QString::fromUtf8(c.label)) << c.code;
    }
}

}  // namespace
