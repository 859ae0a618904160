// The rig's target program pastes what another program offers, and takes a paste whose clipboard owner
// has gone (a program that quit before it put the clipboard back) as a paste of nothing, without
// falling over: the end-to-end tests quit the program at random moments of its pastes.
#include <gtest/gtest.h>

#include <csignal>

#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/XDriver.h"

namespace {

TEST(TargetPasteTest, APasteFromAnOwnerThatWentIsAPasteOfNothing) {
    Desktop* desktop = Desktop::current();
    ASSERT_NE(desktop, nullptr);
    TargetApp* target = desktop->target();
    ASSERT_NE(target, nullptr) << desktop->error().toStdString();
    ASSERT_TRUE(target->set(QStringLiteral("box"), QString()));

    QProcess owner;
    owner.start(QStringLiteral(PARLUNE_BINARY_DIR "/tests/support/clipowner/parlune_test_clipowner"),
                {QStringLiteral("CLIPBOARD"), QStringLiteral("words")});
    ASSERT_TRUE(owner.waitForStarted(5000) && owner.waitForReadyRead(10000));
    ASSERT_EQ(owner.readLine(), "ready\n");
    ASSERT_TRUE(XDriver::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    ASSERT_TRUE(target->waitFor([](const TargetState& s) { return s.box == QLatin1String("words"); }))
        << target->state().box.toStdString();
    const int pasted = target->state().pasted;
    EXPECT_EQ(pasted, 1);

    // Gone without a word, as a program that crashes or is ended: the clipboard has no owner.
    ::kill(pid_t(owner.processId()), SIGKILL);
    owner.waitForFinished(5000);
    const int shortcuts = target->state().shortcuts;
    ASSERT_TRUE(XDriver::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    ASSERT_TRUE(target->waitFor([&](const TargetState& s) { return s.shortcuts > shortcuts; }));
    EXPECT_TRUE(target->send(QStringLiteral("focus box"))) << "the target did not answer after the paste";
    EXPECT_EQ(target->state().box, "words");
    EXPECT_EQ(target->state().pasted, pasted);
}

}  // namespace
