// After a dictation: offers from misheard words, and the fix bar's handlers changing the typed text in
// place, the box and the archive together.
#include <QClipboard>
#include <QGuiApplication>

#include "FixesFixture.h"

namespace {

using FixOffers::makeOffer;

class FixHandlersTest : public FixesTest {};

TEST_F(FixHandlersTest, MakeOfferFollowsItsRules) {
    const QString raw = "we run cooper netties and olama at work";
    const QString pasted = "We run Kubernetes clusters and Olama at work. ";
    const QList<SpeechDoubt> doubts{{"olama", {"Gemma", "GEMMA", "Mistral", "Phi", "Qwen"}}};
    // Options: the meant word, then the doubt's other wordings, case-insensitively distinct, at most three.
    const auto offer = makeOffer({"olama", "Orca"}, raw, pasted, doubts, {});
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->target, "Olama");
    EXPECT_EQ(offer->options, (QStringList{"Orca", "Gemma", "Mistral"}));
    // Reworded by the write-up: placed between the kept neighbours.
    const auto placed =
        makeOffer({"cooper netties", "Coopernetes"}, raw, "We run Kubernetes and Olama at work. ", {}, {});
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->target, "Kubernetes");
    // The typed word in another case is no option; with nothing else left there is no offer.
    EXPECT_FALSE(makeOffer({"olama", "OLAMA"}, raw, pasted, {}, {}));
    // An option that is only a small edit of the typed word removes the whole offer.
    EXPECT_FALSE(makeOffer({"olama", "Ollama"}, raw, pasted, doubts, {}));
    // An excluded word gives none.
    EXPECT_FALSE(makeOffer({"olama", "Orca"}, raw, pasted, {}, {"OLAMA"}));
    // A swap refused before is dropped.
    KeepStore::shared().kept(FixOffer::make("olama", "Olama", {"Orca"}));
    EXPECT_FALSE(makeOffer({"olama", "Orca"}, raw, pasted, {}, {}));
    // Words that cannot be placed give none.
    EXPECT_FALSE(makeOffer({"zebra", "Zebu"}, raw, pasted, {}, {}));
}

TEST_F(FixHandlersTest, UnsureWordsFollowTheOffers) {
    Capture c;
    FixOffers::markUnsure(c, {"olama"}, {});
    EXPECT_EQ(c.unsure, QStringList{"olama"});
    EXPECT_FALSE(c.unsureHints);
    FixOffers::addUnsure(c, FixOffer::make("teh", "teh", {"the"}));
    EXPECT_EQ(c.unsure, (QStringList{"teh", "olama"}));
    EXPECT_EQ(c.unsureHints->value("teh"), "the");
    FixOffers::dropUnsure(c, {"teh", "olama"});
    EXPECT_EQ(c.unsure, QStringList{});
}

TEST_F(FixHandlersTest, APickReplacesTheWordInPlaceAndTheArchiveAndTeachesIt) {
    const TextBoxRef text = typed("I use olama daily.");
    const QUuid id = holds.last().id;
    CaptureStore::shared().update(id, [](Capture& c) { c.unsure = QStringList{"olama"}; });
    const FixOffer offer = FixOffer::make("olama", "olama", {"Ollama"});
    handlers().show({7, app, text, false, Style::plain, {}, id, "I use olama daily.", {offer}, {}});
    ASSERT_TRUE(bar->showing());
    bar->choose(offer.id, QString("Ollama"));
    settle(1);
    EXPECT_EQ(bar->offers()[0].state, FixOffer::State::fixed("Ollama"));
    EXPECT_EQ(*box->text, "I use Ollama daily. ");
    EXPECT_EQ(text->text, "I use Ollama daily. ");
    EXPECT_EQ(capture(id)->text, "I use Ollama daily.");
    EXPECT_EQ(capture(id)->unsure, QStringList{});
    EXPECT_TRUE(WordStore::shared().vocabulary().contains("Ollama"));
    EXPECT_TRUE(TestHome::logLines().contains("misheard fix via accessibility learn=true"));
}

// A pick that changed nothing in the other program (it could only copy, may not edit there, or the
// word is gone from the text) leaves everything as typed: the row is not done, the box, the archive and
// the word list keep what the other program still holds, and the corrected text waits on the clipboard.
TEST_F(FixHandlersTest, APickThatChangedNothingThereChangesNothingHereAndOffersTheCopy) {
    const struct {
        const char* name;
        bool trusted;
        const char* typedNow;  // the box record's text when the word is gone from it; null: as typed
        const char* copy;
        const char* log;
    } cases[] = {
        {"copied", true, nullptr, "I use Ollama daily. ", "misheard fix via copied learn=false"},
        {"no access", false, nullptr, "I use Ollama daily.", "misheard fix via notFound learn=false"},
        {"word gone", true, "I use it daily. ", "Ollama", "misheard fix via notFound learn=false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box->text = QString();
        holds.clear();
        shown.clear();
        const TextBoxRef text = typed("I use olama daily.", 200);  // too long ago for keys
        if (c.typedNow) text->text = QString::fromUtf8(c.typedNow);
        const QString before = text->text;
        accessibility.focus.clear();
        const QUuid id = holds.last().id;
        CaptureStore::shared().update(id, [](Capture& cap) { cap.unsure = QStringList{"olama"}; });
        const FixOffer offer = FixOffer::make("olama", "olama", {"Ollama"});
        const QStringList vocabulary = WordStore::shared().vocabulary();
        handlers(c.trusted).show({7, app, text, false, Style::plain, {}, id, "I use olama daily.", {offer}, {}});
        bar->choose(offer.id, QString("Ollama"));
        settle(1);
        EXPECT_EQ(bar->offers()[0].state, FixOffer::State::open());
        EXPECT_EQ(text->text, before);
        EXPECT_EQ(capture(id)->text, "I use olama daily.");
        EXPECT_EQ(capture(id)->unsure, QStringList{"olama"});
        EXPECT_EQ(WordStore::shared().vocabulary(), vocabulary) << "nothing learned";
        const QString copied = QString::fromUtf8(c.name) == QLatin1String("copied")
                                   ? clipboard.text().value_or(QString())
                                   : QGuiApplication::clipboard()->text();
        EXPECT_EQ(copied, QString::fromUtf8(c.copy));
        EXPECT_TRUE(shown.contains("Couldn't edit there · corrected text copied"));
        EXPECT_TRUE(TestHome::logLines().contains(QString::fromUtf8(c.log)));
        bar->closeAll();
        settle(1);
    }
}

TEST_F(FixHandlersTest, TheStepWaitsForItsRunAndAnIdleController) {
    const TextBoxRef text = typed("I use olama daily.");
    const FixOffer offer = FixOffer::make("olama", "olama", {"Ollama"});
    handlers().show({6, app, text, false, Style::plain, {}, holds.last().id, "I use olama daily.", {offer}, {}});
    EXPECT_FALSE(bar->showing());
    idle = false;
    handlers().show({7, app, text, false, Style::plain, {}, holds.last().id, "I use olama daily.", {offer}, {}});
    EXPECT_FALSE(bar->showing());
}

TEST_F(FixHandlersTest, RewordingStartsFromTheFirstWordingAndUndoPutsItBack) {
    const TextBoxRef text = typed("hello there how are you");
    const QUuid id = holds.last().id;
    handlers().show({7, app, text, true, Style::plain, {}, id, "hello there how are you", {}, {}});
    ASSERT_EQ(bar->massage(), FixChooser::MassageState::open());

    reworded = "Hello there, how are you?";
    bar->toggle(Tone::formal);
    settle(1);
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::done("Formal"));
    EXPECT_EQ(*box->text, "Hello there, how are you? ");
    EXPECT_EQ(text->said, "hello there how are you");
    EXPECT_EQ(capture(id)->text, "Hello there, how are you?");
    EXPECT_TRUE(capture(id)->mode.endsWith(" + massage formal (after)"));

    reworded = "Hi, how are you?";
    bar->run(true);
    settle(1);
    EXPECT_EQ(asked.last(), "hello there how are you (fresh) in Formal");  // from the first wording again
    EXPECT_EQ(*box->text, "Hi, how are you? ");

    // The same text again is nothing new.
    bar->run(true);
    settle(1);
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::failed());
    EXPECT_TRUE(TestHome::logLines().contains("massage on the spot: Formal gave nothing new"));

    bar->undoMassage();
    settle(1);
    EXPECT_EQ(*box->text, "Hello there how are you ");  // the typed capital carries over, as with every fix
    EXPECT_FALSE(text->said);
    EXPECT_EQ(capture(id)->text, "hello there how are you");
}

TEST_F(FixHandlersTest, StillThereLooksForTheMiddleFourWordsOfALongText) {
    const TextBoxRef text = typed("one two three four five six seven");
    handlers().show({7, app, text, true, Style::plain, {}, holds.last().id, text->text.trimmed(), {}, {}});
    ASSERT_TRUE(bar->stillThere);
    box->text = "reflowed: TWO THREE FOUR FIVE and the rest";
    EXPECT_EQ(bar->stillThere(), true);
    box->text = "one two three";
    EXPECT_EQ(bar->stillThere(), false);
    accessibility.focus.clear();
    EXPECT_EQ(bar->stillThere(), std::nullopt);
}

TEST_F(FixHandlersTest, OffersOfTheUsersWordsComeFirstWithoutOverlapsOrRefusals) {
    spell.know({"send", "it", "to"});
    const QList<FixOffer> offers = FixOffers::fromWords("send it to quill bank", {"Quillbank"}, {"Quillbank"});
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0].target, "quill bank");
    KeepStore::shared().kept(offers[0]);
    EXPECT_TRUE(FixOffers::fromWords("send it to quill bank", {"Quillbank"}, {}).isEmpty());
}

}  // namespace
