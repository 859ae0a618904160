/*
 * Checks how the spoken lines of a recording become a guide of timed, titled steps, first through
 * plain functions and then through a whole run. The earlier tests hand written lines or model
 * replies straight to the chunking and title code, so they need no movie, store or engine. The
 * later ones put a recording in the shared store, start its guide and serve events until its
 * status is no longer making, with speech and the title model scripted where a test needs them.
 * Speech, store, engine choice and model state are process-wide, so the fixture resets them after
 * each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "GuideFixture.h"
#include "core/Uuid.h"
#include "model/LocalModel.h"
#include "screenrec/MovieFile.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/TrainingGuide.h"
#include "support/ScriptedBuiltInEngine.h"
#include "support/ScriptedSpeech.h"
#include "support/StandInEngine.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// A line carries a start but no end, so the pauses in the cases below depend on its start and its
// word count.
Segment line(double start, const QString& text) { return {Uuid::make(), QStringLiteral("You"), start, text}; }

QStringList texts(const QList<GuideStep>& steps) {
    QStringList out;
    for (const GuideStep& s : steps) out.append(s.text);
    return out;
}

QList<double> times(const QList<GuideStep>& steps) {
    QList<double> out;
    for (const GuideStep& s : steps) out.append(s.at);
    return out;
}

// Gives w0 to w(n-1) with single spaces between. The end mark is stuck to the last word, so
// words(5, "?") still counts as five words.
QString words(int n, const QString& end = QString()) {
    QStringList w;
    for (int i = 0; i < n; ++i) w.append(QStringLiteral("w%1").arg(i));
    return w.join(QLatin1Char(' ')) + end;
}

// The count does not grow in proportion to the length: 35 s gives three steps about 11.7 s apart,
// while 300 s gives twelve that are 25 s apart. A length of zero still gives one step.
TEST(GuideChunk, WithoutNarrationStepsAreEvenlySpacedAndNumbered) {
    const std::pair<double, int> counts[] = {{4, 1}, {25, 2}, {35, 3}, {300, 12}, {0, 1}};
    for (const auto& [duration, n] : counts) EXPECT_EQ(TrainingGuide::chunk({}, duration).size(), n) << duration;
    const QList<GuideStep> steps = TrainingGuide::chunk({}, 35);
    // The times are compared exactly, without a tolerance. Doubling 35.0 / 3 gives the same double
    // as 70.0 / 3, so it does not matter whether the code multiplies or divides first.
    EXPECT_EQ(times(steps), (QList<double>{0, 35.0 / 3, 70.0 / 3}));
    EXPECT_EQ(steps[2].title, QStringLiteral("Step 3"));
    EXPECT_TRUE(steps[0].text.isEmpty());
    // Chunking leaves the image unset; pictures come later, when the guide is made from the movie.
    EXPECT_FALSE(steps[0].image);
}

// A step closes after a pause of more than 2.5 s, at 22 words, or at a sentence end once it has 5
// words. The end of a line is reckoned at 0.4 s a word: "Open the menu" from 0 s ends at 1.2 s, so
// a next line at 3.7 s is exactly 2.5 s away and joins, while one at 4.0 s is 2.8 s away and
// starts a new step.
TEST(GuideChunk, SentencesJoinOrCloseAStep) {
    struct Case {
        const char* name;
        QList<Segment> lines;
        QStringList texts;
        QList<double> times;
    };
    // The starts are picked so that one rule decides at a time. 22 words end at 8.8 s and the next
    // line comes at 9 s, far too soon for a pause, so the word count must do the closing. In the
    // first case the step has just 4 words after "Click General.", so the third sentence still
    // joins it.
    const QList<Case> cases = {
        {"short sentences join",
         {line(10, QStringLiteral("Open Settings. Click General. Then choose the Display tab and scroll down."))},
         {QStringLiteral("Open Settings. Click General. Then choose the Display tab and scroll down.")},
         {10}},
        {"a pause over 2.5 s closes",
         {line(0, QStringLiteral("Open the menu")), line(4.0, QStringLiteral("then pick Save"))},
         {QStringLiteral("Open the menu"), QStringLiteral("then pick Save")},
         {0, 4.0}},
        {"a pause of exactly 2.5 s does not",
         {line(0, QStringLiteral("Open the menu")), line(3.7, QStringLiteral("then pick Save"))},
         {QStringLiteral("Open the menu then pick Save")},
         {0}},
        {"22 words close",
         {line(0, words(22)), line(9, QStringLiteral("next"))},
         {words(22), QStringLiteral("next")},
         {0, 9}},
        {"21 words take the next in",
         {line(0, words(21)), line(8.5, QStringLiteral("next"))},
         {words(21) + QStringLiteral(" next")},
         {0}},
        {"5 words and a question mark close",
         {line(0, words(5, QStringLiteral("?"))), line(2, QStringLiteral("next"))},
         {words(5, QStringLiteral("?")), QStringLiteral("next")},
         {0, 2}},
        {"4 words and a full stop do not",
         {line(0, words(4, QStringLiteral("."))), line(1.6, QStringLiteral("next"))},
         {words(4, QStringLiteral(".")) + QStringLiteral(" next")},
         {0}},
        {"lines are taken in time order",
         {line(8, QStringLiteral("Second thing to do here now.")),
          line(0, QStringLiteral("First thing to do here now."))},
         {QStringLiteral("First thing to do here now."), QStringLiteral("Second thing to do here now.")},
         {0, 8}},
    };
    for (const Case& c : cases) {
        const QList<GuideStep> steps = TrainingGuide::chunk(c.lines, 60);
        EXPECT_EQ(texts(steps), c.texts) << c.name;
        // A step takes the start of its first line, so a joined line leaves no time of its own.
        EXPECT_EQ(times(steps), c.times) << c.name;
    }
    // With narration the title comes from the first sentence of the step, not from its number.
    EXPECT_EQ(TrainingGuide::chunk(cases[0].lines, 60)[0].title, QStringLiteral("Open Settings"));
}

// 27 steps need two joins to get down to 25. Three pairs tie for the shortest, 3/4, 10/11 and
// 20/21, and the last of them must stay apart, which shows that ties go to the earlier pair.
TEST(GuideChunk, MoreThan25StepsJoinTheShortestNeighbours) {
    QList<Segment> lines;
    QStringList expected;
    for (int i = 0; i < 27; ++i) {
        // Each its own step; steps 3/4 and then 10/11 are the shortest pairs (ties go to the earlier).
        const QString text =
            (i == 3 || i == 4 || i == 10 || i == 11 || i == 20 || i == 21)
                ? QStringLiteral("Short %1 a b.").arg(QChar('a' + i % 26))
                : QStringLiteral("A much longer step number %1 that goes on.").arg(i, 2, 10, QChar('0'));
        // Ten seconds between starts keeps the short lines apart: four words are too few for a
        // full stop to close a step, but they end after 1.6 s and leave a pause of 8.4 s.
        lines.append(line(i * 10, text));
        expected.append(text);
    }
    const QList<GuideStep> steps = TrainingGuide::chunk(lines, 300);
    ASSERT_EQ(steps.size(), 25);
    expected[3] += QLatin1Char(' ') + expected[4];
    expected.removeAt(4);
    // Removing entry 4 moved the later ones down by one, so the old pair 10/11 is now at 9 and 10.
    expected[9] += QLatin1Char(' ') + expected[10];
    expected.removeAt(10);
    EXPECT_EQ(texts(steps), expected);
    // A joined step keeps the time of the earlier of the two, here 3 * 10 s.
    EXPECT_EQ(steps[3].at, 30);
}

// The title is the first sentence without its end mark, cut to eight words. The ellipsis is added
// when words were dropped, so a sentence of exactly eight words has none. Leading dots do not
// count as an empty first sentence, and an empty text gives an empty title.
TEST(GuideChunk, FallbackTitles) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Click the blue Save button at the bottom of the window to store the file. Then close."),
         QStringLiteral("Click the blue Save button at the bottom\u2026")},
        {QStringLiteral("Open Settings. Click General."), QStringLiteral("Open Settings")},
        {QStringLiteral("...Wait? Yes"), QStringLiteral("Wait")},
        {QStringLiteral("one two three four five six seven eight"),
         QStringLiteral("one two three four five six seven eight")},
        {QString(), QString()},
    };
    for (const auto& [text, title] : cases) EXPECT_EQ(TrainingGuide::fallbackTitle(text), title) << text.toStdString();
}

// The request numbers the step texts from 1, and the reply is matched back to the steps by those
// numbers, not by the order of its lines.
TEST(GuideTitles, TheRequestAndTheReadingOfAReply) {
    EXPECT_EQ(TrainingGuide::titlesMessage({QStringLiteral("Open the page."), QStringLiteral("Click save.")}),
              QStringLiteral("1. Open the page.\n2. Click save."));
    // Asterisks and a leading list dash are ignored. "2) Pick the month" has no dot after its
    // number, so step 2 stays empty, and 7 is beyond the three steps asked for. Number 1 comes
    // twice and the later line wins. The long dash turns into a comma while the space before it
    // stays.
    const TrainingGuide::Titles t = TrainingGuide::readTitles(
        QStringLiteral("**TITLE:** Export a monthly report\n1. Open the Billing page\n2) Pick the month\n"
                       "3. Click Download \u2014 then save\n7. Extra\n\n- 1 . Open the Billing page again"),
        3);
    EXPECT_EQ(t.title, QStringLiteral("Export a monthly report"));
    EXPECT_EQ(t.steps, (QStringList{QStringLiteral("Open the Billing page again"), QString(),
                                    QStringLiteral("Click Download , then save")}));
    // The title line needs its colon; with a dash in its place no title is read.
    EXPECT_EQ(TrainingGuide::readTitles(QStringLiteral("Title - Export report"), 1).title, QString());
    // The usable numbers run from 1 to the step count: 5 and 0 are dropped here, while a plus sign
    // before the 2 does no harm.
    EXPECT_EQ(TrainingGuide::readTitles(QStringLiteral(".5. odd\n+2. Plus\n0. zero"), 2).steps,
              (QStringList{QString(), QStringLiteral("Plus")}));
    // Leading dots leave empty pieces that do not count; a line with no second piece names nothing.
    EXPECT_EQ(TrainingGuide::readTitles(QStringLiteral(".1. Lead dot\n..2. Two dots\n2.\n3..x"), 3).steps,
              (QStringList{QStringLiteral("Lead dot"), QStringLiteral("Two dots"), QStringLiteral(".x")}));
}

// Runs the whole guide maker on recordings in the test's own store.
class GuideMakerTest : public HomeTest {
protected:
    // Undoes the process-wide state a test may have set, so that a scripted voice, a forced engine
    // or a found model does not reach the next test.
    void TearDown() override {
        SpeechService::install(nullptr);
        RecordingStore::resetForTests();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
    }
    // Stores the recording, starts its guide and returns the record as the store then holds it.
    // The argument is not updated, so results must be read from the return value.
    ScreenRecording made(const ScreenRecording& r) {
        RecordingStore::shared().add(r);
        TrainingGuide::make(r.id);
        // The work ends in the background, so events are served while waiting. The wait stops at
        // the first status other than making, which requires that status to be in place by the
        // first check.
        EXPECT_TRUE(waitServing(
            [&] {
                const auto now = RecordingStore::shared().get(r.id);
                return now && now->status != RecordingStatus::making;
            },
            60));
        return *RecordingStore::shared().get(r.id);
    }
    // QImage is null when the file cannot be loaded, so isNull tells a missing or broken still
    // from a good one.
    QImage picture(const ScreenRecording& r, const GuideStep& s) {
        return QImage(*RecordingStore::fileOf(r, s.image.value_or(QString())));
    }
};

// Follows one narrated movie through to its end: sound to phrases, phrases to steps, steps to
// titles and pictures.
TEST_F(GuideMakerTest, NarrationBecomesTitledStepsWithAPictureAtEachMoment) {
    const auto speech = ScriptedSpeech::install();
    speech->phrases = {{QStringLiteral("Open the settings page first."), {}, {}},
                       {QStringLiteral("Then click the save button."), {}, {}}};
    ScreenRecording r = recordingWithMovie(QStringLiteral("narrated"), 8, true);
    // Only the name is set here. The file does not exist yet, so the guide maker has to take the
    // sound out of the movie, which is checked further down.
    r.narration = QStringLiteral("narration.m4a");
    // Speech from 1 s to 2.5 s and from 5 s to 6.5 s of the narration.
    std::vector<float> samples(8 * 16000, 0.0f);
    for (int i = 16000; i < 40000; ++i) samples[i] = 0.3f;
    for (int i = 80000; i < 104000; ++i) samples[i] = 0.3f;
    // The samples are entered under the full path of the narration, so the step times of 1 s and 5
    // s come from them and not from the sound in the movie.
    speech->files[*RecordingStore::fileOf(r, *r.narration)] = samples;

    // The server comes first because the engine is given its address, and the model check runs
    // once both exist.
    StandInEngine server;
    server.replies({QStringLiteral("TITLE: Save a setting\n1. Open the settings\n2. Save the change")});
    ScriptedBuiltInEngine engine(true, server.base());
    LocalModel::check();

    const ScreenRecording done = made(r);
    EXPECT_EQ(done.status, RecordingStatus::done);
    EXPECT_TRUE(QFile::exists(*RecordingStore::fileOf(r, *r.narration)));  // taken out of the movie
    EXPECT_EQ(done.title, QStringLiteral("Save a setting"));
    EXPECT_EQ(done.transcript, QStringLiteral("Open the settings page first. Then click the save button."));
    ASSERT_EQ(done.steps.size(), 2);
    EXPECT_EQ(done.steps[0].title, QStringLiteral("Open the settings"));
    EXPECT_EQ(done.steps[1].title, QStringLiteral("Save the change"));
    EXPECT_NEAR(done.steps[0].at, 1.0, 0.05);
    EXPECT_NEAR(done.steps[1].at, 5.0, 0.05);
    EXPECT_NEAR(done.seconds, 8, 0.1);
    for (const GuideStep& s : done.steps) {
        ASSERT_TRUE(s.image);
        const QImage still = picture(done, s);
        ASSERT_FALSE(still.isNull());
        // The still is within half a second of the step's moment plus 0.8 s.
        const double t = s.at + 0.8;
        // For the step at 1 s the moment is 1.8 s, so the still may show second 1 or 2; for the
        // one at 5 s it may show 5 or 6.
        const int second = secondOf(still);
        EXPECT_GE(second, int(std::floor(t - 0.5))) << s.at;
        EXPECT_LE(second, int(std::floor(t + 0.5))) << s.at;
    }
    // Picture files are numbered from 1 with two digits, so the second step has 02.
    EXPECT_EQ(*done.steps[1].image, QStringLiteral("step-02.jpg"));
    // The second message of the request holds the numbered step texts, in the form titlesMessage
    // gives them.
    const QString message = server.requests().last().json()["messages"][1]["content"].get<std::string>().c_str();
    EXPECT_EQ(message, QStringLiteral("1. Open the settings page first.\n2. Then click the save button."));
    EXPECT_EQ(server.requests().last().json()["max_tokens"].get<int>(), 80);
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("screen rec guide: 2 lines -> 2 steps, 2 pictures")));
    // The reply, which repeats the narration, is never written to the log.
    EXPECT_FALSE(TestHome::logLines().join('\n').contains(QStringLiteral("Save the change")));
}

// A movie of 25 s without sound gives two steps, at 0 s and 12.5 s. Their stills are taken 0.8 s
// later, at 0.8 s and 13.3 s, hence the seconds 0 and 13 below.
TEST_F(GuideMakerTest, NoNarrationGivesNumberedStepsAndKeepsTheTitle) {
    qputenv("PARLUNE_ENGINE", "apple");
    ScreenRecording r = recordingWithMovie(QStringLiteral("silent"), 25, false);
    r.title = QStringLiteral("My own title");
    const ScreenRecording done = made(r);
    EXPECT_EQ(done.status, RecordingStatus::done);
    EXPECT_EQ(done.title, QStringLiteral("My own title"));
    EXPECT_TRUE(done.transcript.isEmpty());
    ASSERT_EQ(done.steps.size(), 2);
    EXPECT_EQ(done.steps[1].title, QStringLiteral("Step 2"));
    EXPECT_EQ(secondOf(picture(done, done.steps[0])), 0);
    EXPECT_EQ(secondOf(picture(done, done.steps[1])), 13);
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("screen rec guide: 0 lines -> 2 steps, 2 pictures")));
}

// The one step is at 0 s, and 0.8 s after it the movie of half a second is already over, so the
// picture moment has to be brought back inside the movie.
TEST_F(GuideMakerTest, AShortMovieTakesItsPictureBeforeItsEnd) {
    ScreenRecording r = recordingWithMovie(QStringLiteral("short"), 0.5, false);
    const ScreenRecording done = made(r);
    ASSERT_EQ(done.steps.size(), 1);
    EXPECT_TRUE(done.steps[0].image);
    EXPECT_FALSE(picture(done, done.steps[0]).isNull());
}

// Either way the recording must end as failed and not stay in making, or the wait in made() would
// run out.
TEST_F(GuideMakerTest, AMovieThatWillNotOpenFailsTheGuide) {
    ScreenRecording missing = recordingWithMovie(QStringLiteral("nomovie"), 0, false);
    ScreenRecording broken = recordingWithMovie(QStringLiteral("broken"), 0, false);
    QFile f(*RecordingStore::fileOf(broken, broken.video));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a movie at all");
    // Closed before the guide starts, so that the text has reached the disk when the movie is
    // opened.
    f.close();
    for (const ScreenRecording& r : {missing, broken}) {
        const ScreenRecording done = made(r);
        EXPECT_EQ(done.status, RecordingStatus::failed);
        EXPECT_TRUE(done.steps.isEmpty());
    }
}

// A title the user chose is kept even though the model offers one.
TEST_F(GuideMakerTest, TheModelsTitleReplacesOnlyARecordersDefaultTitle) {
    StandInEngine server;
    server.replies({QStringLiteral("TITLE: Guided tour\n1. Open it")});
    ScriptedBuiltInEngine engine(true, server.base());
    LocalModel::check();
    const std::pair<QString, QString> cases[] = {{QStringLiteral("Recording in Files"), QStringLiteral("Guided tour")},
                                                 {QStringLiteral("Screen recording"), QStringLiteral("Guided tour")},
                                                 {QStringLiteral("Q1 report"), QStringLiteral("Q1 report")}};
    int n = 0;
    for (const auto& [before, after] : cases) {
        // A new name for each pass keeps the three recordings in folders of their own.
        ScreenRecording r = recordingWithMovie(QStringLiteral("t%1").arg(n++), 2, false);
        r.title = before;
        r.narration = QStringLiteral("narration.m4a");
        std::vector<float> samples(2 * 16000, 0.0f);
        // Half a second of sound, from 0.25 s to 0.75 s, which is enough to give one spoken line.
        for (int i = 4000; i < 12000; ++i) samples[i] = 0.3f;
        QFile voice(*RecordingStore::fileOf(r, *r.narration));
        ASSERT_TRUE(voice.open(QIODevice::WriteOnly));  // present already: it is not taken out again
        voice.close();
        // Installed anew in each pass, so every recording has its phrase waiting and none depends
        // on what the pass before used up.
        const auto speech = ScriptedSpeech::install();
        speech->files[voice.fileName()] = samples;
        speech->phrases = {{QStringLiteral("Open the page."), {}, {}}};
        EXPECT_EQ(made(r).title, after);
    }
}

}  // namespace
