// Proofread on a highlight: the correction archived, then put back only where the highlight still
// stands (copied, and said so, where it does not), the tone offer after it, and the messages.
#include <QClipboard>
#include <QGuiApplication>
#include <QSet>

#include "app/Delivery.h"
#include "app/HighlightTools.h"
#include "app/StatusColors.h"
#include "app/tools/ControllerFixture.h"
#include "cleanup/PromptRules.h"
#include "core/CaptureStore.h"
#include "core/Settings.h"
#include "fixbar/FixChooser.h"
#include "platform/Keys.h"
#include "texttools/ui/CruxPanel.h"

namespace {

// Runs HighlightTools on a scripted proofread pass, so a test picks the model's answer and the
// moment it arrives; the controller's real panel, delivery and bar show what became of it.
class HighlightToolsTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        ToolPasses passes;
        // Without holdAnswer the answer comes back inside the call to proofread(). With it the
        // callback waits in pending, and the test can change the front application or the
        // selection before calling it.
        passes.proofread = [this](const QString& text, ToolPasses::TextAnswer done) {
            asked << text;
            if (holdAnswer)
                pending = std::move(done);
            else
                done(answer);
        };
        tools = std::make_unique<HighlightTools>(*delegate, delegate->cruxPanel(), passes);
        for (const Capture& c : CaptureStore::shared().captures()) earlier << c.id;
    }
    void TearDown() override {
        // The tools were built on the delegate and its panel, so they go before the base class
        // destroys the delegate.
        tools.reset();
        ControllerTest::TearDown();
    }
    // Null when this test has archived no proofread; ids noted in SetUp are passed over.
    const Capture* proofreadCapture() const {
        for (const Capture& c : CaptureStore::shared().captures())
            if (c.mode == QLatin1String("proofread") && !earlier.contains(c.id)) return &c;
        return nullptr;
    }
    // Tells a paste by keys from a change made straight in the box, which sends no V.
    bool pasted() const {
        for (const auto& c : sender.chords)
            if (c.keyCode == Keys::V) return true;
        return false;
    }
    FixChooser& bar() { return *delegate->seams().fixer->chooser(); }

    std::unique_ptr<HighlightTools> tools;
    // No value stands for a pass that failed or refused.
    std::optional<QString> answer;
    bool holdAnswer = false;
    // Filled by a request made while holdAnswer is set; empty before that.
    ToolPasses::TextAnswer pending;
    QStringList asked;
    QSet<QUuid> earlier;  // the archive outlives a test within one run of the program
};

// The whole way of a good correction: asked, archived, editor brought back, highlight replaced in
// place, fixes counted.
TEST_F(HighlightToolsTest, TheCorrectionReplacesTheHighlightWhereItStillIs) {
    highlight(QStringLiteral("Dear Sam, I has a dog. Bye"), QStringLiteral("I has a dog."));
    answer = QStringLiteral("I have a dog.");
    holdAnswer = true;
    tools->proofread(QStringLiteral("I has a dog."), editor, std::nullopt);
    EXPECT_EQ(status(), QStringLiteral("Proofreading"));
    // The user looked at another program while the model worked; the editor comes back for the fix.
    apps.front = RunningApp{5151, QStringLiteral("firefox"), QStringLiteral("Firefox"), 2};
    pending(answer);
    // The clock has not moved since the answer, so the capture must be made as the answer arrives,
    // not with the later change to the box.
    const Capture* archived = proofreadCapture();
    ASSERT_TRUE(archived) << "archived before it is put back";
    EXPECT_EQ(archived->raw, QStringLiteral("I has a dog."));
    EXPECT_EQ(archived->text, QStringLiteral("I have a dog."));
    EXPECT_EQ(archived->typed, std::optional<QString>("I have a dog."));
    EXPECT_EQ(archived->app, QStringLiteral("Text Editor"));
    settle(0.3);
    EXPECT_EQ(apps.activated, QList<qint64>{editor.pid});
    // Just the highlighted span changes; the words on both sides of it stay.
    EXPECT_EQ(box->text, std::optional<QString>("Dear Sam, I have a dog. Bye"));
    EXPECT_FALSE(pasted());
    EXPECT_EQ(status(), QStringLiteral("Proofread: 1 fix"));
    EXPECT_EQ(tint(), StatusColors::grey());
    // A replacement made without Ctrl+V still counts as a delivery.
    EXPECT_TRUE(delegate->delivery().lastPasteAt());
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("proofread 12 chars, 1 fixes, ")).size(), 1);
}

// The user clicked elsewhere in the box while the model worked: the correction must not land at the
// new caret, and it is not lost either.
TEST_F(HighlightToolsTest, ACorrectionWhoseHighlightMovedWaitsOnTheClipboard) {
    highlight(QStringLiteral("Dear Sam, I has a dog. Bye"), QStringLiteral("I has a dog."));
    answer = QStringLiteral("I have a dog.");
    holdAnswer = true;
    tools->proofread(QStringLiteral("I has a dog."), editor, std::nullopt);
    // The old words are still in the box, so finding them there is not enough: the selection
    // itself has to match.
    box->select(QStringLiteral("Bye"));
    pending(answer);
    settle(1);
    EXPECT_EQ(box->text, std::optional<QString>("Dear Sam, I has a dog. Bye"));
    EXPECT_FALSE(pasted());
    // This is Qt's own clipboard, not the fixture's scripted one.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("I have a dog."));
    EXPECT_EQ(status(), QStringLiteral("The highlight moved · copied, Ctrl+V to paste"));
    EXPECT_EQ(tint(), StatusColors::orange());
    EXPECT_TRUE(proofreadCapture()) << "the archive keeps it";
    EXPECT_TRUE(
        TestHome::logLines().contains(QStringLiteral("proofread: the highlight moved · result kept on the clipboard")));
    EXPECT_FALSE(bar().showing()) << "no tones offered for a text that is not there";
}

// The spoken words go into the capture's raw text, ahead of the highlight and a blank line; a
// request without them archives the highlight alone.
TEST_F(HighlightToolsTest, ASpokenRequestIsArchivedWithItsWords) {
    highlight(QStringLiteral("I has a dog."), QStringLiteral("I has a dog."));
    answer = QStringLiteral("I have a dog.");
    tools->proofread(QStringLiteral("I has a dog."), editor, QStringLiteral("proofread this"));
    ASSERT_TRUE(proofreadCapture());
    EXPECT_EQ(proofreadCapture()->raw, QStringLiteral("✎ proofread this\n\nI has a dog."));
    settle(0.3);
    EXPECT_EQ(box->text, std::optional<QString>("I have a dog."));
}

// An answer equal to the input counts as no fixes: nothing is archived or pasted, and the tone
// offer comes between 0.2 and 0.3 s later.
TEST_F(HighlightToolsTest, AllClearChangesNothingAndOffersTonesForTheInput) {
    Settings::shared().set(QStringLiteral("massageOn"), true);
    const QString text = QStringLiteral("We should meet next week to talk about the plan.");
    highlight(text, text);
    answer = text;
    tools->proofread(text, editor, std::nullopt);
    EXPECT_EQ(status(), QStringLiteral("Proofread: all clear"));
    EXPECT_FALSE(proofreadCapture());
    settle(0.2);
    EXPECT_FALSE(bar().showing());
    settle(0.1);
    EXPECT_TRUE(bar().showing());
    EXPECT_EQ(bar().massageTitle(), std::optional<QString>("Proofread done · want a different tone?"));
    EXPECT_FALSE(pasted());
    EXPECT_EQ(box->text, std::optional<QString>(text));
}

// With no answer the length picks the message: 12000 characters still get the general one, 12001
// the one about length.
TEST_F(HighlightToolsTest, ARefusedProofreadSaysWhyByLength) {
    answer = std::nullopt;
    tools->proofread(QString(12000, u'a'), editor, std::nullopt);
    EXPECT_EQ(status(), QStringLiteral("Couldn't proofread that"));
    tools->proofread(QString(12001, u'a'), editor, std::nullopt);
    EXPECT_EQ(status(), QStringLiteral("Too long to proofread in one go"));
    EXPECT_FALSE(proofreadCapture());
    EXPECT_EQ(HighlightTools::doneMessage(0), QStringLiteral("Proofread: all clear"));
    EXPECT_EQ(HighlightTools::doneMessage(1), QStringLiteral("Proofread: 1 fix"));
    EXPECT_EQ(HighlightTools::doneMessage(2), QStringLiteral("Proofread: 2 fixes"));
}

// A request without a given text has to find the highlight itself; when there is none, the model
// is not asked.
TEST_F(HighlightToolsTest, ATrayRequestForgetsTheBoxAndReportsAnEmptyHighlight) {
    Cleaner::setBoxContext(QStringLiteral("the last box"));
    box->text = QStringLiteral("nothing highlighted");
    tools->proofreadSelection();
    // Looked at before the clock runs: the old box text is dropped with the request, not once the
    // highlight has been read.
    EXPECT_EQ(Cleaner::boxContext(), std::nullopt);
    settle(0.5);
    EXPECT_EQ(status(), QStringLiteral("Highlight some text first"));
    const QStringList log = TestHome::logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Ctrl + Alt + P pressed")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ctrl + Alt + P: no highlighted text found")));
    EXPECT_TRUE(asked.isEmpty());
}

}  // namespace
