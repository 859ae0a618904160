/*
 * Tests how a finished recording becomes a stored meeting with lines and notes. Scripted speech
 * stands behind MeetingNotes, so a test decides which audio a path gives and which phrases are
 * heard, then runs transcribeSegments on one track or process on a whole meeting. process finds
 * the meeting in the store by id and writes lines, notes and status back there, which is where the
 * tests look. The speech service and the notes writer are shared beyond one test, so the fixture
 * resets both afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <thread>
#include <vector>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "core/WordStore.h"
#include "meetings/MeetingNotes.h"
#include "meetings/MeetingStore.h"
#include "support/ScriptedSpeech.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// Spans are given in seconds and multiplied by this, so 1.5 s lands on the sample the recogniser
// also counts as 1.5 s.
constexpr int rate = SpeechRecognizer::sampleRate;

// Audio that is silent but for speech (loud samples) over the given spans, in seconds.
std::vector<float> spoken(double length, const std::vector<std::pair<double, double>>& spans) {
    // Each span must end within the length, because the loop writes by index without a check.
    // spoken(2, {{0.5, 1.0}}) gives 2 * rate samples, loud from 0.5 * rate up to but not including
    // 1.0 * rate.
    std::vector<float> samples(size_t(length * rate), 0.0f);
    for (const auto& [from, to] : spans)
        for (size_t i = size_t(from * rate); i < size_t(to * rate); ++i) samples[i] = 0.5f;
    return samples;
}

// Gives each test a scripted recogniser and a store on the real file and directory paths of the
// test home.
class MeetingProcessTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // The base set-up runs first, so the script and the store are made on top of the home it
        // prepares.
        speech = ScriptedSpeech::install();
        store = std::make_unique<MeetingStore>(MeetingStore::file(), MeetingStore::dir());
    }
    void TearDown() override {
        // A writer left in place would answer in later tests, and the one that expects "no notes"
        // relies on there being none.
        MeetingNotes::setNotesWriter({});
        SpeechService::install(nullptr);
    }
    // A track file on disk whose audio the scripted service gives.
    QString track(const QString& name, std::vector<float> samples) {
        // What is heard is looked up by this exact path, so the map key and the name stored in the
        // meeting must lead to the same file.
        const QString path = QDir(MeetingStore::dir()).filePath(name);
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(Files::writeAtomic(path, "audio"));
        speech->files.insert(path, std::move(samples));
        return path;
    }
    // The space after "meeting" matters: lines starting "meeting:" or "meetings" don't count here.
    QStringList meetingLogLines() { return TestHome::logLinesStarting("meeting "); }
    std::unique_ptr<MeetingStore> open() {
        // Saves are handed off, so a second store opened without this wait could read the file as
        // it was before the latest change.
        MeetingStore::waitForWrites();
        return std::make_unique<MeetingStore>(MeetingStore::file(), MeetingStore::dir());
    }

    std::shared_ptr<ScriptedSpeech> speech;
    std::unique_ptr<MeetingStore> store;
};

TEST_F(MeetingProcessTest, EachPhraseIsALineAtItsStartTrimmedAndWithTheLearnedSpellings) {
    ASSERT_TRUE(WordStore::shared().teach("Parlune", QString("parloon")));
    // One phrase for each loud span. The second is blank once trimmed and makes no line, yet it
    // uses up the span at 3.0 s, so "third" still starts at 4.5 s.
    speech->phrases = {{"  parloon is ready  ", {}, {}}, {" \t ", {}, {}}, {"third", {}, {}}};
    const QString path = track("a.m4a", spoken(6, {{1.0, 1.5}, {3.0, 3.4}, {4.5, 5.0}}));
    const QList<Segment> lines = MeetingNotes::transcribeSegments(path, "You");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text, "Parlune is ready");
    EXPECT_EQ(lines[0].speaker, "You");
    EXPECT_NEAR(lines[0].start, 1.0, 0.021);
    EXPECT_EQ(lines[1].text, "third");
    EXPECT_NEAR(lines[1].start, 4.5, 0.021);
    EXPECT_NE(lines[0].id, lines[1].id);
    // The user's words went to the recogniser.
    ASSERT_FALSE(speech->wordCalls().isEmpty());
    EXPECT_TRUE(speech->wordCalls().first().contains("Parlune"));
}

TEST_F(MeetingProcessTest, NoFileNotAudioAndNoFramesGiveNothingAndSayNothing) {
    // This file exists on disk but has no entry in speech->files, which is what makes it "not
    // audio". The empty track below is the opposite: it has an entry, with no samples in it.
    const QString notAudio = QDir(MeetingStore::dir()).filePath("text.m4a");
    ASSERT_TRUE(Files::writeAtomic(notAudio, "text"));
    EXPECT_TRUE(MeetingNotes::transcribeSegments(QDir(MeetingStore::dir()).filePath("none.m4a"), "You").isEmpty());
    EXPECT_TRUE(MeetingNotes::transcribeSegments(notAudio, "You").isEmpty());
    EXPECT_TRUE(MeetingNotes::transcribeSegments(track("empty.m4a", {}), "Them").isEmpty());
    EXPECT_TRUE(meetingLogLines().isEmpty());
    // All three cases end before a recogniser is made, so none of them costs a model load or a log
    // line.
    EXPECT_EQ(speech->recognizersMade(), 0);
}

TEST_F(MeetingProcessTest, ARecogniserFailureLogsOnceAndKeepsWhatWasHeard) {
    speech->phrases = {{"first", {}, {}}, {"second", {}, {}}};
    // Counted in samples: the failure comes after 3 s of audio, past the phrase at 0.5 s and
    // before the one at 4.0 s, so one line survives.
    speech->failProcessAfter = 3 * rate;
    const QString path = track("a.m4a", spoken(6, {{0.5, 1.0}, {4.0, 4.5}}));
    const QList<Segment> lines = MeetingNotes::transcribeSegments(path, "Them");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text, "first");
    EXPECT_EQ(meetingLogLines(), QStringList{"meeting transcribe Them: scripted processing failure"});
}

// Adds a meeting in the state process expects to find. withTracks fills in the two names alone; a
// test that wants audio behind them must also call track.
Meeting stored(MeetingStore& store, const QString& title, bool withTracks) {
    Meeting m;
    m.id = Uuid::make();
    m.title = title;
    m.start = QDateTime::currentDateTimeUtc();
    m.status = "transcribing";
    if (withTracks) {
        // Track names begin with the meeting's own id, as the store refuses names that don't.
        m.meFile = Uuid::text(m.id) + "-you.m4a";
        m.themFile = Uuid::text(m.id) + "-them.m4a";
    }
    store.add(m);
    return m;
}

// Failure here needs both no audio and no earlier lines; a meeting that already has segments takes
// another path, shown by the retry test at the end.
TEST_F(MeetingProcessTest, NoTracksEndFailedWithAnEmptyTranscript) {
    const Meeting m = stored(*store, "Meeting 1", false);
    MeetingNotes::process(*store, m.id);
    EXPECT_EQ(store->get(m.id)->status, "failed");
    EXPECT_TRUE(store->get(m.id)->segments.isEmpty());
    EXPECT_EQ(meetingLogLines(),
              QStringList{QString("meeting %1: you 0 lines, them 0 lines -> 0").arg(Uuid::text(m.id))});
}

TEST_F(MeetingProcessTest, BothTracksAreTranscribedMergedAndStoredThenTheNotes) {
    const Meeting m = stored(*store, "Meeting 14 Dec", true);
    // "You" first: its phrases come first from the script.
    speech->phrases = {{"send the deck friday", {}, {}}, {"my own point", {}, {}}, {"please send deck friday", {}, {}}};
    // Two spans take the first two phrases, and the single span of the other track takes the
    // third. The line at 2.0 s nearly repeats the one at 3.0 s, so the merge treats it as an echo.
    track(*m.meFile, spoken(30, {{2.0, 3.0}, {20.0, 21.0}}));
    track(*m.themFile, spoken(30, {{3.0, 4.0}}));
    // The statuses as the store's own thread applies them.
    QStringList statuses;
    // Repeats are folded, so the list shows the order of statuses and not the number of changes.
    // The connection is made after the meeting was added, so the "transcribing" it records comes
    // from a change made during process.
    QObject::connect(store.get(), &MeetingStore::changed, [&] {
        const QString now = store->get(m.id)->status;
        if (statuses.isEmpty() || statuses.last() != now) statuses << now;
    });
    MeetingNotes::setNotesWriter([&](const QList<Segment>& segments, const std::optional<QString>&, bool imported) {
        // The writer gets the merged lines: two, not the three that were heard.
        EXPECT_EQ(segments.size(), 2);
        EXPECT_FALSE(imported);
        return NotesDraft{"Deck review", "We spoke.", {"deck"}, {"ship"}, {"You: send it"}};
    });
    // Changes made on another thread wait for the store's event loop. process therefore runs on a
    // worker while this thread serves that loop in waitServing; with a plain join first, the
    // status would not move.
    std::thread worker([&] { MeetingNotes::process(*store, m.id); });
    EXPECT_TRUE(waitServing([&] { return store->get(m.id)->status == "done"; }, 10));
    worker.join();
    // Delivers whatever is still queued, so the copy taken next and the list of statuses are
    // final.
    QCoreApplication::processEvents();
    const Meeting done = *store->get(m.id);
    ASSERT_EQ(done.segments.size(), 2);
    EXPECT_EQ(done.segments[0].speaker, "Them");  // the echo of their line was dropped
    EXPECT_EQ(done.segments[1].text, "my own point");
    EXPECT_EQ(done.title, "Deck review");
    EXPECT_EQ(done.summary, "We spoke.");
    EXPECT_EQ(done.actions, QStringList{"You: send it"});
    EXPECT_EQ(done.status, "done");
    EXPECT_EQ(statuses, (QStringList{"transcribing", "writing notes", "done"}));
    // The log counts the lines of each track before the merge and the total after it: 2 and 1
    // become 2.
    EXPECT_EQ(TestHome::logLinesStarting("meeting " + Uuid::text(m.id)),
              QStringList{QString("meeting %1: you 2 lines, them 1 lines -> 2").arg(Uuid::text(m.id))});
}

TEST_F(MeetingProcessTest, TheTitleIsReplacedOnlyWhenNothingBetterIsKnown) {
    struct Case {
        const char* title;
        bool imported;
        const char* after;
    };
    // A title beginning with "Meeting " or an empty one gives way to the notes' title, and so does
    // any title in the imported case. The lower-case row shows that the match is case-sensitive.
    const Case cases[] = {{"Meeting 14 Dec 2026, 14:54", false, "Notes title"},
                          {"Weekly sync", false, "Weekly sync"},
                          {"", false, "Notes title"},
                          {"meeting lowercase", false, "meeting lowercase"},
                          {"voice memo", true, "Notes title"}};
    MeetingNotes::setNotesWriter([](const QList<Segment>&, const std::optional<QString>&, bool) {
        return NotesDraft{"Notes title", "", {}, {}, {}};
    });
    // One phrase per meeting: the script's phrases are taken in turn across recognisers.
    for (size_t i = 0; i < std::size(cases); ++i) speech->phrases << ScriptedSpeech::Phrase{"hello there", {}, {}};
    for (const Case& c : cases) {
        Meeting m = stored(*store, c.title, false);
        m.themFile = Uuid::text(m.id) + (c.imported ? "-import.wav" : "-them.m4a");
        // process reads the meeting from the store, so changing the local copy alone would have no
        // effect.
        store->update(m.id, [&](Meeting& x) {
            x.themFile = m.themFile;
            if (c.imported) x.imported = true;
        });
        track(*m.themFile, spoken(2, {{0.5, 1.0}}));
        MeetingNotes::process(*store, m.id);
        EXPECT_EQ(store->get(m.id)->title, c.after) << c.title;
        EXPECT_EQ(store->get(m.id)->status, "done");
    }
}

TEST_F(MeetingProcessTest, AHostileTrackNameIsNeverOpened) {
    const QString outside = QDir(Paths::dir()).filePath("secret.m4a");
    ASSERT_TRUE(Files::writeAtomic(outside, "audio"));
    // The file exists and has speech in it, so if the name were followed a phrase would be heard.
    // The failed status and the count of recognisers both show that it was not.
    speech->files.insert(outside, spoken(2, {{0.5, 1.0}}));
    speech->phrases = {{"should not be heard", {}, {}}};
    Meeting m = stored(*store, "Meeting", false);
    store->update(m.id, [](Meeting& x) { x.themFile = "../secret.m4a"; });
    MeetingNotes::process(*store, m.id);
    EXPECT_EQ(store->get(m.id)->status, "failed");
    EXPECT_EQ(speech->recognizersMade(), 0);
}

}  // namespace

namespace {

TEST_F(MeetingProcessTest, WithoutNotesTheMeetingKeepsItsTranscriptAndEarlierNotes) {
    // Both tracks are named but only the second is made below, so a missing file on one side costs
    // nothing but that side's lines.
    Meeting m = stored(*store, "Weekly sync", true);
    store->update(m.id, [](Meeting& x) { x.summary = "From an earlier run."; });
    speech->phrases = {{"hello there", {}, {}}};
    track(*m.themFile, spoken(2, {{0.5, 1.0}}));
    MeetingNotes::process(*store, m.id);  // no model may answer here
    const Meeting after = *store->get(m.id);
    EXPECT_EQ(after.status, "no notes");
    EXPECT_EQ(after.segments.size(), 1);
    EXPECT_EQ(after.summary, "From an earlier run.");
    EXPECT_EQ(open()->get(m.id)->status, "no notes");  // kept as it is at the next launch
}

TEST_F(MeetingProcessTest, ARetryAfterTheAudioWasSweptKeepsTheTranscript) {
    Meeting m = stored(*store, "Weekly sync", false);
    const QList<Segment> heard = {Segment{Uuid::make(), "You", 1, "kept words"}};
    store->update(m.id, [&](Meeting& x) { x.segments = heard; });
    // Copying the first line into the summary proves that the writer was given the stored lines,
    // though no audio was left to transcribe.
    MeetingNotes::setNotesWriter([](const QList<Segment>& segments, const std::optional<QString>&, bool) {
        return NotesDraft{"T", segments.first().text, {}, {}, {}};
    });
    MeetingNotes::process(*store, m.id);
    EXPECT_EQ(store->get(m.id)->segments, heard);
    EXPECT_EQ(store->get(m.id)->summary, "kept words");
    EXPECT_EQ(store->get(m.id)->status, "done");
}

}  // namespace
