// The Proofread & Crux page and the Translate page, offscreen, on their own models with passes the test
// answers: runs, the delayed re-massage, the archives and their rows, swap and put back, and a page
// closed while its run works.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <memory>

#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "look/ParChip.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "texttools/FakePasses.h"
#include "texttools/Samples.h"
#include "texttools/ToolsModel.h"
#include "texttools/TranslateModel.h"
#include "texttools/ui/ArchiveRow.h"
#include "texttools/ui/ArchiveView.h"
#include "texttools/ui/ModeButton.h"
#include "texttools/ui/ToolCards.h"
#include "texttools/ui/ToolsArchive.h"
#include "texttools/ui/ToolsPane.h"
#include "texttools/ui/TranslatePane.h"
#include "texttools/ui/TranslateRows.h"

namespace {

// Drives both text tool pages through their own widgets while the test plays the engine. A click
// starts a run on a model, the run waits until the test calls fake.answer or fake.answerNotes, and
// then the page shows the result and the store keeps it. Delays follow the manual clock. Settings
// and ShotsNav are shared and are read when a page is built, so a test sets them before it makes
// its page. Pages live inside the tests, while the store and the models belong to the fixture and
// outlast them.
class PagesTest : public HomeTest {
protected:
    // ShotsNav is reset because a hand-over left by an earlier test would be taken by the first
    // page made here. The store comes before the model that is built on it.
    void SetUp() override {
        HomeTest::SetUp();
        ShotsNav::shared().resetForTests();
        store = FakePasses::freshStore();
        tools = std::make_unique<ToolsModel>(*store, fake.passes());
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        ShotsNav::shared().resetForTests();
    }
    void type(QPlainTextEdit* editor, const QString& text) { editor->setPlainText(text); }
    // Lets the old rows and chips that a click replaced go.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // No page or model is handed this clock, yet advance() sets off their delays. Declared first,
    // it is there before the models and outlives them.
    ManualClock clock;
    FakePasses fake;
    std::unique_ptr<CaptureStore> store;
    std::unique_ptr<ToolsModel> tools;
};

TEST_F(PagesTest, ToolsPageRunsShowsTheResultAndKeepsIt) {
    ToolsPane pane(*tools, *store);
    EXPECT_FALSE(pane.runButton()->isEnabled());
    // Blank text counts as none: spaces and line breaks give 0 words and leave the button off.
    // Words are split at any run of white space, so the next text gives 2.
    type(pane.editor(), "  \n  ");
    EXPECT_FALSE(pane.runButton()->isEnabled());
    EXPECT_EQ(pane.wordCount(), QStringLiteral("0 words"));
    type(pane.editor(), " a \n\n b ");
    EXPECT_EQ(pane.wordCount(), QStringLiteral("2 words"));
    type(pane.editor(), "Teh cat sat");
    EXPECT_EQ(pane.runButton()->text(), QStringLiteral("Proofread it"));
    pane.runButton()->click();
    // The run stays open until fake.answer below, so this is the busy state: neither a second run
    // nor a paste can be started.
    EXPECT_FALSE(pane.runButton()->isEnabled());
    EXPECT_FALSE(pane.pasteButton()->isEnabled());
    EXPECT_EQ(pane.noteText(), QStringLiteral("Proofreading…"));
    fake.answer(QStringLiteral("The cat sat"));
    EXPECT_EQ(pane.resultLabel(), QStringLiteral("1 fix"));
    EXPECT_EQ(pane.resultText(), QStringLiteral("The cat sat"));
    ASSERT_EQ(pane.archive()->list()->count(), 1);
    EXPECT_EQ(pane.archive()->countText(), QStringLiteral("1"));
    EXPECT_EQ(pane.archive()->titleText(), QStringLiteral("PROOFREAD ARCHIVE"));

    // "Use this" moves the result into the editor and closes the card.
    pane.resultButton("Use this")->click();
    // Replaced widgets wait for a deferred delete, which processEvents called at this level would
    // not deliver, so settle() sends it by hand.
    settle();
    EXPECT_EQ(pane.editor()->toPlainText(), QStringLiteral("The cat sat"));
    EXPECT_TRUE(pane.resultLabel().isEmpty());
}

TEST_F(PagesTest, ToolsPageReMassagesSevenTenthsOfASecondAfterTheLastPick) {
    ToolsPane pane(*tools, *store);
    type(pane.editor(), "teh text");
    pane.runButton()->click();
    fake.answer(QStringLiteral("the text"));
    // Looks the chip up again for each use: a click replaces the chips, and after settle() a kept
    // pointer would dangle.
    auto chip = [&](const QString& label) -> ParChip* {
        for (ParChip* c : pane.dials()->findChildren<ParChip*>())
            if (c->text() == label) return c;
        return nullptr;
    };
    ASSERT_TRUE(chip("Polite"));
    chip("Polite")->click();
    settle();
    EXPECT_EQ(pane.runButton()->text(), QStringLiteral("Proofread & massage"));
    // The second pick restarts the wait. With Polite at 0 and Shorter at 0.5, only 0.6 has passed
    // since the last pick at 1.1, so nothing runs yet. At 1.2 the 0.7 is full, and one pass covers
    // both picks.
    clock.advance(0.5);
    chip("Shorter")->click();
    settle();
    clock.advance(0.6);
    EXPECT_EQ(fake.count("massage"), 0);
    clock.advance(0.1);
    ASSERT_EQ(fake.count("massage"), 1);
    // Chips are disabled while the re-massage works.
    EXPECT_FALSE(chip("Formal")->isEnabled());
    fake.answer(QStringLiteral("The text, please."));
    EXPECT_EQ(pane.resultText(), QStringLiteral("The text, please."));
    // The fix count is still the one from proofreading; words changed by the massage are not added
    // to it.
    EXPECT_EQ(pane.resultLabel(), QStringLiteral("1 fix · massaged: Polite + Shorter"));
}

TEST_F(PagesTest, ToolsArchiveSearchesAndLoadsBack) {
    // With the spoken one below there are 231 captures: the count shows them all, while the list
    // stops at 200 rows.
    for (int i = 0; i < 230; ++i) store->add(sampleCapture(QString("raw %1").arg(i), QString("Result %1").arg(i)));
    store->add(sampleCapture("✎ proofread this\n\nspoken original", "spoken result"));
    ToolsPane pane(*tools, *store);
    pane.resize(900, 700);
    // Shown, because isVisible() at the end would be false for any child of a hidden page and
    // prove nothing.
    pane.show();
    ArchiveView* list = pane.archive()->list();
    EXPECT_EQ(pane.archive()->countText(), QStringLiteral("231"));
    EXPECT_EQ(list->count(), 200);
    pane.archive()->search()->setText("spoken");
    // setText does not emit textEdited, which Qt keeps for edits by the user, so the signal is
    // emitted by hand to start the search.
    emit pane.archive()->search()->textEdited("spoken");
    QApplication::processEvents();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->headline(0), QStringLiteral("spoken result"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    settle();
    ArchiveRow* open = list->openRow();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(tools->openID(), list->capture(0).id);
    for (QAbstractButton* b : open->findChildren<QAbstractButton*>())
        if (b->text() == "Load the original") b->click();
    settle();
    // Loading leaves out the ✎ request and the blank line after it; only the text it was about
    // goes into the editor.
    EXPECT_EQ(pane.editor()->toPlainText(), QStringLiteral("spoken original"));
    EXPECT_EQ(pane.noteText(), QStringLiteral("Loaded"));
    // Asked for again, because the row may have been replaced by the load and then deleted in
    // settle().
    for (QAbstractButton* b : list->openRow()->findChildren<QAbstractButton*>())
        if (b->toolTip() == "Delete") b->click();
    settle();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(pane.archive()->emptyText(), QStringLiteral("Nothing matches “spoken”."));
}

TEST_F(PagesTest, ModeCardsSwitchTheToolAndAreIgnoredWhileBusy) {
    // The mode is stored in lower case, so "Crux" matches none and the page falls back to
    // proofreading.
    Settings::shared().set("toolMode", "Crux");
    ToolsPane pane(*tools, *store);
    EXPECT_TRUE(pane.modeCards()[0]->chosen());
    EXPECT_EQ(pane.placeholder(), QStringLiteral("Paste the text to proofread…"));
    emit pane.modeCards()[1]->clicked();
    EXPECT_EQ(Settings::shared().string("toolMode"), QStringLiteral("crux"));
    EXPECT_TRUE(pane.modeCards()[1]->chosen());
    EXPECT_EQ(pane.runButton()->text(), QStringLiteral("Get the crux"));
    EXPECT_EQ(pane.runButton()->mode(), ToolMode::crux);
    // The dials exist only in proofread mode, so this pointer is null in crux mode.
    EXPECT_EQ(pane.dials(), nullptr);
    type(pane.editor(), "A memo");
    pane.runButton()->click();
    // The crux run is still open, so this click must change nothing, the stored mode included.
    emit pane.modeCards()[0]->clicked();
    EXPECT_EQ(Settings::shared().string("toolMode"), QStringLiteral("crux"));
    fake.answerNotes(CruxNotes{"The memo.", {"one"}, {"reply"}});
    EXPECT_EQ(pane.cruxText(), QStringLiteral("The memo."));
    EXPECT_EQ(pane.archive()->titleText(), QStringLiteral("CRUX ARCHIVE"));
}

TEST_F(PagesTest, ARunFinishingAfterItsPageClosedShowsOnTheNextPage) {
    auto pane = std::make_unique<ToolsPane>(*tools, *store);
    type(pane->editor(), "teh end");
    pane->runButton()->click();
    // The run belongs to the model and not to the page. Its answer still reaches the store, and
    // the next page takes both the result and its source text from the model.
    pane.reset();
    fake.answer(QStringLiteral("the end"));
    EXPECT_EQ(store->captures().size(), 1);
    ToolsPane again(*tools, *store);
    EXPECT_EQ(again.resultText(), QStringLiteral("the end"));
    EXPECT_EQ(again.editor()->toPlainText(), QStringLiteral("teh end"));
}

TEST_F(PagesTest, ACruxHandedOverOpensInCruxMode) {
    ShotsNav::shared().setCrux(ShotsNav::Crux{"the memo", CruxNotes{"Memo.", {}, {}}});
    ToolsPane pane(*tools, *store);
    EXPECT_TRUE(pane.modeCards()[1]->chosen());
    EXPECT_EQ(pane.editor()->toPlainText(), QStringLiteral("the memo"));
    EXPECT_EQ(pane.cruxText(), QStringLiteral("Memo."));
    // A crux handed over while the page is shown is taken too.
    ShotsNav::shared().setCrux(ShotsNav::Crux{"another", CruxNotes{"Another.", {}, {}}});
    EXPECT_EQ(pane.cruxText(), QStringLiteral("Another."));
    // Taking a crux clears it, so the same one is not opened again by the next page.
    EXPECT_FALSE(ShotsNav::shared().crux());
}

class TranslatePageTest : public PagesTest {
protected:
    // The languages, separated by |, are set before any page reads them. The replacer given to the
    // model writes to no program: it notes the expected text and its replacement as one string and
    // reports success at once.
    void SetUp() override {
        PagesTest::SetUp();
        Settings::shared().set("translateLangs", "Italian|French");
        translate = std::make_unique<TranslateModel>(
            *store, fake.passes(),
            [this](const QString& expect, const QString& with, const RunningApp&, std::function<void(bool)> done) {
                replaced << expect + u'→' + with;
                done(true);
            });
    }
    std::unique_ptr<TranslateModel> translate;
    QStringList replaced;
};

TEST_F(TranslatePageTest, TranslatesOneLanguageAtATimeIntoCards) {
    TranslatePane pane(*translate, *store);
    EXPECT_FALSE(pane.translateButton()->isEnabled());
    type(pane.editor(), "Good morning");
    EXPECT_EQ(pane.countText(), QStringLiteral("2 words"));
    pane.translateButton()->click();
    EXPECT_EQ(pane.cardTexts(), (QStringList{"Italian|Translating…", "French|Translating…"}));
    // Both cards appear at once, but French is asked for only after Italian has been answered, so
    // there is one call so far.
    ASSERT_EQ(fake.calls.size(), 1);
    fake.answer(QStringLiteral("Buongiorno"));
    EXPECT_EQ(pane.cardTexts(), (QStringList{"Italian|Buongiorno", "French|Translating…"}));
    fake.answer(std::nullopt);
    EXPECT_EQ(pane.cardTexts()[1],
              QStringLiteral("French|Couldn't translate that. Check the local engine is ready in Settings."));
    // The failed French adds nothing to the archive; the one entry is the Italian answer.
    EXPECT_EQ(pane.archiveCount(), QStringLiteral("1"));
    EXPECT_EQ(pane.archiveRows(), QStringList{"Good morning"});
    pane.cardButton("Italian", "Copy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Buongiorno"));
    EXPECT_EQ(pane.noteText(), QStringLiteral("Copied"));
    clock.advance(1.9);
    EXPECT_EQ(pane.noteText(), QString());
}

TEST_F(TranslatePageTest, AHighlightedPartIsTranslatedAndSwappedBack) {
    TranslatePane pane(*translate, *store);
    type(pane.editor(), "Say hello to them");
    QTextCursor cursor = pane.editor()->textCursor();
    cursor.setPosition(4);
    // "hello" is characters 4 to 8, and 9 is the position just after it. textCursor() returns a
    // copy, so the selection takes effect only when it is set back.
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    pane.editor()->setTextCursor(cursor);
    EXPECT_EQ(pane.translateButton()->text(), QStringLiteral("Translate highlighted"));
    EXPECT_EQ(pane.countText(), QStringLiteral("1 of 4 words highlighted"));
    pane.translateButton()->click();
    EXPECT_EQ(fake.calls.first().text, QStringLiteral("hello"));
    fake.answer(QStringLiteral("ciao"));
    fake.answer(QStringLiteral("salut"));
    ASSERT_TRUE(pane.cardButton("French", "Swap it into the text"));
    pane.cardButton("French", "Swap it into the text")->click();
    settle();
    EXPECT_EQ(pane.editor()->toPlainText(), QStringLiteral("Say salut to them"));
    EXPECT_EQ(pane.noteText(), QStringLiteral("Swapped in"));
    EXPECT_EQ(pane.translateButton()->text(), QStringLiteral("Translate"));
}

TEST_F(TranslatePageTest, AHandOverFromAnotherProgramOffersToPutItBack) {
    RunningApp app;
    app.pid = 99;
    app.name = QStringLiteral("Notes");
    ShotsNav::shared().setTranslate(TranslateRequest{QStringLiteral("Thank you"), app});
    TranslatePane pane(*translate, *store);
    EXPECT_EQ(pane.fromText(), QStringLiteral("Highlighted in Notes"));
    EXPECT_EQ(pane.editor()->toPlainText(), QStringLiteral("Thank you"));
    // No button was clicked: a page built with a hand-over starts translating by itself.
    fake.answer(QStringLiteral("Grazie"));
    ASSERT_TRUE(pane.cardButton("Italian", "Put it back in Notes"));
    pane.cardButton("Italian", "Put it back in Notes")->click();
    EXPECT_EQ(replaced, QStringList{"Thank you→Grazie"});
}

TEST_F(TranslatePageTest, ArchiveListsTheNewestHundredAndRunsOneAgain) {
    for (int i = 0; i < 120; ++i) {
        // The newest source is "source 119 " and 200 x's, so 11 + 200 = 211 characters, which is
        // what the opened row shows in full.
        Capture c = sampleCapture(QString("source %1 ").arg(i) + QString(200, u'x'), QString("fonte %1").arg(i),
                                  "Notes", "translate");
        c.translationLang = QStringLiteral("Italian");
        store->add(c);
    }
    TranslatePane pane(*translate, *store);
    EXPECT_EQ(pane.archiveCount(), QStringLiteral("120"));
    const QStringList rows = pane.archiveRows();
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows.first().size(), 110);  // a closed row shows the first 110 characters
    pane.clickArchiveRow(0);
    settle();
    EXPECT_EQ(pane.archiveRows().first().size(), 211);
    ASSERT_TRUE(pane.archiveButton(0, "Translate again"));
    pane.archiveButton(0, "Translate again")->click();
    settle();
    EXPECT_TRUE(pane.editor()->toPlainText().startsWith("source 119 "));
    // "Translate again" starts the run as well as filling the editor; the one call is for the
    // first language.
    EXPECT_EQ(fake.calls.size(), 1);
}

TEST_F(TranslatePageTest, AClickOnAPaintedRowOpensItInPlace) {
    for (const char* source : {"Good morning", "Good night"}) {
        Capture c = sampleCapture(source, "Buongiorno", "Notes", "translate");
        c.translationLang = QStringLiteral("Italian");
        store->add(c);
    }
    TranslatePane pane(*translate, *store);
    pane.resize(900, 1400);
    pane.show();
    QApplication::processEvents();
    TranslateRows* list = pane.archiveList();
    ASSERT_EQ(list->count(), 2);
    // Kept from before the click, to check that the row grows downwards from the same top edge.
    // The newest comes first, so row 1 is "Good morning".
    const QRect second = list->rowRect(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    settle();
    QApplication::processEvents();
    ASSERT_EQ(list->openIndex(), 1);
    EXPECT_EQ(list->openRow()->geometry().top(), second.top() + 1);
    EXPECT_GT(list->rowRect(1).height(), second.height());
    EXPECT_EQ(pane.archiveRows(), (QStringList{"Good night", "Good morning"}));
    EXPECT_TRUE(pane.archiveButton(1, "Translate again"));
}

TEST_F(TranslatePageTest, TheLiveSwitchWaitsForALanguage) {
    TranslatePane pane(*translate, *store);
    EXPECT_EQ(pane.liveLanguage()->currentText(), QStringLiteral("Off"));
    EXPECT_FALSE(pane.typeTranslation()->isEnabled());
    const int greek = pane.liveLanguage()->findText("Greek");
    pane.liveLanguage()->setCurrentIndex(greek);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so it
    // is emitted here.
    emit pane.liveLanguage()->activated(greek);
    EXPECT_EQ(Settings::shared().string("translateTo"), QStringLiteral("Greek"));
    EXPECT_TRUE(pane.typeTranslation()->isEnabled());
    pane.typeTranslation()->click();
    EXPECT_TRUE(Settings::shared().boolean("pasteTranslation", false));
}

TEST_F(TranslatePageTest, AFourthChipDropsTheOldestPick) {
    // Picks are kept oldest first, so a fourth one drops the front of the list: Italian goes, and
    // Spanish joins at the end.
    Settings::shared().set("translateLangs", "Italian|French|German");
    TranslatePane pane(*translate, *store);
    for (ParChip* chip : pane.chips())
        if (chip->text() == "Spanish") chip->click();
    settle();
    EXPECT_EQ(Settings::shared().string("translateLangs"), QStringLiteral("French|German|Spanish"));
    int on = 0;
    // The chips are asked for again, since the click replaced them, and each one that is on adds
    // 1.
    for (ParChip* chip : pane.chips()) on += chip->on();
    EXPECT_EQ(on, 3);
}

}  // namespace
