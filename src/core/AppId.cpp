#include "core/AppId.h"

namespace {

// Terminal emulators: their WM_CLASS parts and .desktop ids on Linux, lower-case, and the Mac's bundle
// ids of the terminals that also run there, each with the paste key it answers to as installed. Shift+Insert
// pastes the primary selection in xterm, rxvt and st and in the VTE, Konsole, Qt and GPU terminals alike;
// Control+Shift+V is only the clipboard key of the newer ones (xterm types a literal ^V for it).
struct Terminal {
    const char* id;
    TerminalPaste paste;
};
const Terminal kTerminals[] = {
    {"xterm", TerminalPaste::ShiftInsert},
    {"uxterm", TerminalPaste::ShiftInsert},
    {"gnome-terminal", TerminalPaste::ShiftInsert},
    {"gnome-terminal-server", TerminalPaste::ShiftInsert},
    {"org.gnome.terminal", TerminalPaste::ShiftInsert},
    {"org.gnome.console", TerminalPaste::ShiftInsert},
    {"kgx", TerminalPaste::ShiftInsert},
    {"konsole", TerminalPaste::ShiftInsert},
    {"org.kde.konsole", TerminalPaste::ShiftInsert},
    {"yakuake", TerminalPaste::ShiftInsert},
    {"xfce4-terminal", TerminalPaste::ShiftInsert},
    {"mate-terminal", TerminalPaste::ShiftInsert},
    {"lxterminal", TerminalPaste::ShiftInsert},
    {"qterminal", TerminalPaste::ShiftInsert},
    {"terminator", TerminalPaste::ShiftInsert},
    {"tilix", TerminalPaste::ShiftInsert},
    {"com.gexperts.tilix", TerminalPaste::ShiftInsert},
    {"guake", TerminalPaste::ShiftInsert},
    {"tilda", TerminalPaste::ShiftInsert},
    {"sakura", TerminalPaste::ShiftInsert},
    {"terminology", TerminalPaste::ShiftInsert},
    {"alacritty", TerminalPaste::ShiftInsert},
    {"org.alacritty.alacritty", TerminalPaste::ShiftInsert},
    {"kitty", TerminalPaste::ShiftInsert},
    {"wezterm", TerminalPaste::ShiftInsert},
    {"org.wezfurlong.wezterm", TerminalPaste::ShiftInsert},
    {"foot", TerminalPaste::ShiftInsert},
    {"footclient", TerminalPaste::ShiftInsert},
    {"urxvt", TerminalPaste::ShiftInsert},
    {"rxvt", TerminalPaste::ShiftInsert},
    {"st", TerminalPaste::ShiftInsert},
    {"st-256color", TerminalPaste::ShiftInsert},
    {"deepin-terminal", TerminalPaste::ShiftInsert},
    {"cool-retro-term", TerminalPaste::ShiftInsert},
    {"contour", TerminalPaste::ShiftInsert},
    {"blackbox", TerminalPaste::ShiftInsert},
    {"com.raggesilver.blackbox", TerminalPaste::ShiftInsert},
    {"ptyxis", TerminalPaste::ShiftInsert},
    {"org.gnome.ptyxis", TerminalPaste::ShiftInsert},
    {"ghostty", TerminalPaste::ShiftInsert},
    {"com.mitchellh.ghostty", TerminalPaste::ShiftInsert},
    {"dev.warp", TerminalPaste::ControlShiftV},
    {"com.apple.terminal", TerminalPaste::ControlShiftV},
    {"com.googlecode.iterm2", TerminalPaste::ControlShiftV},
};

}  // namespace

namespace AppId {

QString fromWmClass(const QString& instance, const QString& klass) { return klass.isEmpty() ? instance : klass; }

TerminalPaste terminalPaste(const QString& id) {
    if (id.isEmpty()) return TerminalPaste::NotATerminal;
    const QString lower = id.toLower();
    for (const Terminal& terminal : kTerminals) {
        const QLatin1String name(terminal.id);
        if (lower == name) return terminal.paste;
        if (lower.size() > name.size() && lower.startsWith(name) && lower.at(name.size()) == QLatin1Char('.'))
            return terminal.paste;
    }
    return TerminalPaste::NotATerminal;
}

bool isTerminal(const QString& id) { return terminalPaste(id) != TerminalPaste::NotATerminal; }

}  // namespace AppId
