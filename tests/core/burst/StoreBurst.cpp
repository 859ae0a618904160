// Test helper: saves one store over and over, as fast as it can, until it is killed. Prints
// "saved <n>" after each save is on disk, so the test knows how far it got.
//   store_burst captures   — adds a capture and flushes the archive, again and again
//   store_burst words      — teaches one more word, again and again
#include <QCoreApplication>
#include <cstdio>

#include "core/CaptureStore.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "core/WordStore.h"
#include "linux/spell/HunspellChecker.h"

namespace {
Capture make(int n) {
    Capture c;
    c.id = Uuid::make();
    c.at = QDateTime::currentDateTimeUtc();
    c.app = QStringLiteral("Burst");
    c.raw = QStringLiteral("raw words of capture %1 ").arg(n).repeated(8);
    c.text = QStringLiteral("Finished text of capture %1. ").arg(n).repeated(8);
    c.mode = QStringLiteral("clean");
    return c;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SpellChecker::provideSystem(&HunspellChecker::system());  // as the program's main does
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (kind == QLatin1String("captures")) {
        CaptureStore& store = CaptureStore::shared();
        for (int n = 0; n < 300; ++n) store.add(make(n));  // a sizeable file, so each write takes a while
        for (int n = 300;; ++n) {
            store.add(make(n));
            store.flush();
            std::printf("saved %d\n", n + 1);
            std::fflush(stdout);
        }
    }
    if (kind == QLatin1String("words")) {
        WordStore& store = WordStore::shared();
        for (int n = 0; n < 300; ++n)
            store.teach(QStringLiteral("Wordish%1").arg(n), QStringLiteral("word ish %1").arg(n));
        for (int n = 300;; ++n) {
            store.teach(QStringLiteral("Wordish%1").arg(n), QStringLiteral("word ish %1").arg(n));
            std::printf("saved %d\n", n + 1);
            std::fflush(stdout);
        }
    }
    std::fprintf(stderr, "usage: store_burst captures|words\n");
    return 2;
}
