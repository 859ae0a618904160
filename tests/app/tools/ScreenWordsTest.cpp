// The Mirror message after a dictation that used words from the screen: the first three words, ten
// points a word, the streak or the level, and the level-up line; with the message switched off the
// score still counts. And the window in front, scanned before the talk key, whose words wait for the
// next run's recogniser.
#include <QCoreApplication>
#include <QLabel>

#include "app/ScreenWords.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "cleanup/PromptRules.h"
#include "correction/MirrorStats.h"
#include "input/LiveTranscriber.h"
#include "input/ui/HUD.h"
#include "support/ManualClock.h"
#include "support/ScriptedAccessibility.h"
#include "support/ScriptedApps.h"
#include "support/ScriptedSpeech.h"
#include "support/TestHome.h"

namespace {

MirrorScan scanOf(const QStringList& words) {
    MirrorScan scan;
    for (const QString& w : words) scan.terms.append(MirrorTerm{w, {}});
    return scan;
}

class ScreenWordsTest : public HomeTest {
protected:
    // Says what the status panel shows once the message is due.
    QString after(const MirrorScan& scan, const QString& typed) {
        hud.label()->clear();
        words.delivered(scan, typed);
        clock.advance(0.3);
        EXPECT_TRUE(hud.label()->text().isEmpty()) << "shown 0.4 s after the text was typed";
        clock.advance(0.2);
        return hud.label()->text();
    }

    ManualClock clock;
    HUD hud;
    ScreenWords words{hud};
};

TEST_F(ScreenWordsTest, TheMessageCountsTheWordsAndNamesTheStreakOrTheLevel) {
    // The score so far: 7 words, some of them yesterday. (One score per run of the program: read here first.)
    const QString yesterday = clock.now().toLocalTime().date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(Files::writeAtomic(Paths::file(QStringLiteral("mirror.json")),
                                   QStringLiteral(R"({"total":7,"days":{"%1":7}})").arg(yesterday).toUtf8()));
    const MirrorScan scan = scanOf({"Grafana", "Loki", "Kubernetes", "Prometheus", "Tempo"});

    EXPECT_EQ(after(scan, QStringLiteral("ask Loki about Grafana")),
              QStringLiteral("Mirror caught Grafana, Loki · +20 · 2-day streak"));
    EXPECT_EQ(MirrorStats::shared().data().total, 9);
    // Four more take the total to 13: the next level, with the first three words only.
    EXPECT_EQ(after(scan, QStringLiteral("Prometheus, Tempo, Loki and Kubernetes")),
              QStringLiteral("Mirror · level up: Spotter! · caught Loki, Kubernetes, Prometheus"));
    // Days later the streak is broken: the level is named instead.
    clock.advance(3 * 86400);
    EXPECT_EQ(after(scan, QStringLiteral("tempo")), QStringLiteral("Mirror caught Tempo · +10 · Spotter"));
    // Words not on the screen's list say nothing.
    EXPECT_EQ(after(scan, QStringLiteral("nothing from there")), QString());

    Settings::shared().set(QStringLiteral("pillMirrorMessage"), false);
    EXPECT_EQ(after(scan, QStringLiteral("Grafana")), QString());
    EXPECT_EQ(MirrorStats::shared().data().total, 15);
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("mirror: used 1 word(s) from the screen")));
}

// The window in front is scanned as soon as it comes forward, so a run into it has its words from the
// recogniser's first audio on, before the run's own scan is back.
TEST_F(ScreenWordsTest, TheWindowInFrontIsScannedWhenItComesForwardAndItsWordsWaitForTheRun) {
    ScriptedApps apps;
    ScriptedAccessibility accessibility;
    const RunningApp mail{4242, QStringLiteral("org.example.Mail"), QStringLiteral("Mail"), 7};
    const RunningApp notes{4343, QStringLiteral("org.example.Notes"), QStringLiteral("Notes"), 9};
    auto window = [](const char* text) {
        auto w = ScriptedElement::make(AxRole::Window, QString());
        w->kids.append(ScriptedElement::make(AxRole::StaticText, QString::fromUtf8(text)));
        return w;
    };
    const auto mailWindow = window("Please call Sarah Okonkwo at Acme Polymers about the order");
    accessibility.windows[mail.pid] = mailWindow;
    accessibility.windows[notes.pid] = window("Lunch with Marguerite Vandersloot on Tuesday afternoon");
    auto settle = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };

    apps.front = mail;
    words.checkFront();
    settle();
    auto waiting = [&](const RunningApp& app) {
        const std::optional<MirrorScan> scan = words.waiting(app);
        return scan ? scan->plainWords() : QStringList();
    };
    EXPECT_TRUE(waiting(mail).contains(QStringLiteral("Okonkwo"))) << waiting(mail).join(',').toStdString();
    EXPECT_TRUE(waiting(notes).isEmpty());
    // The same window stays in front: it is not read again.
    const int reads = mailWindow->reads;
    words.checkFront();
    settle();
    EXPECT_EQ(mailWindow->reads, reads);

    // Another window comes forward and takes the place of the first.
    apps.front = notes;
    words.checkFront();
    settle();
    EXPECT_TRUE(waiting(notes).contains(QStringLiteral("Vandersloot")));
    EXPECT_TRUE(waiting(mail).isEmpty());
    // Off, nothing is read.
    Settings::shared().set(QStringLiteral("mirrorOn"), false);
    apps.front = mail;
    words.checkFront();
    settle();
    EXPECT_EQ(mailWindow->reads, reads);
    Settings::shared().set(QStringLiteral("mirrorOn"), true);
    words.checkFront();
    settle();

    // A run into the window: its recogniser starts with the waiting words, which serve the write-up
    // too until the run's own scan follows, once the event loop turns.
    std::shared_ptr<ScriptedSpeech> speech = ScriptedSpeech::install();
    auto live = std::make_shared<LiveTranscriber>();
    words.start(mail, false, live, [] { return true; });
    EXPECT_TRUE(Cleaner::mirrorTerms().contains(QStringLiteral("Okonkwo")));
    live->start({QStringLiteral("Parlune")});
    ASSERT_FALSE(speech->wordCalls().isEmpty());
    const QStringList first = speech->wordCalls().first();
    EXPECT_EQ(first.first(), QStringLiteral("Parlune"));
    EXPECT_TRUE(first.contains(QStringLiteral("Okonkwo"))) << first.join(',').toStdString();
    live->finish();
    const std::optional<MirrorScan> taken = words.take();
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->plainWords().contains(QStringLiteral("Okonkwo")));
    SpeechService::install(nullptr);
}

}  // namespace
