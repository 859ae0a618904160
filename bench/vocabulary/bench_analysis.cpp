// The writing analysis over an archive of 10,000 captures (about 40 words each), as the vocabulary page
// refreshes it each time it comes into view: budget 100 ms. The later runs add three years of meetings,
// whose lines of the user's own are read as well: a refresh after a new capture (budget 50 ms), and the
// first refresh of a run, which reads every text.
#include <benchmark/benchmark.h>

#include "core/Capture.h"
#include "meetings/Meeting.h"
#include "vocabulary/VocabAnalysis.h"

namespace {

constexpr int kCaptures = 10000;
constexpr int kMeetings = 300, kLines = 100;  // half of the lines the user's

// Ten captures a day over three years, of varied wording, with fillers, weak words and names in them.
const QList<Capture>& archive() {
    static const QList<Capture> list = [] {
        QList<Capture> out;
        const QDateTime now = QDateTime::currentDateTimeUtc();  // the archive keeps UTC
        const QStringList openers = {"So um", "Okay", "Right, so", "Honestly", "I think", "Basically"};
        const QStringList topics = {"the Lisbon offsite",    "Marisol's budget review", "the garden project",
                                    "our quarterly numbers", "the Kestrel launch",      "Thursday's planning session"};
        const QStringList tails = {"and stuff like that.",
                                   "which is really very important.",
                                   "so yeah, let's just move on.",
                                   "and it was pretty great, you know.",
                                   "kind of a big deal for the team.",
                                   "maybe we can sort it out tomorrow."};
        for (int i = 0; i < kCaptures; ++i) {
            Capture c;
            c.at = now.addSecs(-qint64(i) * 8640);
            c.mode = QStringLiteral("groom");
            c.raw = QStringLiteral(
                        "%1 we talked about %2 with Devika and Oren again, number %3, %4 "
                        "The next step is drafting notes for everyone before Friday %5")
                        .arg(openers[i % openers.size()], topics[(i / 3) % topics.size()], QString::number(i),
                             tails[(i / 7) % tails.size()], tails[(i / 5) % tails.size()]);
            c.text = c.raw;
            out << c;
        }
        return out;
    }();
    return list;
}

// Two meetings a week, each 100 lines of about 15 words, the two sides taking turns.
const QList<Meeting>& meetings() {
    static const QList<Meeting> list = [] {
        QList<Meeting> out;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QStringList lines = {"Honestly I think the Kestrel launch slipped a bit because of the vendor",
                                   "Right, so we should ask Devika for the quarterly numbers before Friday",
                                   "um the garden project is kind of on hold until the budget review",
                                   "Can we just move the Lisbon offsite to the week after, you know"};
        for (int i = 0; i < kMeetings; ++i) {
            Meeting m;
            m.start = now.addDays(-3 * qint64(i));
            m.status = QStringLiteral("done");
            for (int k = 0; k < kLines; ++k)
                m.segments.append({QUuid(), k % 2 ? QStringLiteral("Them") : QStringLiteral("You"), 6.0 * k,
                                   lines[(i + k) % lines.size()] + QStringLiteral(" point ") + QString::number(k)});
            out << m;
        }
        return out;
    }();
    return list;
}

void BM_AnalysisRefresh(benchmark::State& state) {
    const QList<Capture>& captures = archive();
    const QStringList known = {"Kestrel", "Lisbon"};
    VocabAnalysis analysis;
    for (auto _ : state) {
        analysis.refresh(captures, {}, known);
        benchmark::DoNotOptimize(analysis.totalWords);
    }
    state.counters["words"] = analysis.totalWords;
}
BENCHMARK(BM_AnalysisRefresh)->Unit(benchmark::kMillisecond);

// The same archive and the meetings, their lines gathered afresh each time as the page's refresh does,
// refreshed after each new capture as the page does while it is shown: the analysis has met every
// other text before.
void BM_AnalysisRefreshWithMeetings(benchmark::State& state) {
    QList<Capture> captures = archive();
    const QList<Meeting>& held = meetings();
    const QStringList known = {"Kestrel", "Lisbon"};
    VocabAnalysis analysis;
    analysis.refresh(captures, VocabAnalysis::ownLines(held), known);
    int n = 0;
    for (auto _ : state) {
        Capture c = captures.first();
        c.at = c.at.addSecs(60);
        c.raw = c.text = QStringLiteral("Fresh note %1 on the Kestrel launch, really very good").arg(++n);
        captures.prepend(c);
        analysis.refresh(captures, VocabAnalysis::ownLines(held), known);
        benchmark::DoNotOptimize(analysis.totalWords);
    }
    state.counters["words"] = analysis.totalWords;
}
BENCHMARK(BM_AnalysisRefreshWithMeetings)->Unit(benchmark::kMillisecond);

// The first refresh of a run, which reads every text.
void BM_AnalysisFirstRefreshWithMeetings(benchmark::State& state) {
    const QList<Capture>& captures = archive();
    const QList<Meeting>& held = meetings();
    const QStringList known = {"Kestrel", "Lisbon"};
    for (auto _ : state) {
        VocabAnalysis analysis;
        analysis.refresh(captures, VocabAnalysis::ownLines(held), known);
        benchmark::DoNotOptimize(analysis.totalWords);
    }
}
BENCHMARK(BM_AnalysisFirstRefreshWithMeetings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
