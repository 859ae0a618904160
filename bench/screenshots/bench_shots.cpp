// The Screenshots page over 2,000 kept shots: its first paint and one search keystroke; and reading
// the words of a 1920 × 1080 screen full of text and of a small grabbed area.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "BenchMain.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "screenshots/ShotStore.h"
#include "screenshots/TextReader.h"
#include "screenshots/ui/ShotGrid.h"
#include "screenshots/ui/ShotsPane.h"

namespace {

constexpr int kShots = 2000;

void fillStore() {
    static bool done = false;
    if (done) return;
    done = true;
    // Written as the index before the store's first use, which then loads it like a user's.
    QList<Shot> list;
    QImage picture(800, 500, QImage::Format_RGB32);
    const QStringList apps = {"Firefox", "Terminal", "Mail", "Writer", "Chat"};
    for (int i = 0; i < kShots; ++i) {
        picture.fill(QColor::fromHsv(i % 360, 120, 230));
        Shot s = Shot::make();
        s.kind = i % 3 == 0 ? QStringLiteral("text") : QStringLiteral("shot");
        s.file = QStringLiteral("shot-%1.png").arg(i);
        s.text = QStringLiteral("Invoice %1 for the quarterly numbers, due on Thursday").arg(i);
        s.app = apps[i % apps.size()];
        s.width = picture.width();
        s.height = picture.height();
        picture.save(QDir(Paths::shots()).filePath(s.file), "PNG", 100);
        list.append(s);
    }
    Files::writeAtomic(QDir(Paths::shots()).filePath(QStringLiteral("shots.json")), ShotStore::encode(list));
    ShotStore::shared();
}

void FirstPaintOf2000Shots(benchmark::State& state) {
    fillStore();
    for (auto _ : state) {
        ShotsPane pane;
        pane.resize(1100, 800);
        pane.show();
        pane.grid()->repaint();
        benchmark::DoNotOptimize(pane.grid()->shots().size());
    }
}
BENCHMARK(FirstPaintOf2000Shots)->Unit(benchmark::kMillisecond);

void SearchKeystrokeOn2000Shots(benchmark::State& state) {
    fillStore();
    ShotsPane pane;
    pane.resize(1100, 800);
    pane.show();
    QApplication::processEvents();
    bool longer = false;
    for (auto _ : state) {
        pane.setSearch(longer ? QStringLiteral("invoice 1") : QStringLiteral("invoice "));
        pane.grid()->repaint();
        longer = !longer;
    }
}
BENCHMARK(SearchKeystrokeOn2000Shots)->Unit(benchmark::kMillisecond);

// A white picture with 14-pixel black text, each line at its place.
QImage textPicture(QSize size, const QList<QPair<QPoint, QString>>& lines) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::black);
    for (const auto& [at, text] : lines) p.drawText(at, text);
    return picture;
}

void ReadAFullHdScreenOfText(benchmark::State& state) {
    QList<QPair<QPoint, QString>> lines;
    for (int line = 0; line < 50; ++line)
        for (int col = 0; col < 2; ++col)
            lines.append({QPoint(40 + col * 950, 30 + line * 20),
                          QStringLiteral("Line %1: the meeting on Thursday moved to three o'clock, bring numbers.")
                              .arg(line * 2 + col)});
    const QImage screen = textPicture(QSize(1920, 1080), lines);
    std::optional<QString> text;
    for (auto _ : state) benchmark::DoNotOptimize(text = TextReader::readNow(screen));
    // A faster read that loses words is no gain: the lines that came out as drawn.
    int whole = 0;
    for (const auto& line : lines) whole += text && text->contains(line.second);
    state.counters["lines"] = whole;
}
BENCHMARK(ReadAFullHdScreenOfText)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A small area dragged for its words: here loading the model would cost as much as the reading.
void ReadASmallGrab(benchmark::State& state) {
    const QImage grab = textPicture(QSize(600, 120), {{QPoint(20, 40), QStringLiteral("Order 4471 ships on Monday")},
                                                      {QPoint(20, 80), QStringLiteral("reply to orders@example.com")}});
    for (auto _ : state) benchmark::DoNotOptimize(TextReader::readNow(grab));
}
BENCHMARK(ReadASmallGrab)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return Bench::offscreenMain<QApplication>(argc, argv); }
