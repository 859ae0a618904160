#include "input/Selection.h"
#include "input/TypingFixture.h"

namespace {

class SelectionTest : public TypingTest {
protected:
    std::optional<QString> copy(bool* answered = nullptr) {
        bool done = false;
        std::optional<QString> copied;
        Selection::copySelected([&](std::optional<QString> text) {
            done = true;
            copied = std::move(text);
        });
        EXPECT_FALSE(done);  // nothing is read before the wait
        clock.advance(0.21);
        EXPECT_FALSE(done);
        clock.advance(0.01);
        if (answered) *answered = done;
        EXPECT_TRUE(done);
        return copied;
    }
};

TEST_F(SelectionTest, CopyReadsTheHighlightWithAnUntaggedCopyAndPutsTheClipboardBack) {
    box->text = QStringLiteral("one  two three");
    box->select(QStringLiteral(" two "));
    EXPECT_EQ(copy(), QStringLiteral(" two "));  // as copied, untrimmed
    ASSERT_EQ(keys.chords.size(), 1);
    EXPECT_EQ(keys.chords[0].keyCode, Keys::C);
    EXPECT_EQ(keys.chords[0].flags, KeyFlag::Control);
    EXPECT_EQ(keys.chords[0].tag, 0u);
    EXPECT_EQ(clipboard.items, userClipboard);
}

// A highlight in a password field (or in a part of one) is never copied: no key is sent.
TEST_F(SelectionTest, APasswordFieldsHighlightIsNeverCopied) {
    box->scriptedRole = AxRole::SecureTextField;
    box->text = QStringLiteral("hunter22");
    box->select(QStringLiteral("hunter"));
    bool done = false;
    std::optional<QString> copied = QStringLiteral("not answered");
    Selection::copySelected([&](std::optional<QString> text) {
        done = true;
        copied = std::move(text);
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(copied, std::nullopt);
    EXPECT_TRUE(keys.chords.isEmpty());
    EXPECT_EQ(clipboard.items, userClipboard);
}

TEST_F(SelectionTest, NothingHighlightedGivesNoneAndLeavesTheClipboardUntouched) {
    box->range = AxTextRange{3, 0};
    const int writes = clipboard.writes;
    EXPECT_EQ(copy(), std::nullopt);
    EXPECT_EQ(clipboard.writes, writes);
    EXPECT_EQ(clipboard.items, userClipboard);
}

TEST_F(SelectionTest, AWhitespaceCopyGivesNoneAndTheClipboardIsPutBack) {
    box->text = QStringLiteral("a \n b");
    box->select(QStringLiteral(" \n "));
    EXPECT_EQ(copy(), std::nullopt);
    EXPECT_EQ(clipboard.items, userClipboard);
}

TEST_F(SelectionTest, AClipboardEmptyBeforeTheCopyIsLeftEmpty) {
    clipboard.items.clear();
    box->select(QStringLiteral("Sam"));
    EXPECT_EQ(copy(), QStringLiteral("Sam"));
    EXPECT_TRUE(clipboard.items.isEmpty());
}

// xterm and rxvt pass Control+Shift+C to the running program as ^C: a terminal that pastes the primary
// selection is read from it, with no key sent and the clipboard untouched.
TEST_F(SelectionTest, ATerminalIsReadFromThePrimarySelectionWithNoKeySent) {
    struct Case {
        const char* id;
        const char* highlit;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"XTerm", "ls -la", QStringLiteral("ls -la")},
        {"URxvt", " two ", QStringLiteral(" two ")},
        {"st-256color", "x", QStringLiteral("x")},
        {"org.gnome.Terminal", "Sam", QStringLiteral("Sam")},
        {"XTerm", " \n ", std::nullopt},
        {"XTerm", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + std::string(" ") + c.highlit);
        apps.front->id = QString::fromLatin1(c.id);
        clipboard.selection().writeElsewhere(QString::fromUtf8(c.highlit));
        if (!*c.highlit) clipboard.selection().items.clear();
        box->select(QStringLiteral("Sam"));
        const int writes = clipboard.writes;
        bool done = false;
        std::optional<QString> copied;
        Selection::copySelected([&](std::optional<QString> text) {
            done = true;
            copied = std::move(text);
        });
        EXPECT_TRUE(done);
        EXPECT_EQ(copied, c.expected);
        EXPECT_TRUE(keys.chords.isEmpty());
        EXPECT_EQ(clipboard.writes, writes);
        EXPECT_EQ(clipboard.items, userClipboard);
    }
}

TEST_F(SelectionTest, ATerminalWithoutAShiftInsertPasteIsAskedWithControlShiftC) {
    apps.front->id = QStringLiteral("dev.warp.Warp");
    box->select(QStringLiteral("Sam"));
    copy();
    ASSERT_EQ(keys.chords.size(), 1);
    EXPECT_EQ(keys.chords[0].flags, KeyFlag::Control | KeyFlag::Shift);
}

TEST_F(SelectionTest, AxSelectedGivesTheHighlightUntrimmedAndNoneWhenBlank) {
    struct Case {
        const char* selected;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {" Sam,", QStringLiteral(" Sam,")},
        {"", std::nullopt},
        {"  ", std::nullopt},
    };
    box->text = QStringLiteral("Dear Sam, ");
    for (const Case& c : cases) {
        box->select(QString::fromUtf8(c.selected));
        if (!*c.selected) box->range = AxTextRange{2, 0};
        EXPECT_EQ(Selection::axSelected(), c.expected) << c.selected;
    }
    // Read within 0.4 s of its own; the service's time-out is left as launch set it.
    EXPECT_DOUBLE_EQ(accessibility.posted, 0.4);
    EXPECT_DOUBLE_EQ(accessibility.timeout, 0);
    accessibility.system.reset();
    EXPECT_EQ(Selection::axSelected(), std::nullopt);
    EXPECT_TRUE(keys.chords.isEmpty());
}

}  // namespace
