#include "cleanup/Style.h"

#include <array>
#include <vector>

#include "core/AppId.h"

namespace {

struct StyleRow {
    Style::Value style;
    std::vector<const char*> prefixes;
};

// The application ids of each style, lower-case, tested in this order. Each row holds the Mac bundle ids
// and then the Linux ids of the same kind of program: WM_CLASS instance and class names (lower-cased)
// and .desktop ids. Terminals are code too; they come from the one terminal table every rule shares. A prefix also
// matches longer ids ("thunderbird" covers "thunderbird-esr").
const std::array<StyleRow, 3> kTable = {{
    {Style::email,
     {"com.apple.mail", "com.microsoft.outlook", "com.readdle.smartemail-mac", "com.superhuman",
      // Thunderbird, Evolution, Geary
      "thunderbird", "org.mozilla.thunderbird", "net.thunderbird", "evolution", "org.gnome.evolution", "geary",
      "org.gnome.geary"}},
    {Style::message,
     {"com.apple.mobilesms", "com.tinyspeck.slackmacgap", "net.whatsapp", "ru.keepcoder.telegram", "com.hnc.discord",
      "com.facebook.archon",
      // Slack, Discord, Signal, Telegram, Element
      "slack", "com.slack.slack", "discord", "com.discordapp.discord", "signal", "org.signal.signal",
      "telegram-desktop", "telegramdesktop", "org.telegram.desktop", "element", "im.riot.riot"}},
    {Style::code,
     {"com.microsoft.vscode", "com.todesktop", "com.apple.dt.xcode", "com.anthropic", "com.anysphere",
      "com.exafunction.windsurf", "dev.zed",
      // VS Code and its forks (Code - OSS, VSCodium, Cursor, Windsurf), JetBrains IDEs, Kate, gedit
      "code", "code-oss", "vscodium", "com.vscodium.codium", "cursor", "windsurf", "jetbrains-", "kate", "org.kde.kate",
      "gedit", "org.gnome.gedit"}},
}};
// Browsers (firefox, chromium, google-chrome, brave-browser, ...) stay plain, as on the Mac: the page
// inside them could be anything.

}  // namespace

std::optional<Style> Style::fromRaw(const QString& raw) {
    for (Style s : {email, message, code, plain})
        if (raw == s.rawValue()) return s;
    return std::nullopt;
}

QString Style::rawValue() const {
    switch (value_) {
        case email:
            return QStringLiteral("email");
        case message:
            return QStringLiteral("message");
        case code:
            return QStringLiteral("code");
        case plain:
            break;
    }
    return QStringLiteral("plain");
}

Style Style::forApp(const std::optional<QString>& bundleID) {
    const QString id = bundleID.value_or(QString()).toLower();
    for (const StyleRow& row : kTable) {
        if (row.style == code && AppId::isTerminal(id)) return code;
        for (const char* prefix : row.prefixes)
            if (id.startsWith(QLatin1String(prefix))) return row.style;
    }
    return plain;
}
