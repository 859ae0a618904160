// The status panel tells of a clipboard a paste could not put back.
#include "app/StatusColors.h"
#include "app/tools/ControllerFixture.h"
#include "input/Paster.h"

namespace {

using ClipboardNoticeTest = ControllerTest;

TEST_F(ClipboardNoticeTest, APasteThatCouldNotKeepTheClipboardSaysSoOnThePanel) {
    // 100 MB of text: more than a copy takes.
    clipboard.items = {ClipboardItem{{}, {QStringLiteral("text/plain")}}};
    Paster::paste(QStringLiteral("hello"));
    settle(3.1);
    EXPECT_TRUE(statusUp());
    EXPECT_EQ(status(), QStringLiteral("Couldn't keep your clipboard · it holds the pasted text now"));
    EXPECT_EQ(tint(), StatusColors::orange());
    settle(HUD::scaledDelay(5) + 1);
    EXPECT_FALSE(statusUp());

    // A whole copy goes back without a word.
    clipboard.writeElsewhere(QStringLiteral("orig"));
    Paster::paste(QStringLiteral("hello"));
    settle(3.1);
    EXPECT_FALSE(statusUp());
    EXPECT_EQ(clipboard.text(), QStringLiteral("orig"));
}

}  // namespace
