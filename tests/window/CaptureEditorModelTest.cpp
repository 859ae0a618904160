#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/Settings.h"
#include "core/WordStore.h"
#include "support/ModelPassTest.h"
#include "support/WaitFor.h"
#include "window/CaptureEditing.h"
#include "window/CaptureEditorModel.h"

namespace {

class CaptureEditorModelTest : public ModelPassTest {
protected:
    void SetUp() override {
        ModelPassTest::SetUp();
        const QString root = TestHome::root();
        QDir(root).mkpath("audio");
        store = std::make_unique<CaptureStore>(root + "/captures.json", root + "/history.md", root + "/audio");
        words = std::make_unique<WordStore>(root + "/words.json");
        Capture c;
        c.id = QUuid::createUuid();
        c.at = clock.now();
        c.app = "Notes";
        c.raw = "um so kwor said hello to kwor";
        c.text = "So Kwor said hello to KWOR.";
        c.mode = "groom";
        c.unsure = QStringList{"kwor", "hello"};
        c.audio = "one.m4a";
        Files::writeAtomic(root + "/audio/one.m4a", "not really sound");
        store->add(c);
        id = c.id;
        editor = std::make_unique<CaptureEditorModel>(*store, *words, id);
        editor->show();
    }
    void TearDown() override {
        editor.reset();
        CaptureStore::waitForWrites();
        ModelPassTest::TearDown();
    }

    // The archive as it is on disk after the save's quiet time.
    std::optional<Capture> onDisk() {
        clock.advance(0.4);
        CaptureStore::waitForWrites();
        const auto bytes = Files::read(TestHome::root() + "/captures.json");
        if (!bytes) return std::nullopt;
        const auto list = CaptureFile::decode(*bytes);
        if (!list || list->isEmpty()) return std::nullopt;
        return list->first();
    }
    Capture stored() const { return *editor->capture(); }
    void waitIdle() {
        ASSERT_TRUE(waitServing([&] { return !editor->busy().has_value(); }, 30));
    }

    std::unique_ptr<CaptureStore> store;
    std::unique_ptr<WordStore> words;
    std::unique_ptr<CaptureEditorModel> editor;
    QUuid id;
};

TEST_F(CaptureEditorModelTest, ShowingWritesNothingAndAnEditReachesTheFileAfterTheQuietTime) {
    EXPECT_EQ(editor->draft(), "So Kwor said hello to KWOR.");
    CaptureStore::waitForWrites();
    clock.advance(0.4);
    CaptureStore::waitForWrites();
    const auto first = Files::read(TestHome::root() + "/captures.json");  // the add's own save
    editor->setDraft("So Kwor said hi.");
    clock.advance(0.3);
    CaptureStore::waitForWrites();
    EXPECT_EQ(Files::read(TestHome::root() + "/captures.json"), first);  // not yet: still typing
    const auto saved = onDisk();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->text, "So Kwor said hi.");
    EXPECT_EQ(saved->raw, "um so kwor said hello to kwor");  // what it heard is never touched
    EXPECT_FALSE(saved->typed);
}

TEST_F(CaptureEditorModelTest, FixingAWordReplacesWholeWordsTeachesTheStoreAndDropsItFromTheList) {
    editor->fix("kwor", "Quor");
    EXPECT_EQ(editor->draft(), "So Quor said hello to Quor.");
    EXPECT_EQ(editor->undoStack(), QStringList{"So Kwor said hello to KWOR."});
    EXPECT_EQ(editor->note(), "Fixed and learned: “kwor” → Quor");
    EXPECT_EQ(stored().unsure, QStringList{"hello"});
    const auto file = Files::read(TestHome::root() + "/words.json");
    ASSERT_TRUE(file);
    const auto saved = WordStore::decode(*file);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains(Word{"Quor", {"kwor"}}));
    EXPECT_EQ(onDisk()->unsure, QStringList{"hello"});

    // A word the write-up had reworded: the draft stays, one undo step is still pushed.
    editor->fix("blorp", "Blorp");
    EXPECT_EQ(editor->draft(), "So Quor said hello to Quor.");
    EXPECT_EQ(editor->undoStack().size(), 2);
    EXPECT_TRUE(editor->note()->endsWith(" (the write-up had already reworded it)"));

    editor->dismiss("hello");
    EXPECT_EQ(stored().unsure, QStringList{});
}

TEST_F(CaptureEditorModelTest, AFixTheStoreRefusesIsNotReportedAsLearned) {
    editor->fix("hello", "the");  // an everyday word as the spelling: refused
    EXPECT_EQ(editor->draft(), "So Kwor said the to KWOR.");
    EXPECT_EQ(editor->note(), "Fixed, not learned: “hello” → the (it would change an everyday word)");
    EXPECT_FALSE(CaptureEditing::holds(*words, "the", "hello"));
}

TEST_F(CaptureEditorModelTest, NotesClearTwoSecondsAfterTheirFirstFlash) {
    editor->flash("Copied");
    clock.advance(1);
    editor->flash("Copied");
    clock.advance(1);
    EXPECT_FALSE(editor->note());  // the first flash's time, not the repeat's
    editor->flash("One");
    clock.advance(1.5);
    editor->flash("Two");
    clock.advance(1);
    EXPECT_EQ(editor->note(), "Two");  // the first timer found another message
    clock.advance(1);
    EXPECT_FALSE(editor->note());
}

TEST_F(CaptureEditorModelTest, UseThisAndUndoStepBack) {
    const QString start = editor->draft();
    editor->useThis();
    editor->setDraft(editor->draft() + " typed");  // typing pushes nothing
    editor->useThis();
    EXPECT_EQ(editor->draft(), "So kwor said hello to kwor");
    EXPECT_EQ(editor->undoStack().size(), 2);
    editor->undo();
    editor->undo();
    EXPECT_EQ(editor->draft(), start);
    EXPECT_EQ(stored().text, start);
    editor->undo();  // nothing left: nothing happens
    EXPECT_EQ(editor->draft(), start);
}

TEST_F(CaptureEditorModelTest, RememberMyFixesLearnsOnceAndNotesTheTypedText) {
    store->update(id, [](Capture& c) { c.typed = c.text; });
    editor->learn();
    EXPECT_EQ(editor->note(), "Fix one word or name in the text above first");
    editor->setDraft("So Quorbital said hello to KWOR.");
    editor->learn();
    EXPECT_EQ(editor->note(), "Learned: \"Kwor\" → Quorbital");
    EXPECT_EQ(stored().typed, "So Quorbital said hello to KWOR.");
    editor->learn();
    EXPECT_EQ(editor->note(), "Fix one word or name in the text above first");
}

TEST_F(CaptureEditorModelTest, DeleteRemovesTheCaptureAndItsRecording) {
    editor->remove();
    EXPECT_FALSE(editor->capture());
    EXPECT_FALSE(QFile::exists(TestHome::root() + "/audio/one.m4a"));
    clock.advance(0.4);
    CaptureStore::waitForWrites();
    EXPECT_EQ(CaptureFile::decode(*Files::read(TestHome::root() + "/captures.json"))->size(), 0);
}

TEST_F(CaptureEditorModelTest, DeleteNeverReachesOutsideTheAudioFolder) {
    const QString outside = TestHome::root() + "/keep.m4a";
    Files::writeAtomic(outside, "mine");
    store->update(id, [](Capture& c) { c.audio = "../keep.m4a"; });
    editor->remove();
    EXPECT_FALSE(editor->capture());
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(CaptureEditorModelTest, CopyPutsTheDraftOrTheTranslationOnTheClipboard) {
    editor->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "So Kwor said hello to KWOR.");
    EXPECT_EQ(editor->note(), "Copied");
    store->update(id, [](Capture& c) {
        c.translation = "Allora Kwor";
        c.translationLang = "Italian";
    });
    editor->copyTranslation();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Allora Kwor");
}

TEST_F(CaptureEditorModelTest, SweepReplacesTheDraftWithLearnedSpellingsAndUndoesInOneStep) {
    words->teach("Quor", "kwor");
    useOllama();
    answers({"So kwor said hello to Quor, warmly."});
    const QString start = editor->draft();
    editor->sweep();
    EXPECT_EQ(editor->busy(), "Sweeping");
    editor->sweep();  // one action at a time
    waitIdle();
    EXPECT_EQ(chats().size(), 1);
    EXPECT_EQ(editor->draft(), "So Quor said hello to Quor, warmly.");
    EXPECT_EQ(stored().text, editor->draft());
    editor->undo();
    EXPECT_EQ(editor->draft(), start);
}

TEST_F(CaptureEditorModelTest, SweepWithoutAModelOrWithNothingNewSaysSo) {
    editor->sweep();  // no engine anywhere
    waitIdle();
    EXPECT_EQ(editor->note(), "On-device AI not available");
    EXPECT_TRUE(editor->undoStack().isEmpty());
    useOllama();
    answers({editor->draft()});
    editor->sweep();
    waitIdle();
    EXPECT_EQ(editor->note(), "Already tidy");
    EXPECT_TRUE(editor->undoStack().isEmpty());
}

TEST_F(CaptureEditorModelTest, AThreeToneBlendGoesToALocalEngineInOneRequest) {
    Settings::shared().set("massageTone", "concise,formal,polite");
    useOllama();
    answers({"Kwor greeted Kwor."});
    editor->massage();
    EXPECT_EQ(editor->busy(), "Massaging");
    waitIdle();
    ASSERT_EQ(chats().size(), 1);
    EXPECT_TRUE(userMessages().first().contains("formal")) << userMessages().first().toStdString();
    EXPECT_TRUE(userMessages().first().contains("polite"));
    EXPECT_TRUE(userMessages().first().contains("concise"));
    EXPECT_EQ(editor->draft(), "Kwor greeted Kwor.");
    EXPECT_EQ(editor->undoStack().size(), 1);
}

TEST_F(CaptureEditorModelTest, TranslateStoresTheTranslationAndLeavesTheDraft) {
    Settings::shared().set("translateTo", "French");
    useOllama();
    answers({"Alors Kwor a dit bonjour à KWOR."});
    editor->translate();
    EXPECT_EQ(editor->busy(), "Translating");
    waitIdle();
    EXPECT_EQ(stored().translation, "Alors Kwor a dit bonjour à KWOR.");
    EXPECT_EQ(stored().translationLang, "French");
    EXPECT_EQ(editor->draft(), "So Kwor said hello to KWOR.");
    EXPECT_TRUE(editor->undoStack().isEmpty());

    editor->setDraft("");
    editor->translate();
    waitIdle();
    EXPECT_EQ(editor->note(), "Couldn't translate");
}

TEST_F(CaptureEditorModelTest, AnAnswerForAClosedEditorLandsNowhereButATranslationIsKept) {
    useOllama();
    answers({"Ciao Kwor."});
    editor->translate();
    editor.reset();
    ASSERT_TRUE(waitServing([&] { return store->captures().first().translation.has_value(); }, 30));
    EXPECT_EQ(store->captures().first().translationLang, "Italian");
}

}  // namespace
