// The Home page and the Metrics figures over an archive of 10,000 captures: opening the page, typing
// one character into its search (beside grep -F -i over the same texts), and working out every figure of the Metrics page. Two practised words,
// chosen before the archive began, occur in every row, so each row shown counts their uses in all of it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "BenchMain.h"
#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/LiveState.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "core/WordStore.h"
#include "vocabulary/VocabStore.h"
#include "window/MetricsFigures.h"
#include "window/ui/ArchiveList.h"
#include "window/ui/HomePane.h"

namespace {

constexpr int kCaptures = 10000;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// An archive of a long-time user: ten captures a day over three years, of varied lengths and apps.
CaptureStore& archive() {
    static CaptureStore* store = [] {
        QList<Capture> list;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QStringList apps = {"Mail", "Slack", "Notes", "Firefox", "Terminal", "Writer", "Chat"};
        for (int i = 0; i < kCaptures; ++i) {
            Capture c;
            c.id = Uuid::make();
            c.at = now.addSecs(-qint64(i) * 8640);
            c.app = apps[i % apps.size()];
            c.raw = QStringLiteral("so um the meeting on thursday moved to three and we need the numbers %1").arg(i);
            c.text = QStringLiteral(
                         "The meeting on Thursday has moved to three o'clock, and we need the quarterly "
                         "numbers before then. ")
                         .repeated(1 + i % 4) +
                     QString::number(i);
            c.mode = i % 9 == 0 ? QStringLiteral("proofread") : QStringLiteral("groom");
            if (i % 2 == 0) {
                c.seconds = 4.5 + i % 7;
                c.unsure = QStringList{QStringLiteral("Thursday")};
            }
            list << c;
        }
        VocabStore::Saved practised;
        for (const char* word : {"quarterly", "Thursday"})
            practised.learning.append({word, QString(), QString(), now.addYears(-4)});
        Files::writeAtomic(Paths::file(QStringLiteral("vocabulary.json")), VocabStore::encode(practised));
        const QString path = folder().path() + QStringLiteral("/captures.json");
        Files::writeAtomic(path, CaptureFile::encode(list));
        return new CaptureStore(path, folder().path() + QStringLiteral("/history.md"), folder().path());
    }();
    return *store;
}

WordStore& words() {
    static WordStore store(folder().path() + QStringLiteral("/words.json"));
    return store;
}

void OpenHomeOn10000Captures(benchmark::State& state) {
    CaptureStore& store = archive();
    LiveState live;
    for (auto _ : state) {
        HomePane home(store, words(), live);
        home.resize(980, 800);
        home.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(home.archive());
    }
}
BENCHMARK(OpenHomeOn10000Captures)->Unit(benchmark::kMillisecond);

// The first screen of rows drawn, as when the page comes into view (each row marks its practised words).
void PaintHomeFirstScreenOn10000Captures(benchmark::State& state) {
    LiveState live;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<HomePane>(archive(), words(), live);
        home->resize(980, 800);
        home->show();
        QApplication::processEvents();
        state.ResumeTiming();
        ArchiveList* list = home->archive();
        benchmark::DoNotOptimize(list->grab(QRect(0, 0, list->width(), 800)));
    }
}
BENCHMARK(PaintHomeFirstScreenOn10000Captures)->Unit(benchmark::kMillisecond);

void TypeASearchCharacterOn10000Captures(benchmark::State& state) {
    LiveState live;
    HomePane home(archive(), words(), live);
    home.resize(980, 800);
    home.show();
    QApplication::processEvents();
    bool longer = false;
    for (auto _ : state) {
        home.search()->setText(longer ? QStringLiteral("nu") : QStringLiteral("n"));
        QApplication::processEvents();
        longer = !longer;
    }
}
BENCHMARK(TypeASearchCharacterOn10000Captures)->Unit(benchmark::kMillisecond);

// The yardstick for the search: grep -F -i over the same texts (each capture's text, heard text and
// application), the same two queries in turn.
void GrepTheSameTextsOn10000Captures(benchmark::State& state) {
    const QString path = folder().path() + QStringLiteral("/texts.txt");
    QByteArray texts;
    for (const Capture& c : archive().captures())
        texts += c.text.toUtf8() + '\n' + c.raw.toUtf8() + '\n' + c.app.toUtf8() + '\n';
    Files::writeAtomic(path, texts);
    bool longer = false;
    for (auto _ : state) {
        QProcess grep;
        grep.start(QStringLiteral("grep"), {QStringLiteral("-F"), QStringLiteral("-i"), QStringLiteral("-c"),
                                            longer ? QStringLiteral("nu") : QStringLiteral("n"), path});
        grep.waitForFinished();
        benchmark::DoNotOptimize(grep.readAllStandardOutput());
        longer = !longer;
    }
}
BENCHMARK(GrepTheSameTextsOn10000Captures)->Unit(benchmark::kMillisecond);

void MetricsFiguresOn10000Captures(benchmark::State& state) {
    const QList<Capture>& captures = archive().captures();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) benchmark::DoNotOptimize(Metrics::figures(captures, now, 90));
}
BENCHMARK(MetricsFiguresOn10000Captures)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return Bench::offscreenMain<QApplication>(argc, argv); }
