// Merging the two transcripts of a one-hour meeting, and ranking a question over a year of meetings.
#include <benchmark/benchmark.h>

#include "bench_meetings.h"
#include "meetings/MeetingAsk.h"
#include "meetings/MeetingNotes.h"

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

}  // namespace
