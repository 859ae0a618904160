#include "linux/x11/X11Keymap.h"

#include "platform/KeyTable.h"
#include "platform/Keys.h"

// X11 last: its macros (Bool, Status) break Qt headers included after it.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

void X11Keymap::load(XDisplayPtr display) {
    keys_ = {};
    x11Codes_ = {};
    alt_ = super_ = numLock_ = 0;
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perCode);
    if (!syms) return;
    for (int code = low; code <= high && code < int(keys_.size()); ++code) {
        const KeySym* row = syms + (code - low) * perCode;
        Key& key = keys_[code];
        // The first level names the key; the second covers keypad keys whose first level is a
        // navigation key (KP_Home over KP_7) and keys mapped only at the second level.
        for (int level = 0; level < std::min(perCode, 2) && !key.code; ++level)
            if (row[level] != NoSymbol) key.code = KeyTable::keyCode(quint32(row[level]));
        for (int level = 0; level < std::min(perCode, 2) && key.text.isEmpty(); ++level)
            if (row[level] != NoSymbol) key.text = KeyTable::text(quint32(row[level]));
        if (key.code && *key.code < x11Codes_.size() && x11Codes_[*key.code] == 0) {
            // Prefer the keycode whose first symbol is the one the table sends.
            x11Codes_[*key.code] = code;
        }
    }
    for (quint16 code : KeyTable::keyCodes()) {
        const auto sym = KeyTable::keysym(code);
        if (!sym || code >= x11Codes_.size()) continue;
        const ::KeyCode exact = XKeysymToKeycode(display, *sym);
        if (exact && keys_[exact].code == code) x11Codes_[code] = exact;
    }
    XFree(syms);

    if (XModifierKeymap* map = XGetModifierMapping(display)) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                const ::KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
                if (!code) continue;
                const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
                const KeySym shifted = XkbKeycodeToKeysym(display, code, 0, 1);
                auto is = [&](KeySym a, KeySym b) { return sym == a || sym == b || shifted == a || shifted == b; };
                if (modifier >= Mod1MapIndex) {
                    if (!alt_ && is(XK_Alt_L, XK_Alt_R)) alt_ = 1u << modifier;
                    if (!super_ && is(XK_Super_L, XK_Super_R)) super_ = 1u << modifier;
                    if (!numLock_ && is(XK_Num_Lock, XK_Num_Lock)) numLock_ = 1u << modifier;
                }
            }
        }
        XFreeModifiermap(map);
    }
    loaded_ = true;
}

std::optional<quint16> X11Keymap::keyCode(int x11Code) const {
    if (x11Code < 0 || x11Code >= int(keys_.size())) return std::nullopt;
    return keys_[x11Code].code;
}

int X11Keymap::x11Code(quint16 keyCode) const { return keyCode < x11Codes_.size() ? x11Codes_[keyCode] : 0; }

QString X11Keymap::text(int x11Code) const {
    if (x11Code < 0 || x11Code >= int(keys_.size())) return {};
    return keys_[x11Code].text;
}

unsigned int X11Keymap::mask(quint64 flag) const {
    if (flag == KeyFlag::Shift) return ShiftMask;
    if (flag == KeyFlag::Control) return ControlMask;
    if (flag == KeyFlag::Option) return alt_;
    if (flag == KeyFlag::Command) return super_;
    return 0;
}
