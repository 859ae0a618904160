// The Proofread & Crux page's state and runs: what a run shows and keeps, the delayed re-massage, the
// picks, the hand-overs, the status note and the archive's rows.
#include <gtest/gtest.h>

#include "FakePasses.h"
#include "core/CaptureStore.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "texttools/ToolsModel.h"

namespace {

class ToolsModelTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ShotsNav::shared().resetForTests();
        store = FakePasses::freshStore();
        model = std::make_unique<ToolsModel>(*store, fake.passes());
    }
    void TearDown() override { ShotsNav::shared().resetForTests(); }

    Capture kept(const QString& mode, const QString& raw, const QString& text) {
        Capture c;
        c.id = QUuid::createUuid();
        c.at = clock.now();
        c.app = QStringLiteral("Parlune");
        c.raw = raw;
        c.text = text;
        c.mode = mode;
        store->add(c);
        return c;
    }

    ManualClock clock;
    FakePasses fake;
    std::unique_ptr<CaptureStore> store;
    std::unique_ptr<ToolsModel> model;
};

TEST_F(ToolsModelTest, AProofreadShowsCountsAndKeepsTheResult) {
    model->setInput("Teh cat sat on teh mat");
    model->run();
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(model->canRun());
    ASSERT_EQ(fake.count("proofread"), 1);
    EXPECT_EQ(fake.calls[0].text, QStringLiteral("Teh cat sat on teh mat"));
    fake.answer(QStringLiteral("The cat sat on the mat"));
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->proofed(), QStringLiteral("The cat sat on the mat"));
    EXPECT_EQ(model->resultLabel(), QStringLiteral("2 fixes"));
    ASSERT_EQ(store->captures().size(), 1);
    const Capture& c = store->captures().first();
    EXPECT_EQ(c.mode, QStringLiteral("proofread"));
    EXPECT_EQ(c.app, QStringLiteral("Parlune"));
    EXPECT_EQ(c.raw, QStringLiteral("Teh cat sat on teh mat"));
    EXPECT_EQ(c.text, QStringLiteral("The cat sat on the mat"));
    EXPECT_FALSE(c.typed);
    EXPECT_EQ(TestHome::logLinesStarting("pane: "), QStringList{"pane: proofread 22 chars"});
}

TEST_F(ToolsModelTest, AProofreadThatChangesNothingIsAllClearAndStillKept) {
    model->setInput("Fine as it is.");
    model->run();
    fake.answer(QStringLiteral("Fine as it is."));
    EXPECT_EQ(model->resultLabel(), QStringLiteral("All clear: nothing to fix"));
    ASSERT_EQ(store->captures().size(), 1);
    EXPECT_EQ(store->captures().first().text, store->captures().first().raw);
}

TEST_F(ToolsModelTest, FailuresFlashTheirMessageAndKeepNothing) {
    struct Case {
        int length;
        QString message;
    };
    for (const Case& c : QList<Case>{{12000, "Couldn't proofread that"}, {12001, "Too long for one go"}}) {
        model->setInput(QString(c.length, u'a'));
        model->run();
        fake.answer(std::nullopt);
        EXPECT_EQ(model->note(), c.message) << c.length;
        EXPECT_FALSE(model->busy());
    }
    model->setMode(ToolMode::crux);
    model->run();
    fake.answerNotes(std::nullopt);
    EXPECT_EQ(model->note(), QStringLiteral("Couldn't get the crux"));
    EXPECT_TRUE(store->captures().isEmpty());
}

TEST_F(ToolsModelTest, WithoutALanguageModelEachRunSaysInWordsWhatItNeeds) {
    fake.engine = false;
    model->setInput("Teh cat sat");
    model->run();
    EXPECT_EQ(fake.calls.size(), 0);
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->missing(), ToolsModel::needsEngine("Proofreading"));
    EXPECT_TRUE(model->missing()->contains("Settings → Engine"));
    EXPECT_EQ(TestHome::logLinesStarting("pane: "),
              QStringList{"pane: proofreading needs a language model; none is set up"});
    model->setMode(ToolMode::crux);
    model->run();
    EXPECT_EQ(model->missing(), ToolsModel::needsEngine("Getting the crux"));

    // With a model there the next run starts and the words go.
    fake.engine = true;
    model->setMode(ToolMode::proofread);
    model->run();
    EXPECT_EQ(model->missing(), std::nullopt);
    fake.answer(QStringLiteral("The cat sat"));

    // A re-massage after the model went away says so too.
    fake.engine = false;
    model->toggle(Tone::polite);
    clock.advance(0.8);
    EXPECT_EQ(fake.count("massage"), 0);
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->missing(), ToolsModel::needsEngine("Massaging"));
}

TEST_F(ToolsModelTest, AMassagedRunShowsTheMassageCountsTheProofreadAndNamesThePicks) {
    model->toggle(Tone::concise);
    model->toggle(Tone::polite);
    EXPECT_EQ(model->runLabel(), QStringLiteral("Proofread & massage"));
    model->setInput("teh text");
    model->run();
    fake.answer(QStringLiteral("the text"));
    ASSERT_EQ(fake.count("massage"), 1);
    EXPECT_EQ(fake.calls.last().text, QStringLiteral("the text"));
    EXPECT_EQ(fake.calls.last().tones, (QList<Tone>{Tone::polite, Tone::concise}));
    fake.answer(QStringLiteral("Kindly, the text."));
    EXPECT_EQ(model->proofed(), QStringLiteral("Kindly, the text."));
    EXPECT_EQ(model->proofBase(), QStringLiteral("the text"));
    EXPECT_EQ(model->resultLabel(), QStringLiteral("1 fix · massaged: Polite + Shorter"));
    EXPECT_EQ(store->captures().first().mode, QStringLiteral("proofread + massage polite+concise"));

    // A massage that gives back the proofread text: no " · massaged", yet the mode names the picks.
    model->run();
    fake.answer(QStringLiteral("the text"));
    fake.answer(QStringLiteral("the text"));
    EXPECT_EQ(model->resultLabel(), QStringLiteral("1 fix"));
    EXPECT_EQ(store->captures().first().mode, QStringLiteral("proofread + massage polite+concise"));
    // A failed massage: the plain proofread shows and is kept.
    model->run();
    fake.answer(QStringLiteral("the text"));
    fake.answer(std::nullopt);
    EXPECT_EQ(model->proofed(), QStringLiteral("the text"));
    EXPECT_EQ(model->note(), std::nullopt);
}

TEST_F(ToolsModelTest, PicksKeepOneToneADialInDialOrder) {
    model->toggle(Tone::flourish);
    model->toggle(Tone::formal);
    model->toggle(Tone::casual);
    EXPECT_EQ(model->blend(), (QList<Tone>{Tone::casual, Tone::flourish}));
    model->toggle(Tone::casual);
    EXPECT_EQ(model->blend(), QList<Tone>{Tone::flourish});
    // Before any proofread nothing is re-massaged.
    clock.advance(1);
    EXPECT_EQ(fake.count("massage"), 0);
    model->clearBlend();
    EXPECT_EQ(model->runLabel(), QStringLiteral("Proofread it"));
}

TEST_F(ToolsModelTest, ABurstOfPicksGivesOneReMassageAfterTheLast) {
    model->setInput("teh text");
    model->run();
    fake.answer(QStringLiteral("the text"));
    model->toggle(Tone::polite);
    clock.advance(0.3);
    model->toggle(Tone::formal);
    clock.advance(0.3);
    model->toggle(Tone::concise);
    clock.advance(0.69);
    EXPECT_EQ(fake.count("massage"), 0);
    clock.advance(0.02);
    ASSERT_EQ(fake.count("massage"), 1);
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(fake.calls.last().text, QStringLiteral("the text"));
    EXPECT_EQ(fake.calls.last().tones, (QList<Tone>{Tone::formal, Tone::polite, Tone::concise}));
    fake.answer(QStringLiteral("The text, kindly."));
    EXPECT_EQ(model->proofed(), QStringLiteral("The text, kindly."));
    EXPECT_EQ(model->resultLabel(), QStringLiteral("1 fix · massaged: Formal + Polite + Shorter"));
    // The re-massage keeps nothing new and leaves the count.
    EXPECT_EQ(store->captures().size(), 1);

    // Unpicking everything brings the plain proofread back without asking the model.
    model->toggle(Tone::formal);
    model->toggle(Tone::polite);
    model->toggle(Tone::concise);
    clock.advance(0.7);
    EXPECT_EQ(model->proofed(), QStringLiteral("the text"));
    EXPECT_EQ(model->massagedAs(), std::nullopt);
    EXPECT_EQ(fake.count("massage"), 0);

    // A failed re-massage leaves the text on show.
    model->toggle(Tone::casual);
    clock.advance(0.7);
    fake.answer(std::nullopt);
    EXPECT_EQ(model->note(), QStringLiteral("Couldn't massage that"));
    EXPECT_EQ(model->proofed(), QStringLiteral("the text"));
}

TEST_F(ToolsModelTest, ARunCancelsAReMassageStillWaiting) {
    model->setInput("teh text");
    model->run();
    fake.answer(QStringLiteral("the text"));
    model->toggle(Tone::polite);
    EXPECT_TRUE(model->remassagePending());
    model->run();
    EXPECT_FALSE(model->remassagePending());
    clock.advance(1);
    // Only the run's own massage was asked for.
    EXPECT_EQ(fake.count("massage"), 0);
    EXPECT_EQ(fake.count("proofread"), 1);
}

TEST_F(ToolsModelTest, ACruxRunShowsAndKeepsThePlainNotes) {
    model->setMode(ToolMode::crux);
    EXPECT_EQ(model->runLabel(), QStringLiteral("Get the crux"));
    model->setInput("A long memo");
    model->run();
    // Mode cards ignore clicks while busy.
    model->setMode(ToolMode::proofread);
    EXPECT_EQ(model->mode(), ToolMode::crux);
    fake.answerNotes(CruxNotes{"Lunch moved.", {"Friday"}, {}});
    EXPECT_EQ(model->crux()->tldr, QStringLiteral("Lunch moved."));
    EXPECT_EQ(store->captures().first().mode, QStringLiteral("crux"));
    EXPECT_EQ(store->captures().first().text, QStringLiteral("TL;DR: Lunch moved.\n\n• Friday\n"));
}

TEST_F(ToolsModelTest, TheRunButtonNeedsTextThatIsNotOnlyWhiteSpace) {
    model->setInput(" \n\t\n ");
    EXPECT_FALSE(model->canRun());
    model->run();
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(ToolsModelTest, ANewerNoteOutlivesTheTimerOfAnOlderOne) {
    model->flash("Copied");
    clock.advance(1);
    model->flash("Loaded");
    clock.advance(1.5);
    EXPECT_EQ(model->note(), QStringLiteral("Loaded"));
    clock.advance(0.6);
    EXPECT_EQ(model->note(), std::nullopt);
}

TEST_F(ToolsModelTest, PasteClearAndUseThis) {
    model->paste(std::nullopt);
    EXPECT_EQ(model->note(), QStringLiteral("Nothing to paste"));
    model->paste(QStringLiteral("teh text"));
    EXPECT_EQ(model->input(), QStringLiteral("teh text"));
    model->toggle(Tone::polite);
    model->run();
    fake.answer(QStringLiteral("the text"));
    fake.answer(QStringLiteral("the text, please"));
    model->useThis();
    EXPECT_EQ(model->input(), QStringLiteral("the text, please"));
    EXPECT_EQ(model->proofed(), std::nullopt);
    EXPECT_EQ(model->proofBase(), QStringLiteral("the text"));
    model->clear();
    EXPECT_TRUE(model->input().isEmpty());
    EXPECT_EQ(model->proofBase(), std::nullopt);
    EXPECT_EQ(model->blend(), QList<Tone>{Tone::polite});  // the picks stay
}

TEST_F(ToolsModelTest, AHandedOverCruxIsTakenOnceAndSwitchesTheMode) {
    ShotsNav::shared().setCrux(ShotsNav::Crux{"the memo", CruxNotes{"Memo.", {}, {}}});
    model->takeCrux();
    EXPECT_EQ(model->mode(), ToolMode::crux);
    EXPECT_EQ(model->input(), QStringLiteral("the memo"));
    EXPECT_EQ(model->crux()->tldr, QStringLiteral("Memo."));
    EXPECT_FALSE(ShotsNav::shared().crux());
    // Taken by the page, not kept again.
    EXPECT_TRUE(store->captures().isEmpty());
    model->showProofed("debug text");
    EXPECT_EQ(model->mode(), ToolMode::proofread);
    EXPECT_EQ(model->resultLabel(), QStringLiteral("All clear: nothing to fix"));
    EXPECT_EQ(model->crux()->tldr, QStringLiteral("Memo."));  // still there for crux mode
}

TEST_F(ToolsModelTest, TranslateHandsTheTextOnShowToTheTranslatePage) {
    model->setInput("teh");
    model->run();
    fake.answer(QStringLiteral("the"));
    model->translateShown();
    ASSERT_TRUE(ShotsNav::shared().translate());
    EXPECT_EQ(ShotsNav::shared().translate()->text, QStringLiteral("the"));
    EXPECT_FALSE(ShotsNav::shared().translate()->app);
    EXPECT_EQ(ShotsNav::shared().pane(), Pane::translate);
}

TEST_F(ToolsModelTest, ArchiveListsTheModesOwnCapturesBySearch) {
    for (int i = 0; i < 250; ++i) kept("proofread", QString("raw %1").arg(i), QString("Text %1").arg(i));
    kept("proofread + massage polite", "massaged", "massaged");
    kept("crux", "memo raw", "TL;DR: Memo\n");
    EXPECT_EQ(model->archiveCount(), 250);
    const QList<Capture> rows = model->entries();
    ASSERT_EQ(rows.size(), 200);
    EXPECT_EQ(rows.first().raw, QStringLiteral("raw 249"));
    model->setSearch(" \t TEXT 12\t");
    EXPECT_EQ(model->entries().size(), 11);  // Text 12 and Text 120 … 129
    model->setSearch("   ");
    EXPECT_EQ(model->entries().size(), 200);
    model->setSearch("zebra");
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_EQ(model->emptyLine(), QStringLiteral("Nothing matches “zebra”."));
    model->setSearch("");
    model->setMode(ToolMode::crux);
    ASSERT_EQ(model->entries().size(), 1);
    EXPECT_EQ(model->archiveCount(), 1);
    store->remove(model->entries().first().id);
    // Without a shortcut the tool is named where the user reaches it.
    EXPECT_EQ(model->emptyLine(), QStringLiteral("Everything you get the crux of is kept here, on this computer: "
                                                 "from this page and from Crux on the pill in any app."));
}

TEST_F(ToolsModelTest, LoadBackPutsTheOriginalInTheEditor) {
    model->setMode(ToolMode::crux);
    model->setInput("x");
    model->run();
    fake.answerNotes(CruxNotes{"X.", {}, {}});
    model->loadBack(kept("crux", "✎ sum this up\n\nThe memo text", "TL;DR: X\n"));
    EXPECT_EQ(model->input(), QStringLiteral("The memo text"));
    EXPECT_EQ(model->crux(), std::nullopt);
    EXPECT_EQ(model->note(), QStringLiteral("Loaded"));
}

TEST_F(ToolsModelTest, AnOpenRowToggles) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    model->toggleOpen(a);
    model->toggleOpen(b);
    EXPECT_EQ(model->openID(), b);
    model->toggleOpen(b);
    EXPECT_EQ(model->openID(), std::nullopt);
}

}  // namespace
