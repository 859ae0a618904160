#pragma once
// The live keyboard mapping of one X connection, read through the key table: which X keycode carries
// which program key code, what a key types, and which X modifier bits mean Alt, Super and Num Lock.
// Reload after a MappingNotify.
#include <QString>
#include <array>
#include <optional>

#include "linux/x11/X11Display.h"

class X11Keymap {
public:
    void load(XDisplayPtr display);
    bool loaded() const { return loaded_; }

    // The program key code of an X keycode; none for keys outside the table.
    std::optional<quint16> keyCode(int x11Code) const;
    // The X keycode that carries a program key code on this keymap; 0 when none does.
    int x11Code(quint16 keyCode) const;
    // What the key types without modifiers (for key labels).
    QString text(int x11Code) const;
    // The X modifier mask of a program modifier flag (KeyFlag::Shift, Control, Option, Command); 0 when
    // the keymap has no modifier for it.
    unsigned int mask(quint64 flag) const;
    unsigned int numLockMask() const { return numLock_; }

private:
    struct Key {
        std::optional<quint16> code;
        QString text;
    };
    bool loaded_ = false;
    std::array<Key, 256> keys_{};
    std::array<int, 128> x11Codes_{};
    unsigned int alt_ = 0, super_ = 0, numLock_ = 0;
};
