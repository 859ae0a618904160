// The editor's rendering: a 3000 × 2000 shot with 50 marks of every kind, and one frame of a drag
// (the live mark only).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "screenshots/MarkRenderer.h"

namespace {

QList<Mark> fifty() {
    QList<Mark> marks;
    const QList<Mark::Kind> kinds = {Mark::Kind::pen,       Mark::Kind::arrow, Mark::Kind::box,
                                     Mark::Kind::highlight, Mark::Kind::text,  Mark::Kind::blur};
    for (int i = 0; i < 50; ++i) {
        Mark m;
        m.id = QUuid::createUuid();
        m.kind = kinds[i % kinds.size()];
        m.a = QPointF(50 + (i * 137) % 2600, 50 + (i * 89) % 1700);
        m.b = m.a + QPointF(220, 140);
        m.color = QColor::fromHsv((i * 40) % 360, 220, 230);
        m.text = QStringLiteral("Look here %1").arg(i);
        for (int p = 0; p < 60; ++p) m.points.append(m.a + QPointF(p * 4, 30 * std::sin(p / 6.0)));
        marks.append(m);
    }
    return marks;
}

void Render3000x2000With50Marks(benchmark::State& state) {
    QImage base(3000, 2000, QImage::Format_RGB32);
    base.fill(QColor(240, 240, 235));
    const QList<Mark> marks = fifty();
    for (auto _ : state) benchmark::DoNotOptimize(MarkRenderer::render(base, marks));
}
BENCHMARK(Render3000x2000With50Marks)->Unit(benchmark::kMillisecond);

void DragFrameOfTheLiveMark(benchmark::State& state) {
    // What the canvas paints while a drag lasts: the picture already scaled to its shown size, then the
    // live mark.
    QImage rendered(1168, 778, QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::white);
    QImage view(1200, 820, QImage::Format_ARGB32_Premultiplied);
    Mark pen = fifty().front();
    for (auto _ : state) {
        QPainter p(&view);
        p.drawImage(QPointF(16, 12), rendered);
        MarkRenderer::draw(p, pen, 2.0);
        benchmark::DoNotOptimize(view.bits());
    }
}
BENCHMARK(DragFrameOfTheLiveMark)->Unit(benchmark::kMillisecond);

}  // namespace
