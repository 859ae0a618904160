/*
 * Translates between the program's key codes and X11 keysyms, and tells which text a keysym stands
 * for. The lookups in both directions rest on one table, from which two hashes are built on first
 * use. The directions are not mirror images: a code yields one keysym, while several keysyms may
 * yield the same code, so XK_exclam gives Digit1 but Digit1 gives XK_1. text() works from the
 * keysym's number without the table, so it also answers for characters that no row lists.
 */
#include "platform/KeyTable.h"

#include <QHash>
#include <algorithm>
#include <vector>

#include "platform/Keys.h"

// X11 last: its macros (Bool, Status) break Qt headers included after it.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace {

struct Row {
    quint16 code;
    quint32 keysym;   // what the program sends for this code
    // A row that fills fewer than two has the rest set to zero by aggregate initialisation, which
    // is what marks a slot as unused. RightOption fills both; a third alternative would need a
    // larger array.
    quint32 also[2];  // further keysyms that read as the same key (0 for none)
};

// US layout. Letters are sent lower-case; their upper-case keysyms and the shifted symbols of the digit
// and punctuation keys read back as the same key.
const std::vector<Row>& rows() {
    // Built on the first call, so code that runs during static initialisation can use it too. To
    // add a key, one row is enough for both lookups and for keyCodes(), but its code and its
    // keysyms must not appear in another row.
    static const std::vector<Row> table = {
        {Keys::A, XK_a, {XK_A}},
        {Keys::S, XK_s, {XK_S}},
        {Keys::D, XK_d, {XK_D}},
        {Keys::F, XK_f, {XK_F}},
        {Keys::H, XK_h, {XK_H}},
        {Keys::G, XK_g, {XK_G}},
        {Keys::Z, XK_z, {XK_Z}},
        {Keys::X, XK_x, {XK_X}},
        {Keys::C, XK_c, {XK_C}},
        {Keys::V, XK_v, {XK_V}},
        {Keys::B, XK_b, {XK_B}},
        {Keys::Q, XK_q, {XK_Q}},
        {Keys::W, XK_w, {XK_W}},
        {Keys::E, XK_e, {XK_E}},
        {Keys::R, XK_r, {XK_R}},
        {Keys::Y, XK_y, {XK_Y}},
        {Keys::T, XK_t, {XK_T}},
        {Keys::O, XK_o, {XK_O}},
        {Keys::U, XK_u, {XK_U}},
        {Keys::I, XK_i, {XK_I}},
        {Keys::P, XK_p, {XK_P}},
        {Keys::L, XK_l, {XK_L}},
        {Keys::J, XK_j, {XK_J}},
        {Keys::K, XK_k, {XK_K}},
        {Keys::N, XK_n, {XK_N}},
        {Keys::M, XK_m, {XK_M}},
        {Keys::Digit1, XK_1, {XK_exclam}},
        {Keys::Digit2, XK_2, {XK_at}},
        {Keys::Digit3, XK_3, {XK_numbersign}},
        {Keys::Digit4, XK_4, {XK_dollar}},
        {Keys::Digit5, XK_5, {XK_percent}},
        {Keys::Digit6, XK_6, {XK_asciicircum}},
        {Keys::Digit7, XK_7, {XK_ampersand}},
        {Keys::Digit8, XK_8, {XK_asterisk}},
        {Keys::Digit9, XK_9, {XK_parenleft}},
        {Keys::Digit0, XK_0, {XK_parenright}},
        {Keys::Equal, XK_equal, {XK_plus}},
        {Keys::Minus, XK_minus, {XK_underscore}},
        {Keys::RightBracket, XK_bracketright, {XK_braceright}},
        {Keys::LeftBracket, XK_bracketleft, {XK_braceleft}},
        {Keys::Quote, XK_apostrophe, {XK_quotedbl}},
        {Keys::Semicolon, XK_semicolon, {XK_colon}},
        {Keys::Backslash, XK_backslash, {XK_bar}},
        {Keys::Comma, XK_comma, {XK_less}},
        {Keys::Slash, XK_slash, {XK_question}},
        {Keys::Period, XK_period, {XK_greater}},
        {Keys::Grave, XK_grave, {XK_asciitilde}},
        {Keys::Return, XK_Return, {}},
        {Keys::Tab, XK_Tab, {XK_ISO_Left_Tab}},
        {Keys::Space, XK_space, {}},
        {Keys::Delete, XK_BackSpace, {}},
        {Keys::Escape, XK_Escape, {}},
        {Keys::ForwardDelete, XK_Delete, {}},
        {Keys::Help, XK_Insert, {XK_Help}},
        {Keys::Home, XK_Home, {}},
        {Keys::PageUp, XK_Prior, {}},
        {Keys::End, XK_End, {}},
        {Keys::PageDown, XK_Next, {}},
        {Keys::LeftArrow, XK_Left, {}},
        {Keys::RightArrow, XK_Right, {}},
        {Keys::DownArrow, XK_Down, {}},
        {Keys::UpArrow, XK_Up, {}},
        {Keys::RightCommand, XK_Super_R, {}},
        {Keys::Command, XK_Super_L, {}},
        {Keys::Shift, XK_Shift_L, {}},
        {Keys::CapsLock, XK_Caps_Lock, {}},
        {Keys::Option, XK_Alt_L, {XK_Meta_L}},
        {Keys::Control, XK_Control_L, {}},
        {Keys::RightShift, XK_Shift_R, {}},
        {Keys::RightOption, XK_Alt_R, {XK_ISO_Level3_Shift, XK_Meta_R}},
        {Keys::RightControl, XK_Control_R, {}},
        {Keys::F1, XK_F1, {}},
        {Keys::F2, XK_F2, {}},
        {Keys::F3, XK_F3, {}},
        {Keys::F4, XK_F4, {}},
        {Keys::F5, XK_F5, {}},
        {Keys::F6, XK_F6, {}},
        {Keys::F7, XK_F7, {}},
        {Keys::F8, XK_F8, {}},
        {Keys::F9, XK_F9, {}},
        {Keys::F10, XK_F10, {}},
        {Keys::F11, XK_F11, {}},
        {Keys::F12, XK_F12, {}},
        {Keys::F13, XK_F13, {}},
        {Keys::F14, XK_F14, {}},
        {Keys::F15, XK_F15, {}},
        {Keys::F16, XK_F16, {}},
        {Keys::F17, XK_F17, {}},
        {Keys::F18, XK_F18, {}},
        {Keys::F19, XK_F19, {}},
        {Keys::F20, XK_F20, {}},
        {Keys::KeypadDecimal, XK_KP_Decimal, {}},
        {Keys::KeypadMultiply, XK_KP_Multiply, {}},
        {Keys::KeypadPlus, XK_KP_Add, {}},
        {Keys::KeypadClear, XK_Clear, {}},
        {Keys::KeypadDivide, XK_KP_Divide, {}},
        {Keys::KeypadEnter, XK_KP_Enter, {}},
        {Keys::KeypadMinus, XK_KP_Subtract, {}},
        {Keys::KeypadEquals, XK_KP_Equal, {}},
        {Keys::Keypad0, XK_KP_0, {}},
        {Keys::Keypad1, XK_KP_1, {}},
        {Keys::Keypad2, XK_KP_2, {}},
        {Keys::Keypad3, XK_KP_3, {}},
        {Keys::Keypad4, XK_KP_4, {}},
        {Keys::Keypad5, XK_KP_5, {}},
        {Keys::Keypad6, XK_KP_6, {}},
        {Keys::Keypad7, XK_KP_7, {}},
        {Keys::Keypad8, XK_KP_8, {}},
        {Keys::Keypad9, XK_KP_9, {}},
        {Keys::VolumeUp, XF86XK_AudioRaiseVolume, {}},
        {Keys::VolumeDown, XF86XK_AudioLowerVolume, {}},
        {Keys::Mute, XF86XK_AudioMute, {}},
    };
    return table;
}

// The sending direction: the alternatives in `also` are left out, so a lookup here never yields a
// shifted symbol. If two rows had the same code, insert() would let the later one replace the
// earlier.
const QHash<quint16, quint32>& byCode() {
    static const QHash<quint16, quint32> map = [] {
        QHash<quint16, quint32> m;
        for (const Row& row : rows()) m.insert(row.code, row.keysym);
        return m;
    }();
    return map;
}

// The reading direction, with the main keysym and its alternatives as keys: XK_a and XK_A both
// lead to Keys::A. A keysym listed in two rows would go to the later row.
const QHash<quint32, quint16>& bySym() {
    static const QHash<quint32, quint16> map = [] {
        QHash<quint32, quint16> m;
        for (const Row& row : rows()) {
            m.insert(row.keysym, row.code);
            // Unused slots must be skipped, or keysym 0 would be entered as a key and read back as
            // one.
            for (quint32 also : row.also)
                if (also) m.insert(also, row.code);
        }
        return m;
    }();
    return map;
}

}  // namespace

namespace KeyTable {

// Gives the unshifted keysym; a caller that wants the shifted symbol has to add Shift itself. A
// code without a row gives nullopt.
std::optional<quint32> keysym(quint16 keyCode) {
    auto it = byCode().find(keyCode);
    if (it == byCode().end()) return std::nullopt;
    return *it;
}

// Says which key, not whether Shift was held: XK_plus and XK_equal both give Keys::Equal.
std::optional<quint16> keyCode(quint32 keysym) {
    auto it = bySym().find(keysym);
    if (it == bySym().end()) return std::nullopt;
    return *it;
}

// Goes from the number ranges of the keysyms to the simplest match. Empty means the keysym has no
// text here, as for Return, Tab, the arrows and the modifiers; the older non-Latin keysyms, such
// as the Greek ones, end up empty as well.
QString text(quint32 keysym) {
    // In the two printable Latin-1 ranges the keysym equals the character's code point, so 0xe9 is
    // é. The gap from 0x7f to 0x9f holds control codes and is left out.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return QString(QChar(char16_t(keysym)));
    // Other Unicode characters are encoded as 0x01000000 plus the code point: 0x010020ac gives
    // 0x20ac, the euro sign. fromUcs4 is needed because a point above 0xffff takes two QChars.
    if ((keysym & 0xff000000) == 0x01000000) {
        const char32_t point = keysym & 0x00ffffff;
        return QString::fromUcs4(&point, 1);
    }
    // The keypad digits are consecutive, so the distance from XK_KP_0 is the digit: XK_KP_7 gives
    // '7'.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return QString(QChar(char16_t('0' + (keysym - XK_KP_0))));
    switch (keysym) {
        // A dot whatever the locale's decimal separator is.
        case XK_KP_Decimal:
            return QStringLiteral(".");
        case XK_KP_Multiply:
            return QStringLiteral("*");
        case XK_KP_Add:
            return QStringLiteral("+");
        case XK_KP_Subtract:
            return QStringLiteral("-");
        case XK_KP_Divide:
            return QStringLiteral("/");
        case XK_KP_Equal:
            return QStringLiteral("=");
        default:
            return {};
    }
}

// The codes that keysym() can answer for, in a fresh list the caller may change.
QList<quint16> keyCodes() {
    QList<quint16> codes;
    for (const Row& row : rows()) codes.append(row.code);
    // Ascending, so that the result does not depend on how the rows happen to be arranged.
    std::sort(codes.begin(), codes.end());
    return codes;
}

}  // namespace KeyTable
