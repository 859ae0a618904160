// The vocabulary page over a real archive and store, offscreen, with a stand-in local engine.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <nlohmann/json.hpp>

#include "core/CaptureStore.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "core/WordStore.h"
#include "look/AnimatedIcon.h"
#include "look/Theme.h"
#include "meetings/MeetingStore.h"
#include "support/ModelPassTest.h"
#include "support/WaitFor.h"
#include "vocabulary/VocabStore.h"
#include "vocabulary/ui/VocabularyPane.h"

namespace {

// Gathers the text of every label and button below the widget, at any depth, so a test need not
// know how a card is built.
QStringList texts(const QWidget* root) {
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>()) out << l->text();
    for (const QAbstractButton* b : root->findChildren<QAbstractButton*>()) out << b->text();
    return out;
}
// Matches a whole text and not a part of one, so "40" is not found in a label that reads "240".
bool shows(const QWidget* root, const QString& text) { return texts(root).contains(text); }
// Finds widgets by object name, which makes those names part of what these tests rely on. T
// narrows the search to one widget type.
template <class T = QWidget>
QList<T*> named(const QWidget* root, const QString& name) {
    return root->findChildren<T*>(name);
}

// A busy broom: drawn in the accent and moving while it is on screen.
void turnsInTheAccent(AnimatedIcon* broom) {
    // A fatal failure returns from this helper only; the null check is there to protect the two
    // lines below it.
    ASSERT_NE(broom, nullptr);
    EXPECT_EQ(broom->color(), Theme::accent().resolve());
    EXPECT_TRUE(broom->ticking());
}

// Sentences that give keywords, a weak word ("really" is fluff, "very" is weak), and a spotted name.
QString talk() {
    // The counts matter to the cases below: garden and very come three times each, Marisol twice.
    return QStringLiteral(
        "We planted the garden with Marisol today. The garden was very green and very lush, um, "
        "really. Then Marisol watered the garden again and it was very calm");
}

// Each case fills the shared stores, shows a page over them and then works it through its buttons.
// The page keeps itself up to date from the stores, so most checks look at its widgets again after
// a change.
class VocabularyPaneTest : public ModelPassTest {
protected:
    void SetUp() override {
        ModelPassTest::SetUp();
        // The archive, meetings and learning list of this case's home, not an earlier case's.
        CaptureStore::resetForTests();
        MeetingStore::resetForTests();
        VocabStore::resetForTests();
    }
    // Adds a capture made the given number of seconds before the manual clock's now. Its mode is
    // groom, so it counts as the user's own words.
    void capture(const QString& text, double ago = 60) {
        Capture c;
        c.id = Uuid::make();
        c.at = clock.now().addSecs(qint64(-ago));
        c.text = text;
        c.raw = text;
        c.mode = QStringLiteral("groom");
        CaptureStore::shared().add(c);
    }
    // Shows the page and lets its first request for the week's picks come back.
    std::unique_ptr<VocabularyPane> shown() {
        auto page = std::make_unique<VocabularyPane>(true);
        // The spy has to be in place before the page is shown, since showing it starts the request
        // whose end is awaited.
        QSignalSpy done(page.get(), &VocabularyPane::requestDone);
        page->resize(900, 700);
        page->show();
        // The request ends with this signal even when no model can be asked, so pages without an
        // engine get through here too.
        EXPECT_TRUE(waitServing([&] { return done.count() >= 1; }, 30));
        return page;
    }
    void reply(const nlohmann::json& answer) { ollama.replies({QString::fromStdString(answer.dump())}); }
    // Gives n equal words, for cases where only their number matters.
    static QString words(int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) out << QStringLiteral("word");
        return out.join(' ');
    }
};

TEST_F(VocabularyPaneTest, TooFewWordsShowTheNoticeAboveTheCards) {
    // One word short of the 40 at which the notice goes away.
    capture(words(39));
    auto page = shown();
    EXPECT_EQ(named(page->body(), "notice").size(), 1);
    EXPECT_TRUE(shows(page->body(), "WORDS TO USE THIS WEEK"));
    EXPECT_TRUE(shows(page->body(), "WORDS YOU'RE LEARNING"));
    EXPECT_FALSE(shows(page->body(), "Vocabulary"));  // embedded: no title of its own
    // The page takes in the new capture by itself, without being shown again.
    capture("word");
    EXPECT_TRUE(named(page->body(), "notice").isEmpty());
    EXPECT_TRUE(shows(page->body(), "40"));  // words spoken
}

// The page's figures take in what the user said in meetings, never what the other side said.
TEST_F(VocabularyPaneTest, TheUsersMeetingLinesCountAndTheOtherSidesDoNot) {
    capture(words(10));
    Meeting m;
    m.id = Uuid::make();
    m.start = clock.now().addSecs(-3600);
    m.status = QStringLiteral("done");
    // The second field of a segment names its speaker. With the ten captured words, the lines of
    // "You" give 10 + 25 + 5 = 40; taking in the 200 of "Them" would give 240.
    m.segments = {{Uuid::make(), QStringLiteral("You"), 0, words(25)},
                  {Uuid::make(), QStringLiteral("Them"), 4, words(200)},
                  {Uuid::make(), QStringLiteral("You"), 9, words(5)}};
    MeetingStore::shared().add(m);
    auto page = shown();
    EXPECT_TRUE(named(page->body(), "notice").isEmpty());
    EXPECT_TRUE(shows(page->body(), "40"));  // words spoken
    EXPECT_FALSE(shows(page->body(), "240"));
}

TEST_F(VocabularyPaneTest, WithoutAModelThePicksSaySoAndCannotBeAsked) {
    capture(talk());
    auto page = shown();
    EXPECT_TRUE(chats().isEmpty());
    const QList<QPushButton*> picks = named<QPushButton>(page->body(), "newPicks");
    ASSERT_EQ(picks.size(), 1);
    // The button stays on the page but is disabled, with the reason shown beside the picks.
    EXPECT_FALSE(picks[0]->isEnabled());
    EXPECT_TRUE(shows(page->body(), "Needs a local model switched on in Settings."));
}

TEST_F(VocabularyPaneTest, TheWeeksPicksArriveOnShowingAndLearningOneMarksIt) {
    useOllama();
    // Set before the page is shown, because showing it already sends the request.
    reply({{"words", {{{"word", "verdant"}, {"meaning", "green with growth"}, {"example", "A verdant yard."}}}}});
    capture(talk());
    auto page = shown();
    ASSERT_EQ(chats().size(), 1);
    EXPECT_TRUE(userMessages().first().startsWith("Topics and words they use most: garden"));
    ASSERT_EQ(named<QLabel>(page->body(), "pick").size(), 1);
    QPushButton* learn = named<QPushButton>(page->body(), "learnPick").first();
    EXPECT_EQ(learn->text(), "Learn it");
    learn->click();
    // Learning changes the page through the event loop, so events are run and the button is looked
    // up anew, as the earlier one may have been replaced.
    QCoreApplication::processEvents();
    learn = named<QPushButton>(page->body(), "learnPick").first();
    EXPECT_EQ(learn->text(), "Learning");
    EXPECT_FALSE(learn->isEnabled());
    ASSERT_EQ(named<QLabel>(page->body(), "addedLine").size(), 1);
    EXPECT_EQ(named<QLabel>(page->body(), "addedLine").first()->text(), "Added this week: verdant 0/3");
    EXPECT_TRUE(shows(page->body(), "0 of 3"));

    // "New picks" asks again, forced, with the broom turning meanwhile.
    reply({{"words", {{{"word", "brisk"}, {"meaning", "quick"}, {"example", "A brisk walk."}}}}});
    // A new spy counts from zero, so a count of 1 below means this second request and not the one
    // made on showing.
    QSignalSpy done(page.get(), &VocabularyPane::requestDone);
    page->newPicks();
    // While a request runs, busy() names it: "week" for the picks, or the weak word when stronger
    // words are asked for. It is empty again once the request is done.
    EXPECT_EQ(page->busy(), QStringLiteral("week"));
    ASSERT_EQ(named(page->body(), "weekBroom").size(), 1);
    turnsInTheAccent(named<AnimatedIcon>(page->body(), "weekBroom").first());
    // Disabled while the request runs, so a second one cannot be started from the button.
    EXPECT_FALSE(named<QPushButton>(page->body(), "newPicks").first()->isEnabled());
    ASSERT_TRUE(waitServing([&] { return done.count() == 1; }, 30));
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(chats().size(), 2);
    EXPECT_TRUE(shows(page->body(), "brisk"));
    EXPECT_TRUE(named<QPushButton>(page->body(), "newPicks").first()->isEnabled());
}

TEST_F(VocabularyPaneTest, StrongerWordsAreAskedForAWeakWordAndTakenUp) {
    useOllama();
    // An empty list answers the weekly request made on showing, which leaves the page with no
    // picks.
    reply({{"words", nlohmann::json::array()}});
    capture(talk());
    auto page = shown();
    const QList<QPushButton*> ideas = named<QPushButton>(page->body(), "ideas");
    ASSERT_EQ(ideas.size(), 1);  // "very"
    // The example is the one sentence that holds the word, without its closing full stop.
    EXPECT_TRUE(shows(page->body(), "You said: \u201cThe garden was very green and very lush, um, really\u201d"));

    // "Very" is the weak word in another letter case and is dropped, which leaves two.
    reply({{"alternatives", {"deeply", "Very", "truly"}}});
    QSignalSpy done(page.get(), &VocabularyPane::requestDone);
    ideas.first()->click();
    EXPECT_EQ(page->busy(), QStringLiteral("very"));
    ASSERT_EQ(named(page->body(), "ideasBroom").size(), 1);
    turnsInTheAccent(named<AnimatedIcon>(page->body(), "ideasBroom").first());
    ASSERT_TRUE(waitServing([&] { return done.count() == 1; }, 30));
    // Once there are ideas, the button that asks for them gives way to one button for each
    // stronger word.
    EXPECT_TRUE(named<QPushButton>(page->body(), "ideas").isEmpty());
    const QList<QPushButton*> stronger = named<QPushButton>(page->body(), "stronger");
    ASSERT_EQ(stronger.size(), 2);
    stronger.first()->click();
    QCoreApplication::processEvents();
    // A word taken up this way gets a note of the weak word it replaces.
    EXPECT_TRUE(shows(page->body(), "instead of \u201cvery\u201d"));
    // The button can still be clicked, but the store refuses a word it already has.
    named<QPushButton>(page->body(), "stronger").first()->click();  // no second copy
    EXPECT_EQ(VocabStore::shared().data().learning.size(), 1);
}

TEST_F(VocabularyPaneTest, TheCardsShowTheAnalysisAndActOnIt) {
    capture(talk());
    auto page = shown();
    EXPECT_FALSE(named(page->body(), "keyword").isEmpty());
    EXPECT_FALSE(named(page->body(), "fluffBlock").isEmpty());
    EXPECT_TRUE(shows(page->body(), "FLUFF TRACKER"));
    QDir().mkpath(QStringLiteral(PARLUNE_BINARY_DIR "/shots/vocabulary"));
    // Tall enough for the cards to be laid out in one picture; the events are run so that the new
    // size is applied before the grab.
    page->resize(1000, 2400);
    QCoreApplication::processEvents();
    page->body()->grab().save(QStringLiteral(PARLUNE_BINARY_DIR "/shots/vocabulary/page.png"));

    // A spotted name, added to the listened-for words, leaves the card.
    const QList<QPushButton*> spotted = named<QPushButton>(page->body(), "spotted");
    ASSERT_EQ(spotted.size(), 1);
    // The button shows the name, how often it was said and a plus sign, parted by two blanks each.
    EXPECT_EQ(spotted.first()->text(), "Marisol  2\u00d7  +");
    spotted.first()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(named(page->body(), "spotted").isEmpty());
    // The name goes to the end of the word list that WordStore keeps, which is what takes it off
    // the card.
    EXPECT_EQ(WordStore::shared().words().last().word, "Marisol");

    // A learning word with its uses, and removed again.
    VocabStore::shared().learn("garden", "", "");
    // The next capture is made a second after garden was learned, and its three uses bring the
    // progress to "Yours". The uses in talk() are a minute older than the word and do not count.
    clock.advance(1);
    capture("the garden, the garden and the garden", 0);
    EXPECT_TRUE(shows(page->body(), "Yours"));
    named<QAbstractButton>(page->body(), "forget").first()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(VocabStore::shared().data().learning.isEmpty());
    // With the last word gone, the card shows a hint in place of the list.
    EXPECT_EQ(named(page->body(), "learningHint").size(), 1);

    // The weave switch is the setting groom reads.
    QCheckBox* weave = named<QCheckBox>(page->body(), "weave").first();
    // The switch is on before anything has been stored.
    EXPECT_TRUE(weave->isChecked());
    weave->click();
    // The second argument is the fallback and is true, so false can only come from the value the
    // click stored.
    EXPECT_FALSE(Settings::shared().boolean("weaveLearning", true));
}

TEST_F(VocabularyPaneTest, OnlyACaptureMoreOrFewerRefreshesTheAnalysis) {
    capture(talk());
    auto page = shown();
    // The tick goes up by one at each refresh of the analysis, so comparing it shows whether one
    // took place.
    const int ticks = page->tick();
    const QUuid id = CaptureStore::shared().captures().first().id;
    // Changes the text of a capture but not how many there are.
    CaptureStore::shared().update(id, [](Capture& c) { c.text += " more"; });
    // Events are run first so that a refresh waiting in the queue would show in the tick.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->tick(), ticks);
    capture("another one");
    QCoreApplication::processEvents();
    // Exactly one refresh for one new capture, not several.
    EXPECT_EQ(page->tick(), ticks + 1);
}

}  // namespace
