// Typing into terminals as Debian installs them, with their default key bindings, on the desktop rig:
// the real clipboard and primary selection, the window manager and synthetic keys.
#include <gtest/gtest.h>

#include "input/Paster.h"
#include "platform/Apps.h"
#include "support/Desktop.h"
#include "support/TerminalApp.h"
#include "support/TestHome.h"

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

INSTANTIATE_TEST_SUITE_P(AsInstalled, TerminalPasteDesktopTest, ::testing::Values("xterm", "urxvt", "stterm"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
