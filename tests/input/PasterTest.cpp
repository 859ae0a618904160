#include "core/AppNotices.h"
#include "input/OwnEvent.h"
#include "input/Paster.h"
#include "input/TypingFixture.h"

namespace {

using PasteTest = TypingTest;

TEST_F(PasteTest, TypesByTaggedControlVAndPutsTheUsersClipboardBack) {
    Paster::paste(QStringLiteral("hello"));
    ASSERT_EQ(keys.chords.size(), 1);
    EXPECT_EQ(keys.chords[0].keyCode, Keys::V);
    EXPECT_EQ(keys.chords[0].flags, KeyFlag::Control);
    EXPECT_EQ(keys.chords[0].tag, OwnEvent::tag);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, hello"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("hello"));

    advance(0.45);  // the box changed, but the earliest restore is at 0.6 s
    EXPECT_EQ(clipboard.text(), QStringLiteral("hello"));
    advance(0.15);
    EXPECT_EQ(clipboard.items, userClipboard);  // every format, the HTML too
    EXPECT_FALSE(Paster::restorePending());
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

TEST_F(PasteTest, ABoxThatNeverChangesIsPutBackAtThreeSecondsWithALogLine) {
    boxTakesPaste = false;
    Paster::paste(QStringLiteral("hello"));
    advance(2.85);
    EXPECT_EQ(clipboard.text(), QStringLiteral("hello"));
    advance(0.15);
    EXPECT_EQ(clipboard.items, userClipboard);
    EXPECT_EQ(TestHome::logLines(),
              QStringList{QStringLiteral("paste: box didn't change within 3 s; clipboard put back anyway")});
}

TEST_F(PasteTest, ABoxWithNoReadableValueIsPutBackAtTheFirstCheckAfterSixTenths) {
    box->text.reset();
    accessibility.system = ScriptedElement::make(AxRole::Other, std::nullopt);
    Paster::paste(QStringLiteral("hello"));
    advance(0.45);
    EXPECT_EQ(clipboard.text(), QStringLiteral("hello"));
    advance(0.15);
    EXPECT_EQ(clipboard.items, userClipboard);
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

TEST_F(PasteTest, IsNotPutBackBeforeTheTargetAskedForTheText) {
    targetTakesKeys = false;  // the target has not got round to the paste yet
    box->text.reset();
    accessibility.system.reset();
    Paster::paste(QStringLiteral("hello"));
    advance(1.2);
    EXPECT_EQ(clipboard.text(), QStringLiteral("hello"));
    EXPECT_EQ(clipboard.take(), QStringLiteral("hello"));  // it pastes now, and gets the typed text
    advance(0.15);
    EXPECT_EQ(clipboard.items, userClipboard);
}

TEST_F(PasteTest, WhereTakesAreInvisibleAChangedBoxIsEnough) {
    clipboard.tells = false;
    targetTakesKeys = false;
    box->text.reset();
    accessibility.system.reset();
    Paster::paste(QStringLiteral("hello"));
    advance(0.6);
    EXPECT_EQ(clipboard.items, userClipboard);
}

TEST_F(PasteTest, TwoPastesInABurstPutBackWhatWasThereBeforeTheFirst) {
    Paster::paste(QStringLiteral("one "));
    advance(0.3);
    Paster::paste(QStringLiteral("two"));
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, one two"));
    advance(0.45);
    EXPECT_EQ(clipboard.text(), QStringLiteral("two"));  // the second paste's own wait started anew
    advance(0.15);
    EXPECT_EQ(clipboard.items, userClipboard);
}

TEST_F(PasteTest, AnotherWriterDuringTheWaitIsNotOverwritten) {
    Paster::paste(QStringLiteral("hello"));
    advance(0.3);
    clipboard.writeElsewhere(QStringLiteral("theirs"));
    const int writes = clipboard.writes;
    advance(3);
    EXPECT_EQ(clipboard.text(), QStringLiteral("theirs"));
    EXPECT_EQ(clipboard.writes, writes);
    EXPECT_FALSE(Paster::restorePending());  // the copy is dropped
}

TEST_F(PasteTest, AnEmptyClipboardLeavesTheTypedTextOnIt) {
    clipboard.items.clear();
    Paster::paste(QStringLiteral("hello"));
    advance(3);
    EXPECT_EQ(clipboard.text(), QStringLiteral("hello"));
    EXPECT_FALSE(Paster::restorePending());
}

TEST_F(PasteTest, ATerminalGetsThePasteKeyItAnswersToAsInstalled) {
    struct Case {
        const char* windowClass;
        quint16 keyCode;
        quint64 flags;
    };
    const Case cases[] = {
        {"Editor", Keys::V, KeyFlag::Control},
        {"XTerm", Keys::Help, KeyFlag::Shift},
        {"URxvt", Keys::Help, KeyFlag::Shift},
        {"st-256color", Keys::Help, KeyFlag::Shift},
        {"Gnome-terminal", Keys::Help, KeyFlag::Shift},
        {"org.gnome.Console", Keys::Help, KeyFlag::Shift},
        {"konsole", Keys::Help, KeyFlag::Shift},
        {"Alacritty", Keys::Help, KeyFlag::Shift},
        {"dev.warp.Warp-Stable", Keys::V, KeyFlag::Control | KeyFlag::Shift},
        {"firefox", Keys::V, KeyFlag::Control},
    };
    for (const Case& c : cases) {
        keys.chords.clear();
        apps.front->id = apps.front->name = QString::fromLatin1(c.windowClass);
        Paster::paste(QStringLiteral("x"));
        ASSERT_EQ(keys.chords.size(), 1);
        EXPECT_EQ(keys.chords[0].keyCode, c.keyCode) << c.windowClass;
        EXPECT_EQ(keys.chords[0].flags, c.flags) << c.windowClass;
        EXPECT_EQ(keys.chords[0].tag, OwnEvent::tag) << c.windowClass;
        EXPECT_EQ(box->text, QStringLiteral("Dear Sam, x")) << c.windowClass;
        advance(3);
        EXPECT_FALSE(Paster::restorePending());
        box->text = QStringLiteral("Dear Sam, ");
        box->range = AxTextRange{10, 0};
    }
}

// Shift+Insert pastes the primary selection: it holds the text for the paste, and both it and the
// clipboard are put back once the terminal has asked for it.
TEST_F(PasteTest, AShiftInsertTerminalPastesThePrimarySelectionAndBothArePutBack) {
    ScriptedClipboard& selection = clipboard.selection();
    apps.front->id = QStringLiteral("XTerm");
    box->text.reset();
    accessibility.system.reset();  // xterm shows nothing to accessibility
    targetTakesKeys = false;
    Paster::paste(QStringLiteral("ls -la\n"));
    EXPECT_EQ(selection.text(), QStringLiteral("ls -la"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("ls -la"));
    advance(1.2);
    EXPECT_EQ(selection.text(), QStringLiteral("ls -la"));  // not put back before the terminal asked
    EXPECT_EQ(selection.take(), QStringLiteral("ls -la"));
    advance(0.15);
    EXPECT_EQ(selection.items, userSelection);
    EXPECT_EQ(clipboard.items, userClipboard);
    EXPECT_FALSE(Paster::restorePending());
}

TEST_F(PasteTest, ThePrimarySelectionIsPutBackAsItWasOrLeftToANewerWriter) {
    ScriptedClipboard& selection = clipboard.selection();
    apps.front->id = QStringLiteral("XTerm");
    // Nothing highlighted before: the selection is empty again after.
    selection.items.clear();
    Paster::paste(QStringLiteral("one"));
    advance(3);
    EXPECT_TRUE(selection.items.isEmpty());
    EXPECT_FALSE(Paster::restorePending());
    // Highlighted elsewhere during the wait: that stays.
    selection.writeElsewhere(QStringLiteral("before"));
    Paster::paste(QStringLiteral("two"));
    selection.writeElsewhere(QStringLiteral("newer"));
    const int writes = selection.writes;
    advance(3);
    EXPECT_EQ(selection.text(), QStringLiteral("newer"));
    EXPECT_EQ(selection.writes, writes);
    EXPECT_EQ(clipboard.items, userClipboard);
}

TEST_F(PasteTest, APasteOutsideAShiftInsertTerminalLeavesThePrimarySelectionAlone) {
    for (const char* windowClass : {"Editor", "dev.warp.Warp-Stable"}) {
        apps.front->id = QString::fromLatin1(windowClass);
        const int writes = clipboard.selection().writes;
        Paster::paste(QStringLiteral("x"));
        advance(3);
        EXPECT_EQ(clipboard.selection().writes, writes) << windowClass;
        EXPECT_EQ(clipboard.selection().items, userSelection) << windowClass;
    }
}

// Only a copy that kept everything the user had is put back: one that left out a format would give
// back something else, so the pasted text stays, the log says why and the user is told.
TEST_F(PasteTest, AClipboardCopiedInPartIsPutBackOnlyWhenNothingOfItIsLost) {
    const QString hint = "x-kde-passwordManagerHint";
    const struct {
        const char* name;
        QList<QPair<QString, QByteArray>> formats;
        QStringList dropped;
        bool putBack;
        QString left;  // as the log names it
    } cases[] = {
        {"a picture's other encodings", {{"image/png", "png"}}, {"image/bmp", "image/jpeg"}, true,
         "image/bmp, image/jpeg"},
        {"100 MB of text", {}, {"text/plain"}, false, "text/plain"},
        {"a password without its mark", {{"text/plain", "hunter2"}}, {hint}, false, hint},
        {"a picture and its caption", {{"image/png", "png"}}, {"image/bmp", "text/html"}, false,
         "image/bmp, text/html"},
        {"a picture's encoding without the picture", {{"text/plain", "words"}}, {"image/png"}, false, "image/png"},
    };
    int told = 0;
    QObject::connect(&AppNotices::shared(), &AppNotices::parluneClipboardNotKept, [&] { ++told; });
    for (const auto& c : cases) {
        for (const bool boxChanges : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (boxChanges ? "" : ", box unchanged"));
            TestHome::renew();
            const int toldBefore = told;
            clipboard.items = {ClipboardItem{c.formats, c.dropped}};
            boxTakesPaste = boxChanges;
            Paster::paste(QStringLiteral("hello"));
            advance(3);
            EXPECT_FALSE(Paster::restorePending());
            if (c.putBack) {
                EXPECT_EQ(clipboard.items.value(0).formats, c.formats);
            } else {
                EXPECT_EQ(clipboard.text(), QStringLiteral("hello"));
            }
            EXPECT_EQ(told - toldBefore, c.putBack ? 0 : 1);
            const QString unchanged = QStringLiteral("paste: box didn't change within 3 s; ");
            const QString line = c.putBack ? (boxChanges ? "paste: clipboard put back, without " + c.left
                                                         : unchanged + "clipboard put back anyway, without " + c.left)
                                           : (boxChanges ? "paste: " : unchanged) +
                                                 "clipboard not put back: couldn't keep " + c.left;
            EXPECT_EQ(TestHome::logLines(), QStringList{line});
        }
    }
}

// The log never says the clipboard was put back when nothing was.
TEST_F(PasteTest, ABoxThatNeverChangesLogsWhyNothingWasPutBack) {
    boxTakesPaste = false;
    Paster::paste(QStringLiteral("hello"));
    advance(0.3);
    clipboard.writeElsewhere(QStringLiteral("theirs"));
    advance(3);
    clipboard.items.clear();
    Paster::paste(QStringLiteral("again"));
    advance(3);
    EXPECT_EQ(TestHome::logLines(),
              QStringList({"paste: box didn't change within 3 s; clipboard not put back: another program has taken it "
                           "since",
                           "paste: box didn't change within 3 s; clipboard not put back: it was empty"}));
}

// The primary selection a Shift+Insert terminal pasted from follows the same rule.
TEST_F(PasteTest, APrimarySelectionCopiedInPartIsLeftWithThePastedText) {
    apps.front->id = QStringLiteral("XTerm");
    clipboard.selection().items.front().dropped = {QStringLiteral("text/html")};
    int told = 0;
    QObject::connect(&AppNotices::shared(), &AppNotices::parluneClipboardNotKept, [&] { ++told; });
    Paster::paste(QStringLiteral("ls"));
    advance(3);
    EXPECT_EQ(clipboard.selection().text(), QStringLiteral("ls"));
    EXPECT_EQ(clipboard.items, userClipboard);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(TestHome::logLines().contains("paste: primary selection not put back: couldn't keep text/html"));
}

}  // namespace
