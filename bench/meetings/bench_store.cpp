// Saving meetings.json at the size a year of calls reaches: 200 one-hour meetings with their transcripts.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include "bench_meetings.h"
#include "core/Uuid.h"
#include "meetings/MeetingStore.h"

namespace {

void SaveStoreOf200HourLongMeetings(benchmark::State& state) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);  // the store changes on the thread it lives on
    QTemporaryDir dir;
    QList<Meeting> list;
    for (int i = 0; i < 200; ++i) list << BenchMeetings::hourLong(i);
    const QString path = dir.filePath(QStringLiteral("meetings.json"));
    MeetingStore store(path, dir.path());
    for (const Meeting& m : list) store.add(m);
    const QUuid id = list.first().id;
    qint64 bytes = 0;
    for (auto _ : state) {
        // Every change rewrites the whole file; timed until it is on disk, not only the event loop's part.
        store.update(id, [](Meeting& m) { m.seconds += 1; });
        MeetingStore::waitForWrites();
        bytes = QFileInfo(path).size();
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(SaveStoreOf200HourLongMeetings)->Unit(benchmark::kMillisecond);

// The part of a change the event loop waits for: the list is handed to the writing queue as it is.
void ChangeOnTheEventLoopWith200HourLongMeetings(benchmark::State& state) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    MeetingStore store(dir.filePath(QStringLiteral("meetings.json")), dir.path());
    for (int i = 0; i < 200; ++i) store.add(BenchMeetings::hourLong(i));
    MeetingStore::waitForWrites();
    const QUuid id = store.meetings().first().id;
    for (auto _ : state) store.update(id, [](Meeting& m) { m.seconds += 1; });
    MeetingStore::waitForWrites();
}
BENCHMARK(ChangeOnTheEventLoopWith200HourLongMeetings)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void EncodeOf200HourLongMeetings(benchmark::State& state) {
    QList<Meeting> list;
    for (int i = 0; i < 200; ++i) list << BenchMeetings::hourLong(i);
    for (auto _ : state) benchmark::DoNotOptimize(MeetingFile::encode(list));
}
BENCHMARK(EncodeOf200HourLongMeetings)->Unit(benchmark::kMillisecond);
}  // namespace
