// Typing into terminals as Debian installs them, with their default key bindings, on the desktop rig:
// the real clipboard and primary selection, the window manager and synthetic keys.
#include <gtest/gtest.h>

#include "input/Paster.h"
#include "input/Selection.h"
#include "platform/Apps.h"
#include "support/Desktop.h"
#include "support/TerminalApp.h"
#include "support/TestHome.h"
#include "support/XDriver.h"

namespace {

class TerminalPasteDesktopTest : public HomeTest, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override {
        // Nothing of ours may wait on the terminal that is about to go.
        if (Paster::restorePending()) Desktop::waitFor([] { return !Paster::restorePending(); });
    }
};

TEST_P(TerminalPasteDesktopTest, TheTextArrivesAndTheClipboardAndHighlightComeBack) {
    Desktop* desktop = Desktop::current();
    ASSERT_NE(desktop, nullptr);
    ASSERT_TRUE(desktop->setClipboardElsewhere(QStringLiteral("orig")));
    ASSERT_TRUE(desktop->setSelectionElsewhere(QStringLiteral("highlit")));
    TerminalApp terminal(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(terminal.start()) << terminal.error().toStdString();
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    ASSERT_TRUE(front && front->pid == terminal.pid());
    ASSERT_TRUE(Apps::isTerminal(*front)) << front->id.toStdString();

    Paster::paste(QStringLiteral("echo one\ntwo"));
    EXPECT_TRUE(terminal.waitForReceived("echo onetwo")) << terminal.received().toStdString();
    EXPECT_TRUE(Desktop::waitFor([] { return !Paster::restorePending(); }));
    EXPECT_EQ(terminal.received(), QByteArray("echo onetwo"));  // no line break, no stray control key
    EXPECT_EQ(desktop->clipboardText(), QStringLiteral("orig"));
    EXPECT_EQ(desktop->selectionText(), QStringLiteral("highlit"));
}

// A highlight tool falling back to copying reads what the user highlighted in the terminal, and the
// terminal's program gets no key from it (xterm and rxvt send Control+Shift+C on as ^C, an interrupt).
TEST_P(TerminalPasteDesktopTest, AHighlightIsCopiedWithoutAKeyReachingTheProgram) {
    Desktop* desktop = Desktop::current();
    ASSERT_NE(desktop, nullptr);
    ASSERT_TRUE(desktop->setClipboardElsewhere(QStringLiteral("orig")));
    TerminalApp terminal(QString::fromLatin1(GetParam()), QStringLiteral("pick these words"));
    ASSERT_TRUE(terminal.start()) << terminal.error().toStdString();
    // Three clicks on the first line highlight it, as a user does (right of the scroll bar urxvt shows).
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            XDriver::xdotool({"getactivewindow", "mousemove", "--window", "%1", "40", "8", "click", "--repeat", "3",
                              "--delay", "80", "1"});
            return Desktop::waitFor(
                [&] { return desktop->selectionText().value_or(QString()).trimmed() == "pick these words"; }, 2000);
        },
        15000))
        << desktop->selectionText().value_or(QStringLiteral("(none)")).toStdString();

    std::optional<std::optional<QString>> copied;
    Selection::copySelected([&](std::optional<QString> text) { copied = std::move(text); });
    ASSERT_TRUE(Desktop::waitFor([&] { return copied.has_value(); }));
    EXPECT_EQ(copied->value_or(QString()).trimmed(), QStringLiteral("pick these words"));
    Desktop::waitFor([] { return false; }, 500);  // time for a key to arrive
    EXPECT_EQ(terminal.received(), QByteArray()) << terminal.received().toHex().toStdString();
    EXPECT_EQ(desktop->clipboardText(), QStringLiteral("orig"));
}

INSTANTIATE_TEST_SUITE_P(AsInstalled, TerminalPasteDesktopTest, ::testing::Values("xterm", "urxvt", "stterm"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
