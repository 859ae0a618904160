// The fix bar's logic on the manual clock: when it opens, how long it stays, the dials, the picks, and
// the user moving on. A stand-in panel records what the bar asks of it.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/Settings.h"
#include "correction/KeepStore.h"
#include "fixbar/FixChooser.h"
#include "platform/Keys.h"
#include "support/ManualClock.h"
#include "support/ScriptedApps.h"
#include "support/TestHome.h"

namespace {

// Remembers what it was told and draws nothing, so opening and closing can be checked without a
// window.
struct StandInPanel : FixBarPanel {
    bool shown = false;
    bool pointer = false;
    int fades = 0;
    void fadeIn() override {
        shown = true;
        ++fades;
    }
    void fadeOut() override { shown = false; }
    bool visible() const override { return shown; }
    void place() override {}
    bool pointerOver() const override { return pointer; }
};

class FixChooserTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // Both keep state that outlives a single test, so they are cleared before and after each
        // one.
        KeepStore::resetForTests();
        InPlaceFix::resetForTests();
        target = RunningApp{4242, "Editor", "Editor", 0};
        apps.front = target;
        // The bar calls this when it first needs a panel. Until then `panel` stays null, which is
        // how a test can tell that nothing was ever opened.
        bar = std::make_unique<FixChooser>([this](FixChooser&) {
            auto made = std::make_unique<StandInPanel>();
            // The bar owns the panel; this plain pointer just lets the test look at it and is
            // valid as long as the bar lives.
            panel = made.get();
            return made;
        });
    }
    void TearDown() override {
        // The bar goes first, while the clock and the stores it uses still exist. `panel` dangles
        // from here on, so open() must not be called afterwards.
        bar.reset();
        KeepStore::resetForTests();
        InPlaceFix::resetForTests();
    }

    // A pick that answers at once: the option swapped in, or kept.
    FixChooser::Pick answering() {
        return [this](const FixOffer& offer, const std::optional<QString>& option,
                      std::function<void(FixOffer::State)> done) {
            // A swap is noted as "word0=Right", a word left as it was as "word0=-".
            picks << offer.target + "=" + option.value_or("-");
            // Answers before returning, so the offer is already settled when choose() comes back.
            // Tests that need the working state hold on to `done` instead.
            done(option ? FixOffer::State::fixed(*option) : FixOffer::State::kept());
        };
    }
    FixChooser::Massage massaging(bool ok) {
        return [this, ok](const QList<Tone>& blend, bool again, std::function<void(bool)> done) {
            massages << FixChooser::name(blend) + (again ? " again" : "");
            done(ok);
        };
    }
    FixChooser::Undo undoing(bool ok) {
        return [this, ok](std::function<void(bool)> done) {
            ++undos;
            done(ok);
        };
    }
    void showOffers(int n = 1, FixChooser::Massage massage = nullptr) {
        QList<FixOffer> offers;
        for (int i = 0; i < n; ++i)
            offers << FixOffer::make(QString("word%1").arg(i), QString("word%1").arg(i), {"Right", "Rite"});
        // The watch needs to know which application the text went to, so that being in front there
        // does not count as moving on.
        bar->targetPID = target.pid;
        bar->watchConversation();
        // Must come before the show() call, which moves `massage` away; tested after that, it
        // could be empty. Without dials there is no undo either.
        FixChooser::Undo undo = massage ? undoing(true) : nullptr;
        bar->show(offers, answering(), std::move(massage), std::move(undo));
    }
    bool open() const { return panel && panel->visible(); }
    static bool logged(const QString& line) { return TestHome::logLines().contains(line); }

    ManualClock clock;
    ScriptedApps apps;
    RunningApp target;
    std::unique_ptr<FixChooser> bar;
    StandInPanel* panel = nullptr;
    QStringList picks, massages;
    int undos = 0;
};

TEST_F(FixChooserTest, NothingToOfferOpensNothing) {
    // With no offers and no rewrite to run, the panel is never made, but the title is still taken
    // over.
    bar->show({}, answering(), nullptr, nullptr, QString("A title"));
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(bar->massageTitle(), "A title");
}

TEST_F(FixChooserTest, TheBarStaysItsTimeAndLeftWordsAreHandedBackAsKept) {
    showOffers(2);
    EXPECT_TRUE(open());
    EXPECT_EQ(bar->flashes(), 1);
    // The default stay is 20 seconds: open at 19.9, gone at 20.1.
    clock.advance(19.9);
    EXPECT_TRUE(open());
    clock.advance(0.2);
    EXPECT_FALSE(open());
    // Offers still open at closing go through the same pick callback with no option, so the caller
    // hears about each word.
    EXPECT_EQ(picks, (QStringList{"word0=-", "word1=-"}));
    EXPECT_TRUE(KeepStore::shared().pairs().isEmpty());  // closing is not a refusal
}

TEST_F(FixChooserTest, AnAskingBarStaysSevenSecondsAndTheDialsRestartTheFullTime) {
    // The final true makes the bar ask first, with a shorter stay, and not show the dials straight
    // away.
    bar->show({}, answering(), massaging(true), undoing(true), QString("Massage these words"), true);
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::ask());
    clock.advance(6.9);
    EXPECT_TRUE(open());
    // Opened at 6.9 of the 7 seconds, the dials get a full 20 from this moment, not what was left.
    bar->openDials();
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::open());
    clock.advance(19.9);
    EXPECT_TRUE(open());
    clock.advance(0.2);
    EXPECT_FALSE(open());

    bar->show({}, answering(), massaging(true), undoing(true), QString("Massage these words"), true);
    // The same bar left unanswered is gone after 7.1 seconds, so the longer stay above came from
    // openDials().
    clock.advance(7.1);
    EXPECT_FALSE(open());
}

TEST_F(FixChooserTest, TheStaysFollowTheSettings) {
    Settings::shared().set("pillBarStay", 5.0);
    showOffers();
    clock.advance(5.1);
    EXPECT_FALSE(open());
}

TEST_F(FixChooserTest, ThePointerOverTheBarKeepsItOpen) {
    showOffers();
    bar->setHovering(true);
    // More than twice the normal stay, so a timer that merely started late would be noticed.
    clock.advance(45);
    EXPECT_TRUE(open());
    bar->setHovering(false);
    // Once the pointer leaves, the stay applies again, and the bar is gone 20.1 seconds later.
    clock.advance(20.1);
    EXPECT_FALSE(open());
}

TEST_F(FixChooserTest, KeepIsRecordedBeforeThePickRunsAndASecondTapDoesNothing) {
    bool keptBeforePick = false;
    std::function<void(FixOffer::State)> answer;
    const FixOffer offer = FixOffer::make("teh", "teh", {"the"});
    bar->show({offer},
              [&](const FixOffer& o, const std::optional<QString>&, std::function<void(FixOffer::State)> done) {
                  // Read inside the callback, since checking after choose() could not show which
                  // came first.
                  keptBeforePick = KeepStore::shared().isKept(o.target, "the");
                  answer = std::move(done);
              });
    bar->choose(offer.id, std::nullopt);
    EXPECT_TRUE(keptBeforePick);
    EXPECT_EQ(bar->offers()[0].state, FixOffer::State::working());
    // The pick has not answered yet, so the offer is still working and this tap must neither start
    // a second pick nor change the record.
    bar->choose(offer.id, QString("the"));  // ignored: not open
    answer(FixOffer::State::kept());
    EXPECT_EQ(bar->offers()[0].state, FixOffer::State::kept());
    // A single deliberate keep already counts 2 under target and option, and the ignored tap adds
    // nothing to it.
    EXPECT_EQ(KeepStore::shared().pairs().value("teh|the"), 2);
}

TEST_F(FixChooserTest, TheLastSettledOfferFadesTheBarUnlessTheDialsShow) {
    showOffers(2);
    bar->choose(bar->offers()[0].id, QString("Right"));
    clock.advance(1.5);
    EXPECT_TRUE(open());  // one still open
    bar->choose(bar->offers()[1].id, std::nullopt);
    EXPECT_EQ(bar->offers()[0].state, FixOffer::State::fixed("Right"));
    // The short fade runs from the last choice: still open after 1.3 seconds, closed by 1.5. The
    // first choice started none, as one offer was still open.
    clock.advance(1.3);
    EXPECT_TRUE(open());
    clock.advance(0.2);
    EXPECT_FALSE(open());

    showOffers(1, massaging(true));
    bar->choose(bar->offers()[0].id, QString("Right"));
    clock.advance(19.9);
    EXPECT_TRUE(open());  // the dials keep the full bar time
}

TEST_F(FixChooserTest, ADelayedFadeNeverHidesABarShownAgainSince) {
    showOffers();
    // Settling the last offer schedules a fade due within 1.5 seconds. The bar is shown again
    // after 1.0, and the old fade would hit the new offers if it were not dropped.
    bar->choose(bar->offers()[0].id, QString("Right"));
    clock.advance(1.0);
    showOffers();  // a new dictation's offers
    clock.advance(1.0);
    EXPECT_TRUE(open());
    // That makes 19.5 seconds since the second show, so the new bar has its own full stay.
    clock.advance(18.5);
    EXPECT_TRUE(open());
}

TEST_F(FixChooserTest, AChoiceWaitsWhileAnotherIsBeingCarriedOut) {
    QList<std::function<void(FixOffer::State)>> answers;
    QStringList started;
    QList<FixOffer> offers{FixOffer::make("a", "a", {"A1"}), FixOffer::make("b", "b", {"B1"})};
    bar->show(offers, [&](const FixOffer& o, const std::optional<QString>&, std::function<void(FixOffer::State)> done) {
        started << o.target;
        answers << std::move(done);
    });
    bar->choose(offers[0].id, QString("A1"));
    // Shown as working at once, but its pick is held back: `started` has just "a" until the first
    // one answers.
    bar->choose(offers[1].id, QString("B1"));
    EXPECT_EQ(started, QStringList{"a"});
    EXPECT_EQ(bar->offers()[1].state, FixOffer::State::working());
    // Answering the first starts the second within this same call.
    answers[0](FixOffer::State::fixed("A1"));
    EXPECT_EQ(started, (QStringList{"a", "b"}));
    answers[1](FixOffer::State::fixed("B1"));
    EXPECT_EQ(bar->offers()[1].state, FixOffer::State::fixed("B1"));
}

TEST_F(FixChooserTest, DialTapsWithinTheWaitRunOneRewriteInDialOrder) {
    // No offers, but a rewrite to run: the bar opens straight on the dials.
    showOffers(0, massaging(true));
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::open());
    bar->toggle(Tone::concise);
    clock.advance(0.5);
    bar->toggle(Tone::polite);
    clock.advance(0.5);
    bar->toggle(Tone::friendly);  // replaces polite: one tone per dial
    bar->toggle(Tone::casual);
    EXPECT_EQ(FixChooser::name(bar->blend()), "Casual + Friendly + Shorter");
    // Each tap restarts a wait of 0.7 seconds. The taps are 0.5 apart, so none has run yet; 0.69
    // after the last is too early and 0.71 is enough, giving one rewrite for all four taps.
    clock.advance(0.69);
    EXPECT_TRUE(massages.isEmpty());
    clock.advance(0.02);
    EXPECT_EQ(massages, QStringList{"Casual + Friendly + Shorter"});
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::done("Casual + Friendly + Shorter"));
    EXPECT_TRUE(logged("massage bar: Casual + Friendly + Shorter"));
    // Runs the same blend at once, with no wait, and tells the callback it is a repeat.
    bar->run(true);
    EXPECT_TRUE(logged("massage bar: Casual + Friendly + Shorter (again)"));
    EXPECT_EQ(massages.last(), "Casual + Friendly + Shorter again");
}

TEST_F(FixChooserTest, RemovingTheLastToneAfterTheWaitPutsTheOriginalBack) {
    showOffers(0, massaging(true));
    bar->toggle(Tone::formal);
    clock.advance(0.8);
    // The second tap on the same tone takes it off. The rewrite has already run by then, so once
    // the wait is over an empty blend calls undo and not another rewrite.
    bar->toggle(Tone::formal);
    clock.advance(0.8);
    EXPECT_EQ(undos, 1);
    EXPECT_TRUE(logged("massage bar: tapped Back"));
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::open());
    EXPECT_TRUE(bar->blend().isEmpty());
}

TEST_F(FixChooserTest, AFailedRewriteShowsFailedAndKeepsTheDials) {
    showOffers(0, massaging(false));
    bar->toggle(Tone::direct);
    clock.advance(0.8);
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::failed());
    // The tone stays selected after the failure, so the blend is still there to run again.
    EXPECT_EQ(bar->blend(), QList<Tone>{Tone::direct});
}

TEST_F(FixChooserTest, BlendNames) {
    // Names come from the labels on the dials, not the enum: flourish reads "Longer" and concise
    // "Shorter". An empty blend has an empty name.
    EXPECT_EQ(FixChooser::name({}), "");
    EXPECT_EQ(FixChooser::name({Tone::formal, Tone::polite, Tone::flourish}), "Formal + Polite + Longer");
    EXPECT_EQ(FixChooser::name({Tone::polite, Tone::concise}), "Polite + Shorter");
}

TEST_F(FixChooserTest, SwitchingToAThirdApplicationClosesTheBar) {
    showOffers();
    clock.advance(0.5);
    // Our own process id, so the bar's own program coming to the front is not taken for leaving.
    apps.front = RunningApp{qint64(QCoreApplication::applicationPid()), "parlune", "Parlune", 0};
    clock.advance(0.5);
    apps.front = target;
    clock.advance(0.5);
    EXPECT_TRUE(open());  // ourselves and the target do not count
    apps.front = RunningApp{77, "mail", "Mail", 0};
    // Half a second is enough for the watch to look again and notice the change.
    clock.advance(0.5);
    EXPECT_FALSE(open());
    EXPECT_TRUE(logged("fix bar closed: switched to Mail"));
}

// Nothing keeps looking at the application in front once the bar is gone: the program stays quiet
// between dictations. The next bar looks again.
TEST_F(FixChooserTest, TheWatchOnTheFrontApplicationEndsWithTheBar) {
    showOffers();
    clock.advance(0.5);
    ASSERT_TRUE(open());
    clock.advance(25);
    ASSERT_FALSE(open());
    // Counts every timer on the clock, so a leftover stay or fade timer would fail this as well as
    // the watch.
    EXPECT_EQ(clock.pendingTimers(), 0);

    showOffers();
    clock.advance(0.5);
    apps.front = RunningApp{77, "mail", "Mail", 0};
    clock.advance(0.5);
    EXPECT_FALSE(open());
    EXPECT_TRUE(logged("fix bar closed: switched to Mail"));
    clock.advance(1);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(FixChooserTest, ReturnClosesOnlyWhenTheTextHasGone) {
    using Kind = InPlaceFix::OutsideInput::Kind;
    std::optional<bool> there = true;
    // Captures by reference, so the test can make the text disappear after the bar is up.
    bar->stillThere = [&] { return there; };
    showOffers();
    InPlaceFix::noteOutsideInput({Kind::key, Keys::Return, KeyFlag::Shift});
    there = false;
    clock.advance(1);
    EXPECT_TRUE(open());  // Shift+Return is a new line, not a send
    // `there` is already false, yet the bar is still open at 0.5 seconds and closed at 0.7: the
    // probe is asked a moment after the key, which gives the application time to send.
    InPlaceFix::noteOutsideInput({Kind::key, Keys::Return, 0});
    clock.advance(0.5);
    EXPECT_TRUE(open());
    clock.advance(0.2);
    EXPECT_FALSE(open());
    EXPECT_TRUE(logged("fix bar closed: message sent"));
}

TEST_F(FixChooserTest, WithoutAProbeReturnAndClicksNeverClose) {
    // Turned off so that the click below cannot close the bar by itself; what remains is the check
    // for vanished text, which has no probe to ask.
    Settings::shared().set("pillCloseOnClickAway", false);
    showOffers();
    bar->stillThere = nullptr;
    InPlaceFix::noteOutsideInput({InPlaceFix::OutsideInput::Kind::key, Keys::KeypadEnter, 0});
    InPlaceFix::noteOutsideInput({InPlaceFix::OutsideInput::Kind::leftClick, 0, 0});
    clock.advance(1);
    EXPECT_TRUE(open());
}

TEST_F(FixChooserTest, AClickAwayClosesButNotWhileAFixIsWorking) {
    std::function<void(FixOffer::State)> answer;
    const FixOffer offer = FixOffer::make("teh", "teh", {"the"});
    bar->watchConversation();
    bar->show({offer}, [&](const FixOffer&, const std::optional<QString>&, std::function<void(FixOffer::State)> done) {
        answer = std::move(done);
    });
    bar->choose(offer.id, QString("the"));
    // Neither this click nor the new recording may close the bar while the swap is under way, or
    // its result would have nowhere to show.
    InPlaceFix::noteOutsideInput({InPlaceFix::OutsideInput::Kind::leftClick, 0, 0});
    bar->moveOn("new recording");
    clock.advance(0.1);
    EXPECT_TRUE(open());
    answer(FixOffer::State::fixed("the"));
    // The fade after the last settled offer takes over a second, so closing within 0.1 is the
    // click's doing, as the log line confirms.
    InPlaceFix::noteOutsideInput({InPlaceFix::OutsideInput::Kind::leftClick, 0, 0});
    clock.advance(0.1);
    EXPECT_FALSE(open());
    EXPECT_TRUE(logged("fix bar closed: clicked away"));
}

TEST_F(FixChooserTest, MoveOnFollowsItsSetting) {
    Settings::shared().set("pillCloseOnMoveOn", false);
    showOffers();
    bar->moveOn("voice edit");
    EXPECT_TRUE(open());
    // The setting is read at each moveOn(), so changing it affects a bar that is already open.
    Settings::shared().set("pillCloseOnMoveOn", true);
    bar->moveOn("voice edit");
    EXPECT_FALSE(open());
    EXPECT_TRUE(logged("fix bar closed: voice edit"));
}

}  // namespace
