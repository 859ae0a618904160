#include "input/Paster.h"
#include "input/TypingFixture.h"

namespace {

class ReplaceTest : public TypingTest {
protected:
    void SetUp() override {
        TypingTest::SetUp();
        box->text = QStringLiteral("The quick fox jumps.");
        box->select(QStringLiteral("quick fox"));
    }
    // Starts a replace and moves the clock on until it has answered.
    std::optional<bool> replace(const QString& expect, const QString& with) {
        std::optional<bool> answer;
        Paster::replaceSelection(expect, with, app, [&](bool ok) { answer = ok; });
        for (int i = 0; i < 20 && !answer; ++i) clock.advance(0.05);
        return answer;
    }
};

TEST_F(ReplaceTest, ReplacesThroughAccessibilityWithoutAnyKey) {
    EXPECT_EQ(replace(QStringLiteral("quick fox"), QStringLiteral("slow dog")), true);
    EXPECT_EQ(box->text, QStringLiteral("The slow dog jumps."));
    EXPECT_TRUE(keys.chords.isEmpty());
    EXPECT_EQ(clipboard.items, userClipboard);
}

TEST_F(ReplaceTest, SurroundingSpacesAndLineBreaksDoNotCountAsAMovedHighlight) {
    box->text = QStringLiteral("The quick fox \njumps.");
    box->select(QStringLiteral(" quick fox \n"));
    EXPECT_EQ(replace(QStringLiteral("quick fox"), QStringLiteral("slow dog")), true);
    EXPECT_EQ(box->text, QStringLiteral("Theslow dogjumps."));
}

TEST_F(ReplaceTest, AMovedHighlightAnswersFalseAndTouchesNothing) {
    EXPECT_EQ(replace(QStringLiteral("lazy cat"), QStringLiteral("slow dog")), false);
    EXPECT_EQ(box->text, QStringLiteral("The quick fox jumps."));
    EXPECT_EQ(box->sets, 0);
    EXPECT_TRUE(keys.chords.isEmpty());
    EXPECT_EQ(clipboard.items, userClipboard);
}

TEST_F(ReplaceTest, NothingFocusedOrAnUnreadableHighlightAnswersFalse) {
    box->range.reset();
    EXPECT_EQ(replace(QStringLiteral("quick fox"), QStringLiteral("slow dog")), false);
    accessibility.focus[app.pid] = AxFocus{AxFocus::Status::NoValue, nullptr};
    EXPECT_EQ(replace(QStringLiteral("quick fox"), QStringLiteral("slow dog")), false);
    EXPECT_TRUE(keys.chords.isEmpty());
}

TEST_F(ReplaceTest, FallsBackToPasteWhenTheBoxIgnoresOrRefusesTheSet) {
    for (auto mode : {ScriptedElement::OnSet::IgnoreButAccept, ScriptedElement::OnSet::Refuse}) {
        box->text = QStringLiteral("The quick fox jumps.");
        box->select(QStringLiteral("quick fox"));
        box->onSet = mode;
        keys.chords.clear();
        // The paste lands through the real edit path, which the scripted box applies as usual.
        keys.onSend = [this](const RecordingKeySender::Chord&) {
            const std::optional<QString> text = clipboard.take();
            box->onSet = ScriptedElement::OnSet::Apply;
            box->setSelectedText(*text);
        };
        EXPECT_EQ(replace(QStringLiteral("quick fox"), QStringLiteral("slow dog")), true);
        ASSERT_EQ(keys.chords.size(), 1);
        EXPECT_EQ(keys.chords[0].keyCode, Keys::V);
        EXPECT_EQ(box->text, QStringLiteral("The slow dog jumps."));
        clock.advance(3);
    }
}

TEST_F(ReplaceTest, TheSetIsProvedByTheFirstFortyCharactersOfTheNewText) {
    // A box that takes the set but keeps only part of it (a field with a length limit).
    const QString longText = QString(50, QLatin1Char('w'));
    for (int kept : {40, 39}) {
        box->text = QStringLiteral("The quick fox jumps.");
        box->select(QStringLiteral("quick fox"));
        box->setHook = [this, kept](const QString&) {
            box->text = QStringLiteral("The ") + QString(kept, QLatin1Char('w')) + QStringLiteral(" jumps.");
            return true;
        };
        keys.chords.clear();
        keys.onSend = [this](const RecordingKeySender::Chord&) { clipboard.take(); };
        EXPECT_EQ(replace(QStringLiteral("quick fox"), longText), true);
        EXPECT_EQ(keys.chords.size(), kept == 40 ? 0 : 1) << kept;  // short of the prefix: by paste
        clock.advance(3);
    }
}

TEST_F(ReplaceTest, AFallbackPasteThatNothingTookAnswersFalse) {
    box->onSet = ScriptedElement::OnSet::Refuse;
    targetTakesKeys = false;
    EXPECT_EQ(replace(QStringLiteral("quick fox"), QStringLiteral("slow dog")), false);
    EXPECT_EQ(keys.chords.size(), 1);  // it was tried
}

TEST_F(ReplaceTest, ABackgroundApplicationIsBroughtForwardBeforeTheHighlightIsRead) {
    apps.front = RunningApp{77, QStringLiteral("Other"), QStringLiteral("Other"), 9};
    std::optional<bool> answer;
    Paster::replaceSelection(QStringLiteral("quick fox"), QStringLiteral("slow dog"), app,
                             [&](bool ok) { answer = ok; });
    EXPECT_EQ(apps.activated, QList<qint64>{app.pid});
    const int asked = accessibility.calls;
    clock.advance(0.1);
    EXPECT_FALSE(answer);
    EXPECT_EQ(accessibility.calls, asked);  // nothing read during the 0.12 s wait
    clock.advance(0.02);
    EXPECT_EQ(answer, true);
    EXPECT_EQ(box->text, QStringLiteral("The slow dog jumps."));
}

}  // namespace
