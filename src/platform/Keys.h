#pragma once
// The program's key space: virtual key codes and modifier flag bits as stored in settings (a talk-key
// chord such as "custom|786432|49|Space" keeps its format). The X11 layer maps them to keysyms and
// keycodes on the live keymap (KeyTable.h).
#include <QtGlobal>

namespace Keys {
// Letters and digits (US positions).
constexpr quint16 A = 0, S = 1, D = 2, F = 3, H = 4, G = 5, Z = 6, X = 7, C = 8, V = 9, B = 11, Q = 12, W = 13, E = 14,
                  R = 15, Y = 16, T = 17, O = 31, U = 32, I = 34, P = 35, L = 37, J = 38, K = 40, N = 45, M = 46;
constexpr quint16 Digit1 = 18, Digit2 = 19, Digit3 = 20, Digit4 = 21, Digit6 = 22, Digit5 = 23, Digit9 = 25,
                  Digit7 = 26, Digit8 = 28, Digit0 = 29;
constexpr quint16 Equal = 24, Minus = 27, RightBracket = 30, LeftBracket = 33, Quote = 39, Semicolon = 41,
                  Backslash = 42, Comma = 43, Slash = 44, Period = 47, Grave = 50;
// Editing and navigation.
constexpr quint16 Return = 36, Tab = 48, Space = 49, Delete = 51, Escape = 53, ForwardDelete = 117, Help = 114,
                  Home = 115, PageUp = 116, End = 119, PageDown = 121, LeftArrow = 123, RightArrow = 124,
                  DownArrow = 125, UpArrow = 126;
// Modifier keys.
constexpr quint16 RightCommand = 54, Command = 55, Shift = 56, CapsLock = 57, Option = 58, Control = 59,
                  RightShift = 60, RightOption = 61, RightControl = 62, Function = 63;
// Function keys.
constexpr quint16 F1 = 122, F2 = 120, F3 = 99, F4 = 118, F5 = 96, F6 = 97, F7 = 98, F8 = 100, F9 = 101, F10 = 109,
                  F11 = 103, F12 = 111, F13 = 105, F14 = 107, F15 = 113, F16 = 106, F17 = 64, F18 = 79, F19 = 80,
                  F20 = 90;
// Keypad.
constexpr quint16 KeypadDecimal = 65, KeypadMultiply = 67, KeypadPlus = 69, KeypadClear = 71, KeypadDivide = 75,
                  KeypadEnter = 76, KeypadMinus = 78, KeypadEquals = 81, Keypad0 = 82, Keypad1 = 83, Keypad2 = 84,
                  Keypad3 = 85, Keypad4 = 86, Keypad5 = 87, Keypad6 = 88, Keypad7 = 89, Keypad8 = 91, Keypad9 = 92;
// Media.
constexpr quint16 VolumeUp = 72, VolumeDown = 73, Mute = 74;

// A key outside the key table (the watcher reports it with this code).
constexpr quint16 Unknown = 0xFFFF;

// True for the modifier keys above (Shift, Control, Option, Command on either side, Caps Lock, Fn).
constexpr bool isModifier(quint16 code) { return code >= RightCommand && code <= Function; }
}  // namespace Keys

namespace KeyFlag {
// Device-independent modifier bits. For keys the user holds Command is Super and Option is Alt; for keys
// the program sends, the caller picks Control where a Command shortcut is meant.
constexpr quint64 Shift = 0x20000, Control = 0x40000, Option = 0x80000, Command = 0x100000, Function = 0x800000;
// The five watched modifiers, and the four a key chord is recorded with.
constexpr quint64 Watched = 0x9E0000, Chord = 0x1E0000;
// Device bit: the right-hand Option key (right Alt / ISO_Level3_Shift) is among the held keys.
constexpr quint64 RightOption = 0x40;

// The flag a modifier key sets while held (0 for other keys; Caps Lock sets none of the watched ones).
constexpr quint64 forKey(quint16 code) {
    switch (code) {
        case Keys::Shift:
        case Keys::RightShift:
            return Shift;
        case Keys::Control:
        case Keys::RightControl:
            return Control;
        case Keys::Option:
            return Option;
        case Keys::RightOption:
            return Option | RightOption;
        case Keys::Command:
        case Keys::RightCommand:
            return Command;
        case Keys::Function:
            return Function;
        default:
            return 0;
    }
}
}  // namespace KeyFlag
