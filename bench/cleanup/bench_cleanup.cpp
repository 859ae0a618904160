// The rules every dictation passes through, on a long dictation: budget 5 ms for the three together.
#include <benchmark/benchmark.h>

#include <QStringList>

#include "cleanup/CleanupRules.h"

namespace {

const QStringList kPlain = {
    "um so I wanted to go over the plan for next week with everyone before we start",
    "uh the first thing is the report which is running late again and erm we need it soon",
    "hmm I think the budget looks fine but maybe we should check the travel costs again",
    "The new starter, Carol, begins on Monday and she will need a laptop, a desk and a login for the wiki.",
    "Let's keep the meeting short, about thirty minutes, and leave time at the end for questions.",
    "so the the numbers from the Sydney office came in yesterday and they look uh better than expected",
};
const QStringList kCorrections = {
    "we need the report by Tuesday, actually make that Wednesday.",
    "Can we meet at 3pm, sorry, 4pm tomorrow to go through the numbers with Alice and Bob?",
    "ah and the client wants the draft by Friday, no wait, Thursday!",
};

// About 2,000 words of dictation: fillers, repeats, sentences of mixed length and paragraph breaks, with
// a spoken correction every `correctionEvery` sentences.
QString dictation(int correctionEvery) {
    QString text;
    int words = 0;
    for (int i = 0; words < 2000; ++i) {
        const QString& s = (i + 1) % correctionEvery == 0 ? kCorrections[(i / correctionEvery) % kCorrections.size()]
                                                          : kPlain[i % kPlain.size()];
        text += s + (i % 5 == 4 ? "\n\n" : "  ");
        words += int(s.split(' ', Qt::SkipEmptyParts).size());
    }
    return text;
}

QString longDictation() { return dictation(40); }  // a handful of corrections, as people speak

void BM_BasicCorrectionsAndChunks(benchmark::State& state) {
    const QString text = longDictation();
    for (auto _ : state) {
        const QString tidy = Cleaner::basic(Cleaner::applyCorrections(text));
        benchmark::DoNotOptimize(Cleaner::chunks(tidy, 1200));
    }
}
BENCHMARK(BM_BasicCorrectionsAndChunks)->Unit(benchmark::kMillisecond);

// The same length with a correction in every third sentence (about 40): the worst a person will say.
void BM_ManyCorrections(benchmark::State& state) {
    const QString text = dictation(3);
    for (auto _ : state) benchmark::DoNotOptimize(Cleaner::applyCorrections(text));
}
BENCHMARK(BM_ManyCorrections)->Unit(benchmark::kMillisecond);

void BM_Basic(benchmark::State& state) {
    const QString text = longDictation();
    for (auto _ : state) benchmark::DoNotOptimize(Cleaner::basic(text));
}
BENCHMARK(BM_Basic)->Unit(benchmark::kMillisecond);

void BM_ApplyCorrections(benchmark::State& state) {
    const QString text = longDictation();
    for (auto _ : state) benchmark::DoNotOptimize(Cleaner::applyCorrections(text));
}
BENCHMARK(BM_ApplyCorrections)->Unit(benchmark::kMillisecond);

void BM_Chunks(benchmark::State& state) {
    const QString text = longDictation();
    for (auto _ : state) benchmark::DoNotOptimize(Cleaner::chunks(text, 1200));
}
BENCHMARK(BM_Chunks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
