// The own-event tag on the desktop rig: the key watcher sees the paste of typed text as ours and tagged,
// the copy that reads a highlight as ours but untagged, and another program's keys as the user's.
#include <gtest/gtest.h>

#include "input/EditKeys.h"
#include "input/OwnEvent.h"
#include "platform/KeyWatch.h"
#include "platform/Keys.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

namespace {

class OwnEventDesktopTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_NE(Desktop::current(), nullptr);
        ASSERT_NE(Desktop::current()->target(), nullptr) << Desktop::current()->error().toStdString();
        ASSERT_TRUE(KeyWatch::shared().available());
        watch_ = KeyWatch::shared().watch([this](const KeyEvent& event) {
            if (event.down && !event.modifier()) downs_.push_back(event);
        });
    }
    // The next key-down of `code` the watcher reports.
    std::optional<KeyEvent> nextDown(quint16 code) {
        std::optional<KeyEvent> found;
        Desktop::waitFor([&] {
            for (const KeyEvent& event : downs_)
                if (event.keyCode == code) found = event;
            return found.has_value();
        });
        downs_.clear();
        return found;
    }
    KeyWatch::Handle watch_;
    std::vector<KeyEvent> downs_;
};

TEST_F(OwnEventDesktopTest, OnlyOurTaggedKeysAreSkippedAsOutsideInput) {
    ASSERT_TRUE(EditKeys::paste(std::nullopt, OwnEvent::tag));
    const std::optional<KeyEvent> paste = nextDown(Keys::V);
    ASSERT_TRUE(paste);
    EXPECT_TRUE(paste->ours);
    EXPECT_TRUE(OwnEvent::tagged(paste->ours, paste->tag));

    ASSERT_TRUE(EditKeys::copy(std::nullopt));
    const std::optional<KeyEvent> copy = nextDown(Keys::C);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->ours);
    EXPECT_FALSE(OwnEvent::tagged(copy->ours, copy->tag));

    ASSERT_EQ(Desktop::current()->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")}), 0);
    const std::optional<KeyEvent> theirs = nextDown(Keys::X);
    ASSERT_TRUE(theirs);
    EXPECT_FALSE(theirs->ours);
    EXPECT_FALSE(OwnEvent::tagged(theirs->ours, theirs->tag));
}

}  // namespace
