// Sound-alike matching of a written-up dictation against the user's words and the screen's terms, on the
// system spell checker.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <cstdint>

#include "correction/SoundsLike.h"

namespace {

// A fixed pseudo-random sequence, so every run measures the same work.
struct Sequence {
    uint32_t state = 12345;
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
    int below(int n) { return int(next() >> 8) % n; }
};

QString nameLike(Sequence& r) {
    static const char* syllables[] = {"ku", "ber", "net", "tes", "ol", "la", "ma", "quill", "bank", "zeph",
                                      "yr",  "tan", "gent", "mar", "vel", "dor", "ix",  "an",    "tro", "pi"};
    QString w;
    const int parts = 2 + r.below(3);
    for (int i = 0; i < parts; ++i) w += QString::fromLatin1(syllables[r.below(20)]);
    w[0] = w[0].toUpper();
    return w;
}

QStringList terms(int count) {
    Sequence r;
    QStringList out;
    while (out.size() < count) {
        const int words = r.below(10) < 7 ? 1 : (r.below(2) == 0 ? 2 : 3);
        QStringList term;
        for (int i = 0; i < words; ++i) term << nameLike(r);
        out << term.join(' ');
    }
    return out;
}

QString dictation(int words, const QStringList& known) {
    static const char* everyday[] = {"please", "send", "the", "report", "to", "team", "before", "friday", "and",
                                     "check", "whether", "meeting", "notes", "were", "shared", "with", "everyone",
                                     "after", "lunch", "we", "should", "talk", "about", "budget", "numbers"};
    Sequence r;
    QStringList out;
    while (out.size() < words) {
        if (r.below(20) == 0) {
            // A term heard wrongly: lower case, one letter doubled.
            QString heard = known[r.below(int(known.size()))].toLower().section(' ', 0, 0);
            const int at = 1 + r.below(int(heard.size()) - 1);
            heard.insert(at, heard.at(at));
            out << heard;
        } else {
            out << QString::fromLatin1(everyday[r.below(25)]);
        }
    }
    return out.join(' ');
}

void BM_HitsTwoHundredWordsThousandTerms(benchmark::State& state) {
    const QStringList list = terms(1000);
    const QString text = dictation(200, list);
    SoundsLike::hits(text, list);  // loads the dictionary once, outside the measurement
    qsizetype found = 0;
    for (auto _ : state) {
        const auto hits = SoundsLike::hits(text, list);
        found = hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(found);
}
BENCHMARK(BM_HitsTwoHundredWordsThousandTerms)->Unit(benchmark::kMillisecond);

void BM_Key(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SoundsLike::key("cooper netties"));
}
BENCHMARK(BM_Key);

}  // namespace
