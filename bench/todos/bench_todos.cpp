// A day's page, the backlog and a tick over 5,000 to-dos spread over a year and a half: each is computed
// afresh on every redraw of the notepad and the today card, so each must stay well inside a frame.
#include <benchmark/benchmark.h>

#include <QTimeZone>

#include "core/Uuid.h"
#include "todos/TodoDays.h"
#include "todos/TodoStore.h"

namespace {

QList<Todo> list(int count) {
    QList<Todo> out;
    out.reserve(count);
    const QDate today = TodoDays::todayDate();
    const QDateTime start = TodoDays::now().addDays(-500);
    for (int i = 0; i < count; ++i) {
        const QDate day = today.addDays(-500 + (i * 7) % 520);
        const bool done = i % 3 != 0;
        out.append(Todo{Uuid::make(), QStringLiteral("Call the garage about the car service %1").arg(i),
                        TodoDays::key(day), done, done ? std::optional(TodoDays::key(today)) : std::nullopt,
                        start.addSecs(qint64(i) * 3600)});
    }
    return out;
}

void DayPageOf5000(benchmark::State& state) {
    TodoStore store(list(5000));
    const QString today = TodoDays::today();
    for (auto _ : state) benchmark::DoNotOptimize(store.page(today));
}
BENCHMARK(DayPageOf5000)->Unit(benchmark::kMillisecond);

void BacklogOf5000(benchmark::State& state) {
    TodoStore store(list(5000));
    for (auto _ : state) benchmark::DoNotOptimize(store.backlog());
}
BENCHMARK(BacklogOf5000)->Unit(benchmark::kMillisecond);

// A tick and the page redrawn after it (the purge of old ticked to-dos runs with every change).
void TickOf5000(benchmark::State& state) {
    TodoStore store(list(5000));
    const QUuid id = store.items()[2500].id;
    const QString today = TodoDays::today();
    for (auto _ : state) {
        store.toggle(id);
        benchmark::DoNotOptimize(store.page(today));
    }
}
BENCHMARK(TickOf5000)->Unit(benchmark::kMillisecond);

}  // namespace
