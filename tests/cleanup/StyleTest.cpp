#include <gtest/gtest.h>

#include "cleanup/Style.h"
#include "core/AppId.h"
#include "platform/Apps.h"

TEST(StyleTest, ApplicationIdsGiveTheirStyle) {
    struct Case {
        const char* id;
        Style style;
    };
    for (const Case& c : {
             // The Mac's ids: lower-cased first, then a prefix test.
             Case{"com.apple.Mail", Style::email},
             Case{"com.microsoft.Outlook", Style::email},
             Case{"com.superhuman.electron", Style::email},
             Case{"com.apple.MobileSMS", Style::message},
             Case{"com.tinyspeck.slackmacgap", Style::message},
             Case{"net.whatsapp.WhatsApp", Style::message},
             Case{"com.microsoft.VSCodeInsiders", Style::code},
             Case{"com.mitchellh.ghostty", Style::code},
             Case{"dev.zed.Zed", Style::code},
             Case{"com.microsoft.Word", Style::plain},
             // This desktop's WM_CLASS and .desktop ids.
             Case{"thunderbird-esr", Style::email},
             Case{"Thunderbird", Style::email},
             Case{"org.gnome.Evolution", Style::email},
             Case{"geary", Style::email},
             Case{"Slack", Style::message},
             Case{"discord", Style::message},
             Case{"Signal", Style::message},
             Case{"TelegramDesktop", Style::message},
             Case{"org.telegram.desktop", Style::message},
             Case{"Element", Style::message},
             Case{"Code", Style::code},
             Case{"VSCodium", Style::code},
             Case{"Cursor", Style::code},
             Case{"jetbrains-idea", Style::code},
             Case{"jetbrains-pycharm-ce", Style::code},
             Case{"kate", Style::code},
             Case{"org.gnome.gedit", Style::code},
             Case{"gnome-terminal-server", Style::code},
             Case{"Gnome-terminal", Style::code},
             Case{"konsole", Style::code},
             Case{"XTerm", Style::code},
             Case{"Alacritty", Style::code},
             Case{"kitty", Style::code},
             Case{"com.gexperts.Tilix", Style::code},
             Case{"org.wezfurlong.wezterm", Style::code},
             Case{"firefox", Style::plain},
             Case{"Navigator", Style::plain},
             Case{"google-chrome", Style::plain},
             Case{"chromium", Style::plain},
             Case{"libreoffice-writer", Style::plain},
             Case{"", Style::plain},
         })
        EXPECT_EQ(Style::forApp(QString(c.id)).rawValue(), c.style.rawValue()) << c.id;
    EXPECT_EQ(Style::forApp(std::nullopt), Style(Style::plain));
}

// The paster's chord and the style read one terminal table through one id: a window's WM_CLASS gives the
// same answer to both.
TEST(StyleTest, AWindowClassIsATerminalToThePasterExactlyWhenItsStyleIsTheTerminalsOne) {
    struct Case {
        const char* instance;
        const char* klass;
        bool terminal;
    };
    for (const Case& c : {
             Case{"gnome-terminal-server", "Gnome-terminal", true},
             Case{"xterm", "XTerm", true},
             Case{"urxvt", "URxvt", true},
             Case{"foot", "foot", true},
             Case{"st-256color", "st-256color", true},
             Case{"kgx", "org.gnome.Console", true},
             Case{"ptyxis", "org.gnome.Ptyxis", true},
             Case{"ghostty", "com.mitchellh.ghostty", true},
             Case{"dev.warp.Warp-Stable", "dev.warp.Warp-Stable", true},
             Case{"kitty", "", true},  // no class part: the instance is the id
             Case{"Navigator", "firefox", false},
             Case{"steam", "Steam", false},
             Case{"terminal-notes", "Terminal-notes", false},
             Case{"", "", false},
         }) {
        const QString id = AppId::fromWmClass(QString::fromLatin1(c.instance), QString::fromLatin1(c.klass));
        RunningApp app;
        app.id = id;
        app.name = id;
        EXPECT_EQ(Apps::isTerminal(app), c.terminal) << c.klass;
        EXPECT_EQ(Style::forApp(id) == Style::code, c.terminal) << c.klass;
    }
    // An editor is code without being a terminal: it pastes with plain Control+V.
    RunningApp editor;
    editor.id = AppId::fromWmClass(QStringLiteral("code"), QStringLiteral("Code"));
    EXPECT_FALSE(Apps::isTerminal(editor));
    EXPECT_EQ(Style::forApp(editor.id), Style(Style::code));
}
