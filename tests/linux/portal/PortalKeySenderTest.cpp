#include <gtest/gtest.h>

#include "linux/portal/PortalKeySender.h"
#include "platform/Keys.h"
#include "support/RigProcess.h"
#include "support/TargetApp.h"
#include "support/WaylandTest.h"

namespace {

class PortalKeySenderTest : public WaylandTest {};

// Keys go to the focused Wayland window: a chord with Shift, a plain key, and the paste keys, which
// bring in the clipboard's characters that no key of the layout types.
TEST_F(PortalKeySenderTest, ChordsAndThePasteKeysReachTheFocusedWindow) {
    TargetApp* target = rig.qtTarget();
    ASSERT_TRUE(target) << rig.error().toStdString();
    PortalKeySender sender(rig.bus());
    EXPECT_FALSE(sender.send(Keys::A)) << "nothing is sent before the desktop allowed it";
    sender.start();
    ASSERT_TRUE(RigProcess::pumpUntil([&] { return sender.answered(); }, 10000));
    ASSERT_TRUE(sender.ready()) << sender.problem().toStdString();
    EXPECT_TRUE(sender.restoreToken().isEmpty()) << "the first version of the portal keeps no grant";

    ASSERT_TRUE(sender.send(Keys::A, KeyFlag::Shift, 7));
    ASSERT_TRUE(sender.send(Keys::B));
    EXPECT_TRUE(target->waitFor([](const TargetState& s) { return s.box == QStringLiteral("Ab"); }, 10000))
        << target->state().box.toStdString();
    ASSERT_TRUE(rig.setClipboardElsewhere(QStringLiteral("é€ Grüße").toUtf8()));
    ASSERT_TRUE(sender.send(Keys::V, KeyFlag::Control));
    EXPECT_TRUE(target->waitFor([](const TargetState& s) { return s.box == QStringLiteral("Abé€ Grüße"); }, 10000))
        << target->state().box.toStdString();

    // The record tells the program's own keys apart: Shift, A down and up, Shift up, with the tag.
    const QList<SentKey> sent = sender.sent();
    ASSERT_GE(sent.size(), 4);
    EXPECT_EQ(sent[0].keyCode, Keys::Shift);
    EXPECT_TRUE(sent[0].down);
    EXPECT_EQ(sent[1].keyCode, Keys::A);
    EXPECT_EQ(sent[1].tag, 7u);
    EXPECT_EQ(sent[3].keyCode, Keys::Shift);
    EXPECT_FALSE(sent[3].down);
}

}  // namespace
