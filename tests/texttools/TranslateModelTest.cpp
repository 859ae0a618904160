// The Translate page's state and runs: the picks, the highlight, one language at a time, the repeat
// rule of the archive, swap and put back, the hand-over, and the archive's rows.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "FakePasses.h"
#include "core/CaptureStore.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "nav/TranslateRequest.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "texttools/TranslateModel.h"

namespace {

class TranslateModelTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ShotsNav::shared().resetForTests();
        store = FakePasses::freshStore();
        remake();
    }
    void TearDown() override { ShotsNav::shared().resetForTests(); }
    void remake() {
        model = std::make_unique<TranslateModel>(*store, fake.passes(),
                                                 [this](const QString& expect, const QString& translation,
                                                        const RunningApp&, std::function<void(bool)> done) {
                                                     replaced << expect + u'→' + translation;
                                                     done(replaceWorks);
                                                 });
    }
    void pick(const QStringList& langs) {
        Settings::shared().set("translateLangs", langs.join('|'));
        remake();
    }
    QList<Capture> translations() const {
        QList<Capture> out;
        for (const Capture& c : store->captures())
            if (c.mode == u"translate") out << c;
        return out;
    }

    ManualClock clock;
    FakePasses fake;
    std::unique_ptr<CaptureStore> store;
    std::unique_ptr<TranslateModel> model;
    QStringList replaced;
    bool replaceWorks = true;
};

TEST_F(TranslateModelTest, StartingPicksComeFromTheStoredListOrTheLiveLanguage) {
    struct Case {
        QString stored;
        QString live;
        QStringList chosen;
    };
    const QList<Case> cases = {
        {"Latin|French||German", "", {"French", "German"}},
        {"Latin", "Greek", {"Greek"}},
        {"", "", {"Italian"}},
        {"french", "", {"Italian"}},
    };
    for (const Case& c : cases) {
        Settings::shared().set("translateLangs", c.stored);
        Settings::shared().set("translateTo", c.live);
        EXPECT_EQ(TranslateLangs::chosen(), c.chosen) << c.stored.toStdString();
    }
}

TEST_F(TranslateModelTest, AFourthPickDropsTheOldestAndTheLastCannotBeUnticked) {
    pick({"Italian", "French", "German"});
    model->toggle("Spanish");
    EXPECT_EQ(model->chosen(), (QStringList{"French", "German", "Spanish"}));
    EXPECT_EQ(Settings::shared().string("translateLangs"), QStringLiteral("French|German|Spanish"));
    model->toggle("French");
    model->toggle("German");
    model->toggle("Spanish");
    EXPECT_EQ(model->chosen(), QStringList{"Spanish"});
    EXPECT_EQ(Settings::shared().string("translateLangs"), QStringLiteral("Spanish"));
}

TEST_F(TranslateModelTest, TheHighlightIsANonBlankRangeInsideTheText) {
    model->setInput("one two three four five six seven eight nine ten");
    EXPECT_EQ(model->countLabel(), QStringLiteral("10 words"));
    model->setSelection(TranslateModel::Range{4, 13});
    ASSERT_TRUE(model->highlighted());
    EXPECT_EQ(model->highlighted()->text, QStringLiteral("two three"));
    EXPECT_EQ(model->buttonLabel(), QStringLiteral("Translate highlighted"));
    EXPECT_EQ(model->countLabel(), QStringLiteral("2 of 10 words highlighted"));
    for (const TranslateModel::Range r :
         {TranslateModel::Range{3, 4}, TranslateModel::Range{5, 5}, TranslateModel::Range{40, 80}}) {
        model->setSelection(r);
        EXPECT_FALSE(model->highlighted()) << r.start;
        EXPECT_EQ(model->buttonLabel(), QStringLiteral("Translate"));
    }
}

TEST_F(TranslateModelTest, ARunAsksOneLanguageAtATimeAndKeepsEachAnswer) {
    pick({"Italian", "French", "German"});
    model->setInput("  Good morning \n");
    model->translate();
    ASSERT_EQ(model->results().size(), 3);
    for (const TranslateResult& r : model->results()) EXPECT_TRUE(r.working);
    ASSERT_EQ(fake.calls.size(), 1);
    EXPECT_EQ(fake.calls[0].text, QStringLiteral("Good morning"));
    EXPECT_EQ(fake.calls[0].language, QStringLiteral("Italian"));
    fake.answer(QStringLiteral("Buongiorno"));
    ASSERT_EQ(fake.calls.size(), 1);
    EXPECT_EQ(fake.calls[0].language, QStringLiteral("French"));
    fake.answer(std::nullopt);  // French fails; German still goes ahead
    EXPECT_EQ(fake.calls[0].language, QStringLiteral("German"));
    fake.answer(QStringLiteral("Guten Morgen"));
    EXPECT_EQ(model->results()[0], (TranslateResult{"Italian", QStringLiteral("Buongiorno"), false}));
    EXPECT_EQ(model->results()[1], (TranslateResult{"French", std::nullopt, false}));
    const QList<Capture> kept = translations();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].translationLang, QStringLiteral("German"));
    EXPECT_EQ(kept[1].translationLang, QStringLiteral("Italian"));
    EXPECT_EQ(kept[1].raw, QStringLiteral("Good morning"));
    EXPECT_EQ(kept[1].app, QStringLiteral("Parlune"));
    EXPECT_EQ(kept[1].translation, QStringLiteral("Buongiorno"));
    EXPECT_EQ(TestHome::logLinesStarting("translate "), QStringList{"translate 12 chars into Italian, French, German"});
}

TEST_F(TranslateModelTest, TheSameTranslationWithinTwoMinutesIsKeptOnce) {
    pick({"Italian", "French"});
    auto runBoth = [&](const QString& text) {
        model->run(text);
        fake.answer(QStringLiteral("Ciao"));
        fake.answer(QStringLiteral("Salut"));
    };
    runBoth("Hello");
    EXPECT_EQ(translations().size(), 2);
    clock.advance(119);
    runBoth("  Hello  ");
    EXPECT_EQ(translations().size(), 2);
    clock.advance(2);  // 121 s after the first entries
    runBoth("Hello");
    EXPECT_EQ(translations().size(), 4);
}

TEST_F(TranslateModelTest, ANewRunDropsTheEarlierRunsAnswers) {
    pick({"Italian", "French"});
    model->run("first");
    model->run("second");
    ASSERT_EQ(fake.calls.size(), 2);
    // The first run's pending answer arrives: no card, no entry, no further language.
    FakePasses::Call first = fake.calls.takeFirst();
    first.answer(QStringLiteral("primo"));
    EXPECT_TRUE(model->results()[0].working);
    EXPECT_TRUE(translations().isEmpty());
    ASSERT_EQ(fake.calls.size(), 1);
    fake.answer(QStringLiteral("secondo"));
    fake.answer(QStringLiteral("deuxième"));
    EXPECT_EQ(TestHome::logLinesStarting("translate "), QStringList{"translate 6 chars into Italian, French"});
}

TEST_F(TranslateModelTest, ALanguageStoredTwiceGetsOneCard) {
    pick({"Italian", "Italian"});
    model->run("Hello");
    EXPECT_EQ(model->results().size(), 1);
    fake.answer(QStringLiteral("Ciao"));
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(TranslateModelTest, BlankTextStartsNothing) {
    model->run(" \n ");
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_TRUE(model->results().isEmpty());
    EXPECT_TRUE(TestHome::logLinesStarting("translate ").isEmpty());
}

TEST_F(TranslateModelTest, AClearWhileRunningStillKeepsTheAnswers) {
    model->run("Hello");
    model->clear();
    fake.answer(QStringLiteral("Ciao"));
    EXPECT_TRUE(model->results().isEmpty());
    EXPECT_EQ(translations().size(), 1);
}

TEST_F(TranslateModelTest, SwapPutsTheTranslationInPlaceOnlyWhileThePartIsStillThere) {
    model->setInput("Say hello to them");
    model->setSelection(TranslateModel::Range{4, 9});
    model->translate();
    fake.answer(QStringLiteral("ciao"));
    EXPECT_EQ(model->backLabel(), QStringLiteral("Swap it into the text"));
    // Typing after the part leaves the swap possible.
    model->setInput("Say hello to them all");
    model->back(QStringLiteral("ciao"));
    EXPECT_EQ(model->input(), QStringLiteral("Say ciao to them all"));
    EXPECT_EQ(model->note(), QStringLiteral("Swapped in"));
    EXPECT_FALSE(model->selection());
    EXPECT_FALSE(model->fieldRange());

    // Typing before the part moves it: copied instead.
    model->setInput("Say hello to them");
    model->setSelection(TranslateModel::Range{4, 9});
    model->translate();
    fake.answer(QStringLiteral("ciao"));
    model->setInput("Oh, say hello to them");
    model->swapInField(QStringLiteral("ciao"));
    EXPECT_EQ(model->input(), QStringLiteral("Oh, say hello to them"));
    EXPECT_EQ(model->note(), QStringLiteral("The text changed · copied instead"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ciao"));
}

TEST_F(TranslateModelTest, AHandOverIsTakenOnceAndForgetsAnEarlierHighlightedPart) {
    // An earlier highlighted part whose text happens to stand at the same place.
    model->setInput("Hi there");
    model->setSelection(TranslateModel::Range{0, 2});
    model->translate();
    fake.answer(QStringLiteral("Ciao"));
    ASSERT_TRUE(model->fieldRange());

    RunningApp app;
    app.pid = 4242;
    app.name = QStringLiteral("Notes");
    ShotsNav::shared().setTranslate(TranslateRequest{QStringLiteral("Hi there"), app});
    model->handOver();
    EXPECT_FALSE(ShotsNav::shared().translate());
    EXPECT_EQ(model->fromLabel(), QStringLiteral("Highlighted in Notes"));
    EXPECT_EQ(model->source(), QStringLiteral("Hi there"));
    EXPECT_FALSE(model->fieldRange());
    EXPECT_EQ(model->backLabel(), QStringLiteral("Put it back in Notes"));
    fake.answer(QStringLiteral("Ciao a tutti"));
    EXPECT_EQ(translations().first().app, QStringLiteral("Notes"));

    // Put back: the application's highlight is expected to read the handed-over text.
    model->back(QStringLiteral("Ciao a tutti"));
    EXPECT_EQ(replaced, QStringList{QStringLiteral("Hi there→Ciao a tutti")});
    EXPECT_EQ(model->input(), QStringLiteral("Hi there"));
    EXPECT_EQ(model->note(), std::nullopt);
    // The highlight moved: the translation goes to the clipboard and the note says so.
    replaceWorks = false;
    model->back(QStringLiteral("Ciao a tutti"));
    EXPECT_EQ(model->note(), QStringLiteral("The highlight moved · copied instead, paste it in"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ciao a tutti"));
}

TEST_F(TranslateModelTest, PasteForgetsTheSourceApplication) {
    RunningApp app;
    app.name = QStringLiteral("Notes");
    ShotsNav::shared().setTranslate(TranslateRequest{QStringLiteral("Hi"), app});
    model->handOver();
    model->paste(std::nullopt);
    EXPECT_EQ(model->input(), QStringLiteral("Hi"));
    model->paste(QStringLiteral("New text"));
    EXPECT_EQ(model->input(), QStringLiteral("New text"));
    EXPECT_FALSE(model->fromApp());
    EXPECT_TRUE(model->backLabel().isEmpty());
}

TEST_F(TranslateModelTest, ArchiveShowsTheNewestHundredTranslationsAndRunsThemAgain) {
    for (int i = 0; i < 150; ++i) {
        Capture c;
        c.id = QUuid::createUuid();
        c.at = clock.now().addSecs(-1000);
        c.app = QStringLiteral("Notes");
        c.raw = QString("text %1").arg(i);
        c.text = QString("testo %1").arg(i);
        c.mode = QStringLiteral("translate");
        c.translationLang = QStringLiteral("Italian");
        store->add(c);
    }
    Capture dictation;
    dictation.id = QUuid::createUuid();
    dictation.mode = QStringLiteral("dictation");
    dictation.translation = QStringLiteral("x");
    store->add(dictation);
    EXPECT_EQ(model->archiveCount(), 150);
    ASSERT_EQ(model->entries().size(), 100);
    EXPECT_EQ(model->entries().first().raw, QStringLiteral("text 149"));
    model->translateAgain(model->entries().first());
    EXPECT_EQ(model->input(), QStringLiteral("text 149"));
    ASSERT_EQ(fake.calls.size(), 1);
    fake.answer(QStringLiteral("testo"));
    EXPECT_EQ(translations().first().app, QStringLiteral("Parlune"));
}

TEST_F(TranslateModelTest, NotesClearAfterTheirOwnTime) {
    model->flash("Copied");
    clock.advance(1);
    model->flash("Swapped in");
    clock.advance(1);
    EXPECT_EQ(model->note(), QStringLiteral("Swapped in"));
    clock.advance(0.81);
    EXPECT_EQ(model->note(), std::nullopt);
}

}  // namespace
