// Merging the two transcripts of a one-hour meeting, and ranking a question over a year of meetings.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench_meetings.h"
#include "core/Files.h"
#include "meetings/MeetingAsk.h"
#include "meetings/MeetingIndex.h"
#include "meetings/MeetingNotes.h"
#include "meetings/MeetingStore.h"

namespace {

void MergeOfAnHourLongMeeting(benchmark::State& state) {
    // A line every 3 s on each side, the microphone also hearing the other side now and then.
    const QList<Segment> me = BenchMeetings::track(QStringLiteral("You"), 0, 3);
    const QList<Segment> them = BenchMeetings::track(QStringLiteral("Them"), 1.5, 3);
    for (auto _ : state) benchmark::DoNotOptimize(MeetingNotes::merge(me, them));
    state.counters["lines"] = double(me.size() + them.size());
}
BENCHMARK(MergeOfAnHourLongMeeting)->Unit(benchmark::kMillisecond);

QList<Meeting> yearOfMeetings() {
    QList<Meeting> meetings;
    for (int i = 0; i < 300; ++i) meetings << BenchMeetings::hourLong(i);
    return meetings;
}

// The same question again and again: after the first, the meetings' passages and words are kept.
void rankRepeatedly(benchmark::State& state, const QString& question) {
    const QList<Meeting> meetings = yearOfMeetings();
    const QDateTime now = meetings.last().start.addDays(1);
    MeetingAsk::rank(question, meetings, now);
    for (auto _ : state) benchmark::DoNotOptimize(MeetingAsk::rank(question, meetings, now));
}

void RankOver300HourLongMeetings(benchmark::State& state) {
    rankRepeatedly(state, QStringLiteral("What did we decide about the deck?"));
}
BENCHMARK(RankOver300HourLongMeetings)->Unit(benchmark::kMillisecond);

// A question naming someone on the calls, which also reads every passage's text.
void RankNamingSomeoneOver300HourLongMeetings(benchmark::State& state) {
    rankRepeatedly(state, QStringLiteral("What did Anna say about the numbers?"));
}
BENCHMARK(RankNamingSomeoneOver300HourLongMeetings)->Unit(benchmark::kMillisecond);

// The first question, or one after every meeting changed: every passage is made anew.
void FirstRankOver300HourLongMeetings(benchmark::State& state) {
    const QList<Meeting> meetings = yearOfMeetings();
    const QDateTime now = meetings.last().start.addDays(1);
    for (auto _ : state) {
        state.PauseTiming();
        MeetingAsk::keepOnly({});
        state.ResumeTiming();
        benchmark::DoNotOptimize(MeetingAsk::rank(QStringLiteral("What did we decide about the deck?"), meetings, now));
    }
}
BENCHMARK(FirstRankOver300HourLongMeetings)->Unit(benchmark::kMillisecond);

// What the ask box has made in the background by the time a question comes: every meeting's passages.
void PrepareOver300HourLongMeetings(benchmark::State& state) {
    const QList<Meeting> meetings = yearOfMeetings();
    for (auto _ : state) {
        state.PauseTiming();
        MeetingAsk::keepOnly({});
        state.ResumeTiming();
        MeetingAsk::prepare(meetings);
    }
}
BENCHMARK(PrepareOver300HourLongMeetings)->Unit(benchmark::kMillisecond);

// The first question after launch, asked in the ask box once it has shown.
void FirstRankAfterTheAskBoxShowedOver300HourLongMeetings(benchmark::State& state) {
    const QList<Meeting> meetings = yearOfMeetings();
    const QDateTime now = meetings.last().start.addDays(1);
    for (auto _ : state) {
        state.PauseTiming();
        MeetingAsk::keepOnly({});
        MeetingAsk::prepare(meetings);
        state.ResumeTiming();
        benchmark::DoNotOptimize(MeetingAsk::rank(QStringLiteral("What did we decide about the deck?"), meetings, now));
    }
}
// Each run makes every passage first, untimed: a few runs are enough.
BENCHMARK(FirstRankAfterTheAskBoxShowedOver300HourLongMeetings)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first question after a launch: a new store opens meetings.json (untimed, as the program does it
// at start), the index beside it is read in the background, and the question is asked at once.
void FirstRankAfterLaunchOver300HourLongMeetings(benchmark::State& state) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meetings.json"));
    const QString indexPath = dir.filePath(QStringLiteral("meetings-index.bin"));
    const QList<Meeting> meetings = yearOfMeetings();
    Files::writeAtomic(path, MeetingFile::encode(meetings));
    {
        // The run before: the index is made and written.
        MeetingAsk::forget();
        MeetingStore store(path, dir.path());
        MeetingIndex index(store, indexPath);
        index.start();
        index.waitForWork();
    }
    const QDateTime now = meetings.last().start.addDays(1);
    qsizetype picked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MeetingAsk::forget();
        auto store = std::make_unique<MeetingStore>(path, dir.path());
        state.ResumeTiming();
        MeetingIndex index(*store, indexPath);
        index.start();
        const auto ranked =
            MeetingAsk::rank(QStringLiteral("What did we decide about the deck?"), store->meetings(), now);
        picked = ranked.picked.size();
        state.PauseTiming();
        index.waitForWork();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["picked"] = double(picked);
    state.counters["index MB"] = double(QFileInfo(indexPath).size()) / 1e6;
}
BENCHMARK(FirstRankAfterLaunchOver300HourLongMeetings)->Unit(benchmark::kMillisecond)->Iterations(5);

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// What keeping every meeting's passages costs resident: the process's growth from reading the index of
// 300 meetings (the meetings themselves already loaded).
void ResidentIndexOf300HourLongMeetings(benchmark::State& state) {
    const QList<Meeting> meetings = yearOfMeetings();
    MeetingAsk::forget();
    const QByteArray bytes = MeetingAsk::indexBytes(meetings);
    double grown = 0, kept = 0;
    for (auto _ : state) {
        MeetingAsk::forget();
        ::malloc_trim(0);
        const double before = residentMegabytes();
        benchmark::DoNotOptimize(MeetingAsk::readIndex(bytes, meetings));
        grown = residentMegabytes() - before;
        ::malloc_trim(0);  // what reading it left free
        kept = residentMegabytes() - before;
    }
    MeetingAsk::forget();
    state.counters["grown MB"] = grown;
    state.counters["kept MB"] = kept;
}
BENCHMARK(ResidentIndexOf300HourLongMeetings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
