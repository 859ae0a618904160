#include "core/AppId.h"

namespace {

// Terminal emulators: their WM_CLASS parts and .desktop ids on Linux, lower-case, and the Mac's bundle
// ids of the terminals that also run there.
const char* const kTerminals[] = {"xterm",
                                  "uxterm",
                                  "gnome-terminal",
                                  "gnome-terminal-server",
                                  "org.gnome.terminal",
                                  "org.gnome.console",
                                  "kgx",
                                  "konsole",
                                  "org.kde.konsole",
                                  "yakuake",
                                  "xfce4-terminal",
                                  "mate-terminal",
                                  "lxterminal",
                                  "qterminal",
                                  "terminator",
                                  "tilix",
                                  "com.gexperts.tilix",
                                  "guake",
                                  "tilda",
                                  "sakura",
                                  "terminology",
                                  "alacritty",
                                  "org.alacritty.alacritty",
                                  "kitty",
                                  "wezterm",
                                  "org.wezfurlong.wezterm",
                                  "foot",
                                  "footclient",
                                  "urxvt",
                                  "rxvt",
                                  "st",
                                  "st-256color",
                                  "deepin-terminal",
                                  "cool-retro-term",
                                  "contour",
                                  "blackbox",
                                  "com.raggesilver.blackbox",
                                  "ptyxis",
                                  "org.gnome.ptyxis",
                                  "ghostty",
                                  "com.mitchellh.ghostty",
                                  "dev.warp",
                                  "com.apple.terminal",
                                  "com.googlecode.iterm2"};

}  // namespace

namespace AppId {

QString fromWmClass(const QString& instance, const QString& klass) { return klass.isEmpty() ? instance : klass; }

bool isTerminal(const QString& id) {
    if (id.isEmpty()) return false;
    const QString lower = id.toLower();
    for (const char* terminal : kTerminals) {
        const QLatin1String name(terminal);
        if (lower == name) return true;
        if (lower.size() > name.size() && lower.startsWith(name) && lower.at(name.size()) == QLatin1Char('.'))
            return true;
    }
    return false;
}

}  // namespace AppId
