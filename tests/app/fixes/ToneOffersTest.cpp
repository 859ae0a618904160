// Other tones for a passage in another application: when the dials are offered, the first rewording of a
// highlight replacing the selection, later ones going through the in-place fixer from the first wording,
// undo, and the copy where nothing may be edited.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include "FixesFixture.h"
#include "app/fixes/ToneOffers.h"
#include "core/Settings.h"
#include "pill/Pill.h"

namespace {

const QString passage = "we should meet on monday to talk about the plan";
const QString formal = "We should meet on Monday to discuss the plan.";

class ToneOffersTest : public FixesTest {
protected:
    void SetUp() override {
        FixesTest::SetUp();
        spell.know({"we", "should", "meet", "on", "monday", "to", "talk", "about", "plan"});
        Settings::shared().set(QString::fromLatin1(Pill::Key::massageOn), true);
    }
    ToneOffers& offers() {
        if (!tones)
            tones = std::make_unique<ToneOffers>(*bar, *this, WordStore::shared(),
                                                 ToneOffers::Services{[this] { return trusted; }, model});
        return *tones;
    }
    // The passage highlighted in the editor's box, as the user left it.
    void highlighted() {
        box->text = passage;
        box->select(passage);
    }
    QStringList toneLines() const {
        QStringList out;
        for (const QString& line : TestHome::logLines())
            if (line.contains(" tone: ")) out << line;
        return out;
    }

    bool trusted = true;
    std::unique_ptr<ToneOffers> tones;
};

TEST_F(ToneOffersTest, EightWordsInAnotherApplicationGetTheDials) {
    offers().offerTones("one two three four five six seven", app, clock.now(), true, "Massage these words");
    EXPECT_FALSE(bar->showing());
    RunningApp self = app;
    self.pid = QCoreApplication::applicationPid();
    offers().offerTones(passage, self, clock.now(), true, "Massage these words");
    EXPECT_FALSE(bar->showing());
    offers().offerTones(passage, std::nullopt, clock.now(), true, "Massage these words");
    EXPECT_FALSE(bar->showing());
    // Where Massage is not allowed, nothing is offered.
    Settings::shared().set(QString::fromLatin1(Pill::Key::massageOn), false);
    offers().offerTones(passage, app, clock.now(), true, "Massage these words");
    EXPECT_FALSE(bar->showing());
    Settings::shared().set(QString::fromLatin1(Pill::Key::massageOn), true);

    offers().offerTones("one two three four five six seven eight", app, clock.now(), true, "Massage these words");
    ASSERT_TRUE(bar->showing());
    EXPECT_EQ(bar->massageTitle(), "Massage these words");
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::ask());
    EXPECT_TRUE(bar->offers().isEmpty());
    EXPECT_TRUE(offers().massageAsking());

    // After a proofread the dials open at once.
    offers().offerTones(passage, app, clock.now(), false, "Proofread done · want a different tone?");
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::open());
    EXPECT_FALSE(offers().massageAsking());
}

TEST_F(ToneOffersTest, TheFirstRewordingReplacesTheHighlightAndTheNextStartsFromThePassage) {
    highlighted();
    offers().offerTones(passage, app, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), true, "Highlighted 10 words");
    bar->openDials();
    reworded = formal;
    bar->toggle(Tone::formal);
    settle(1);
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::done("Formal"));
    EXPECT_EQ(*box->text, formal);
    EXPECT_EQ(asked, QStringList{passage + " in Formal"});
    ASSERT_EQ(toneLines().size(), 1);
    EXPECT_EQ(toneLines()[0],
              QString("highlight tone: Formal %1→%2 chars via accessibility").arg(passage.size()).arg(formal.size()));

    // Another tone rewrites the passage as it first stood, in place of the first rewording.
    reworded = "Let's meet Monday and go over the plan!";
    bar->toggle(Tone::polite);
    settle(2);
    EXPECT_EQ(asked.last(), passage + " in Formal + Polite");
    EXPECT_EQ(*box->text, "Let's meet Monday and go over the plan!");
    EXPECT_TRUE(toneLines().last().startsWith("highlight tone: Formal + Polite ")) << toneLines().last().toStdString();
    EXPECT_FALSE(toneLines().last().endsWith("via notFound"));

    // Undo puts the passage back; the next rewording counts as the first again.
    bar->undoMassage();
    settle(2);
    EXPECT_EQ(*box->text, "We should meet on monday to talk about the plan");  // the fixer keeps a first capital
}

TEST_F(ToneOffersTest, NothingNewFromTheModelChangesNothing) {
    highlighted();
    offers().offerTones(passage, app, clock.now(), true, "Highlighted 10 words");
    bar->openDials();
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>(" "), std::optional<QString>(passage + "  ")}) {
        reworded = answer;
        bar->toggle(Tone::formal);
        settle(1);
        EXPECT_EQ(bar->massage(), FixChooser::MassageState::failed());
        bar->toggle(Tone::formal);  // off again for the next round
    }
    EXPECT_EQ(*box->text, passage);
    EXPECT_TRUE(toneLines().isEmpty());
}

TEST_F(ToneOffersTest, UndoBeforeAnyRewordingIsDoneAtOnce) {
    highlighted();
    offers().offerTones(passage, app, clock.now(), true, "Highlighted 10 words");
    bar->undoMassage();
    settle(1);
    EXPECT_EQ(*box->text, passage);
    EXPECT_NE(bar->massage(), FixChooser::MassageState::failed());
}

TEST_F(ToneOffersTest, WithoutAccessibilityEveryRewordingIsCopiedWithAMessage) {
    trusted = false;
    highlighted();
    offers().offerTones(passage, app, clock.now(), true, "Highlighted 10 words");
    bar->openDials();
    reworded = formal;
    bar->toggle(Tone::formal);
    settle(1);
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::done("Formal"));
    EXPECT_EQ(*box->text, passage);  // the application's text is untouched
    EXPECT_EQ(QGuiApplication::clipboard()->text(), formal);
    EXPECT_EQ(shown, QStringList{"Couldn't edit there · reworded text copied"});
    ASSERT_FALSE(toneLines().isEmpty());
    EXPECT_TRUE(toneLines().last().endsWith(" chars via copied"));
}

}  // namespace
