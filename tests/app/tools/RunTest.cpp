// A dictation run's start and finish on the controller, with a real microphone stream from a private
// sound server: what the start says when the microphone will not open, what it gathers about the box in
// front and forgets on a cancel, and what the finish shows and hands to the write-up.
#include <QFile>

#include "app/RunFinish.h"
#include "app/StatusColors.h"
#include "app/tools/ControllerFixture.h"
#include "cleanup/AppToneStore.h"
#include "cleanup/PromptRules.h"
#include "core/Settings.h"
#include "look/Theme.h"
#include "platform/SpeechRecognizer.h"
#include "support/AudioRig.h"
#include "support/ScriptedSpeech.h"

namespace {

class RunTest : public ControllerTest {
protected:
    void SetUp() override {
        speech_ = ScriptedSpeech::install();
        ControllerTest::SetUp();
        // The feedback sounds play on a thread of the sound library that can outlive the controller of a
        // test; they are not the subject here.
        Settings::shared().set(QStringLiteral("sounds"), false);
        box->text = QStringLiteral("Meeting with Anna and Ben");
        box->range = AxTextRange{int(box->text->size()), 0};
    }
    void TearDown() override {
        ControllerTest::TearDown();
        SpeechService::install(nullptr);
        rig_.stop();
    }
    void withMicrophone() { ASSERT_TRUE(rig_.start()) << rig_.error().toStdString(); }
    // The write-up is not the subject here: the finish hands it what it read, and the run ends.
    void catchWriteUp() {
        delegate->finisher().setWriteUp([this](WriteUpInputs inputs, JobTask) {
            QFile::remove(inputs.url);
            const int job = inputs.job;
            handed_ = std::move(inputs);
            delegate->done(job);
        });
    }
    RunState& run() { return delegate->run(); }

    std::shared_ptr<ScriptedSpeech> speech_;
    AudioRig rig_;
    std::optional<WriteUpInputs> handed_;
};

TEST_F(RunTest, AMicrophoneThatWillNotOpenSaysWhyAndTheRunStaysIdle) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    for (bool allowed : {true, false}) {
        LiveState::shared().refreshPermissions(allowed, true);
        delegate->keyDown();
        EXPECT_EQ(run().state(), RunState::State::idle);
        EXPECT_EQ(status(),
                  allowed ? QStringLiteral("Microphone not available") : QStringLiteral("Allow the microphone first"));
        EXPECT_EQ(tint(), StatusColors::grey());
        settle(1.5);
        EXPECT_TRUE(statusUp());
        settle(0.2);
        EXPECT_FALSE(statusUp());
        delegate->keyUp();
        EXPECT_EQ(run().state(), RunState::State::idle);
    }
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("mic start failed: ")).size(), 2);
}

TEST_F(RunTest, AStartReadsTheBoxAndATapForgetsIt) {
    withMicrophone();
    delegate->keyDown();
    ASSERT_EQ(run().state(), RunState::State::recording);
    EXPECT_EQ(status(), QStringLiteral("Listening"));
    EXPECT_EQ(tint(), Theme::ringNS());
    EXPECT_EQ(Cleaner::boxContext(), std::optional<QString>("Meeting with Anna and Ben"));
    const QStringList log = TestHome::logLines();
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("box context: 25 chars, ")).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("listening (Text Editor)")));

    // A tap (a cancelled run): the tapped box's text must not stay in the instructions of what follows.
    settle(0.2);
    delegate->keyUp();
    EXPECT_EQ(run().state(), RunState::State::idle);
    EXPECT_EQ(Cleaner::boxContext(), std::nullopt);
    EXPECT_TRUE(Cleaner::mirrorTerms().isEmpty());
}

TEST_F(RunTest, WithoutTheBoxSettingNothingOfItIsRead) {
    withMicrophone();
    Settings::shared().set(QStringLiteral("useBoxContext"), false);
    delegate->keyDown();
    ASSERT_EQ(run().state(), RunState::State::recording);
    EXPECT_EQ(Cleaner::boxContext(), std::nullopt);
    EXPECT_TRUE(TestHome::logLinesStarting(QStringLiteral("box context: ")).isEmpty());
    delegate->cancel();
}

TEST_F(RunTest, TheFinishSaysHowItWritesUpAndHandsOverTheSettingsOfThatMoment) {
    withMicrophone();
    catchWriteUp();
    const struct {
        const char* mode;  // nullptr: never set
        const char* says;
        bool sweeping;
    } cases[] = {{nullptr, "Sweeping it up", true},
                 {"groom", "Sweeping it up", true},
                 {"punctuate", "Writing it up", false},
                 {"off", "Writing it up", false}};
    for (const auto& c : cases) {
        if (c.mode)
            Settings::shared().set(QStringLiteral("autoMode"), QString::fromLatin1(c.mode));
        else
            Settings::shared().remove(QStringLiteral("autoMode"));
        std::optional<QString> shown;
        bool sweep = false;
        delegate->finisher().setWriteUp([&](WriteUpInputs inputs, JobTask) {
            shown = status();
            sweep = delegate->hud().icon().on();
            QFile::remove(inputs.url);
            delegate->done(inputs.job);
        });
        delegate->keyDown();
        settle(1);
        delegate->keyUp();
        EXPECT_EQ(shown, std::optional<QString>(QString::fromUtf8(c.says))) << (c.mode ? c.mode : "unset");
        EXPECT_EQ(sweep, c.sweeping) << (c.mode ? c.mode : "unset");
        EXPECT_EQ(run().state(), RunState::State::idle);
        settle(0.5);
    }

    catchWriteUp();
    Settings::shared().set(QStringLiteral("translateTo"), QStringLiteral("German"));
    Settings::shared().set(QStringLiteral("pasteTranslation"), true);
    Settings::shared().set(QStringLiteral("massageOn"), true);
    Settings::shared().set(QStringLiteral("massageTone"), QStringLiteral("formal"));
    Settings::shared().set(QStringLiteral("audioRetention"), QStringLiteral("none"));
    const int before = run().job();
    delegate->keyDown();
    settle(1);
    delegate->keyUp();
    ASSERT_TRUE(handed_);
    EXPECT_EQ(handed_->job, before + 1);
    EXPECT_EQ(handed_->autoMode, QStringLiteral("off"));
    EXPECT_EQ(handed_->translateTo, std::optional<QString>("German"));
    EXPECT_TRUE(handed_->pasteTranslation);
    EXPECT_TRUE(handed_->massage);
    EXPECT_EQ(handed_->tone, QStringLiteral("formal"));
    EXPECT_FALSE(handed_->keepAudio);
    ASSERT_TRUE(handed_->targetApp);
    EXPECT_EQ(handed_->targetApp->pid, editor.pid);
    EXPECT_EQ(handed_->boxContext, std::optional<QString>("Meeting with Anna and Ben"));

    // An application with a tone entry of its own, empty: no rewrite there whatever the setting says.
    AppToneStore::shared().set(editor.id, editor.name, QString());
    handed_.reset();
    delegate->keyDown();
    settle(1);
    delegate->keyUp();
    ASSERT_TRUE(handed_);
    EXPECT_FALSE(handed_->massage);
    EXPECT_EQ(handed_->tone, QString());
    AppToneStore::shared().remove(editor.id);
}

}  // namespace
