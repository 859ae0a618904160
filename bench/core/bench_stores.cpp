// Loading the archive and applying the learned words, at the sizes a long-time user reaches.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/Uuid.h"
#include "core/WordStore.h"

namespace {

// A captures.json of `count` captures of a realistic size, about half with the optional fields.
QByteArray archive(int count) {
    QList<Capture> list;
    list.reserve(count);
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < count; ++i) {
        Capture c;
        c.id = Uuid::make();
        c.at = start.addSecs(qint64(i) * 600);
        c.app = QStringLiteral("Mail");
        c.raw = QStringLiteral("so um I wanted to say that the meeting on thursday moved to three %1").arg(i);
        c.text = QStringLiteral("I wanted to say that the meeting on Thursday has moved to three o'clock. %1").arg(i);
        c.mode = QStringLiteral("clean · polish");
        if (i % 2 == 0) {
            c.typed = c.text;
            c.audio = Uuid::text(c.id) + QStringLiteral(".m4a");
            c.seconds = 4.5 + i % 7;
            c.unsure = QStringList{QStringLiteral("Thursday")};
            c.unsureHints = QMap<QString, QString>{{QStringLiteral("Thursday"), QStringLiteral("Tuesday")}};
        }
        list << c;
    }
    return CaptureFile::encode(list);
}

void LoadArchiveOf10000(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("captures.json"));
    Files::writeAtomic(path, archive(10000));
    for (auto _ : state) {
        CaptureStore store(path, dir.filePath(QStringLiteral("history.md")), dir.filePath(QStringLiteral("audio")));
        benchmark::DoNotOptimize(store.captures().size());
    }
}
BENCHMARK(LoadArchiveOf10000)->Unit(benchmark::kMillisecond);

// 1,000 learned words of the kinds users teach: made-up names heard as phrases or as other non-words.
QList<Word> learnedWords() {
    QList<Word> words;
    for (int i = 0; i < 1000; ++i) {
        const QString n = QString::number(i);
        if (i % 3 == 0)
            words << Word{QStringLiteral("Zentrix") + n,
                          {QStringLiteral("zen tricks ") + n, QStringLiteral("centrics") + n}};
        else if (i % 3 == 1)
            words << Word{QStringLiteral("Qorval") + n, {QStringLiteral("core vall ") + n}};
        else
            words << Word{QStringLiteral("Mybrand") + n, {}};
    }
    return words;
}

// About 200 words of dictation, with a few of the heard forms in it.
QString dictation() {
    QStringList words;
    const QString sentence = QStringLiteral(
        "so I talked to the team about the release and we agreed that the new build goes out on Friday after "
        "the last review with everyone");
    for (int i = 0; words.size() < 190; ++i) words += sentence.split(QLatin1Char(' '));
    words << QStringLiteral("zen tricks 12") << QStringLiteral("core vall 400") << QStringLiteral("mybrand5")
          << QStringLiteral("centrics9") << QStringLiteral("and") << QStringLiteral("done.");
    return words.join(QLatin1Char(' '));
}

void ApplyFixes200WordsWith1000Learned(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.json"));
    Files::writeAtomic(path, WordStore::encode(learnedWords()));
    WordStore store(path);
    const QString text = dictation();
    store.applyFixes(text);  // the first call compiles the patterns it meets
    for (auto _ : state) benchmark::DoNotOptimize(store.applyFixes(text));
}
BENCHMARK(ApplyFixes200WordsWith1000Learned)->Unit(benchmark::kMillisecond);

}  // namespace
