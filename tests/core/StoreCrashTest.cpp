#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>
#include <functional>

#include "core/Capture.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/WordStore.h"
#include "support/TestHome.h"

namespace {

// The number of entries in a store file, or none when it does not decode.
template <typename List>
std::optional<qsizetype> entries(const std::optional<List>& list) {
    if (!list) return std::nullopt;
    return list->size();
}

// Starts the burst helper on `kind`, kills it with SIGKILL once it reported `after` saves, and returns
// the last count it reported (0 when it never got that far).
int burstThenKill(const QString& kind, int after) {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(PARLUNE_BINARY_DIR "/tests/core/store_burst"), {kind});
    if (!helper.waitForStarted(30000)) return 0;
    int saved = 0, seen = 0;
    QByteArray pending;
    while (seen < after && helper.state() == QProcess::Running) {
        helper.waitForReadyRead(1000);
        pending += helper.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("saved ")) {
                saved = line.mid(6).toInt();
                ++seen;
            }
        }
    }
    ::kill(pid_t(helper.processId()), SIGKILL);
    helper.waitForFinished(30000);
    return seen >= after ? saved : 0;
}

}  // namespace

using StoreCrashTest = HomeTest;

TEST_F(StoreCrashTest, KilledDuringABurstOfSavesLeavesAWholeFile) {
    struct Store {
        const char* kind;
        QString path;
        std::function<std::optional<qsizetype>(const QByteArray&)> count;  // none when torn
    };
    const Store stores[] = {
        {"captures", Paths::captures(), [](const QByteArray& b) { return entries(CaptureFile::decode(b)); }},
        {"words", Paths::words(), [](const QByteArray& b) { return entries(WordStore::decode(b)); }},
    };
    for (const Store& store : stores) {
        for (int after : {1, 4, 9, 20, 45}) {
            SCOPED_TRACE(std::string(store.kind) + " killed after " + std::to_string(after) + " saves");
            const int saved = burstThenKill(store.kind, after);
            ASSERT_GT(saved, 0);
            const auto bytes = Files::read(store.path);
            ASSERT_TRUE(bytes);
            const auto count = store.count(*bytes);
            ASSERT_TRUE(count) << "the file was torn";
            EXPECT_GE(*count, saved) << "every save reported was on disk";
            QFile::remove(store.path);
        }
    }
}
