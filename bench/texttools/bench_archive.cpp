// The Proofread & Crux page's archive at its longest: 200 kept proofreads of 12,000 characters each,
// every one with a few fixes. Drawing it again (fix counts known) is what the page does on every change;
// the first drawing also works out every row's fix count once. The Translate page's archive alongside.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryDir>

#include "BenchMain.h"
#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/Uuid.h"
#include "texttools/ToolsModel.h"
#include "texttools/TranslateModel.h"
#include "texttools/ui/ToolsArchive.h"
#include "texttools/ui/TranslatePane.h"

namespace {

constexpr int kRows = 200;
constexpr int kLength = 12000;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

CaptureStore& archive() {
    static CaptureStore* store = [] {
        const QString sentence = QStringLiteral("Teh quarterly numbers are due on Thursday before the meeting. ");
        QString raw = sentence.repeated(kLength / int(sentence.size()) + 1).left(kLength);
        QString text = raw;
        text.replace(QStringLiteral("Teh"), QStringLiteral("The"));
        QList<Capture> list;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < kRows; ++i) {
            Capture c;
            c.id = Uuid::make();
            c.at = now.addSecs(-qint64(i) * 600);
            c.app = QStringLiteral("Parlune");
            c.raw = raw;
            c.text = text;
            c.mode = QStringLiteral("proofread");
            list << c;
        }
        const QString path = folder().path() + QStringLiteral("/captures.json");
        Files::writeAtomic(path, CaptureFile::encode(list));
        return new CaptureStore(path, folder().path() + QStringLiteral("/history.md"), folder().path());
    }();
    return *store;
}

void draw(ToolsModel& model) {
    // Scrolled as the page scrolls it: the list is as tall as its 200 rows.
    QScrollArea page;
    page.setWidgetResizable(true);
    page.setWidget(new ToolsArchive(model, archive()));
    page.resize(900, 800);
    page.show();
    QApplication::processEvents();
    // What the window paints: the first screenful of the list.
    benchmark::DoNotOptimize(page.grab());
}

void DrawArchiveOf200LongProofreads(benchmark::State& state) {
    ToolsModel model(archive(), {});
    draw(model);  // the fix counts are worked out on the first drawing
    for (auto _ : state) draw(model);
}
BENCHMARK(DrawArchiveOf200LongProofreads)->Unit(benchmark::kMillisecond);

void FirstDrawingCountsEveryRowsFixes(benchmark::State& state) {
    for (auto _ : state) {
        ToolsModel model(archive(), {});
        draw(model);
    }
}
BENCHMARK(FirstDrawingCountsEveryRowsFixes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The Translate page's archive at its longest: 100 kept translations of long texts.
CaptureStore& translations() {
    static CaptureStore* store = [] {
        const QString sentence = QStringLiteral("The quarterly numbers are due on Thursday before the meeting. ");
        QList<Capture> list;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < TranslateModel::mostRows; ++i) {
            Capture c;
            c.id = Uuid::make();
            c.at = now.addSecs(-qint64(i) * 600);
            c.app = QStringLiteral("Parlune");
            c.raw = sentence.repeated(100);
            c.text = QStringLiteral("Les chiffres trimestriels sont attendus jeudi avant la réunion. ").repeated(100);
            c.mode = QStringLiteral("translate");
            c.translationLang = QStringLiteral("French");
            list << c;
        }
        const QString path = folder().path() + QStringLiteral("/translations.json");
        Files::writeAtomic(path, CaptureFile::encode(list));
        return new CaptureStore(path, folder().path() + QStringLiteral("/translations.md"), folder().path());
    }();
    return *store;
}

void OpenTranslatePageOn100Translations(benchmark::State& state) {
    TranslateModel model(translations(), {}, {});
    for (auto _ : state) {
        TranslatePane pane(model, translations());
        pane.resize(900, 800);
        pane.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(pane.grab());
    }
}
BENCHMARK(OpenTranslatePageOn100Translations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return Bench::offscreenMain<QApplication>(argc, argv); }
