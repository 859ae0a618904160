// The digest check of a downloaded model, on a 1 GB file made for the run in TMPDIR (and removed after):
// the time against `sha256sum` on the same file, and the memory it takes (read in 8 MiB pieces, so the
// resident size must not grow with the file). Like the downloader, it runs on a worker thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <chrono>
#include <future>

#include "model/ModelDownloader.h"

namespace {

constexpr qint64 fileBytes = qint64(1) << 30;

// The test file, made once; removed when the program ends.
QString bigFile() {
    static const QString path = [] {
        const QString file = QDir::temp().filePath(QStringLiteral("parlune-digest-bench.bin"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) return QString();
        QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        for (qint64 written = 0; written < fileBytes; written += block.size()) out.write(block);
        std::atexit([] { QFile::remove(QDir::temp().filePath(QStringLiteral("parlune-digest-bench.bin"))); });
        return file;
    }();
    return path;
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void DigestOf1GB(benchmark::State& state) {
    const QString path = bigFile();
    if (path.isEmpty()) {
        state.SkipWithError("could not write the test file");
        return;
    }
    // Warm the page cache the same way for both readers.
    QProcess::execute(QStringLiteral("sha256sum"), {path});
    double ours = 0, reference = 0, grown = 0;
    for (auto _ : state) {
        const double before = residentMiB();
        double peak = before;
        std::optional<QString> digest;
        ours = seconds([&] {
            auto work = std::async(std::launch::async, [&] { return ModelDownloader::sha256(path); });
            while (work.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                peak = std::max(peak, residentMiB());
            digest = work.get();
        });
        grown = std::max(grown, peak - before);
        benchmark::DoNotOptimize(digest);
        QProcess sum;
        reference = seconds([&] {
            sum.start(QStringLiteral("sha256sum"), {path});
            sum.waitForFinished(-1);
        });
        if (!digest || !sum.readAllStandardOutput().startsWith(digest->toLatin1()))
            state.SkipWithError("digests differ");
        state.SetIterationTime(ours);
    }
    state.counters["ours_s"] = ours;
    state.counters["sha256sum_s"] = reference;
    state.counters["ratio"] = ours / reference;  // budget: at most 1.5
    state.counters["rss_growth_MiB"] = grown;    // budget: about the 8 MiB read buffer
    state.SetBytesProcessed(int64_t(state.iterations()) * fileBytes);
}
BENCHMARK(DigestOf1GB)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
