#pragma once
// What the built-in engine's tests share: a fresh home whose settings point at the stand-in server
// program, an installed (empty) model file, the stand-in's records, and a clean end: every stand-in
// started is gone before the next test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <nlohmann/json.hpp>

#include "core/Log.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "model/BuiltInEngine.h"
#include "linux/process/ChildProcess.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

// An engine of the test's own (the shared one lives until exit).
class OwnEngine : public BuiltInEngine {
public:
    OwnEngine() = default;
};

inline QString standInProgram() { return QStringLiteral(PARLUNE_BINARY_DIR "/tests/standin/llama-server"); }

class EngineTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        records = TestHome::root() + QStringLiteral("/standin");
        QDir().mkpath(records);
        Settings::shared().set(QStringLiteral("engineBinary"), standInProgram());
        Settings::shared().set(QStringLiteral("builtInModel"), QStringLiteral("qwen3_4b"));
        installModel();
    }

    void TearDown() override {
        engine.reset();  // ends its server
        for (pid_t pid : starts()) EXPECT_TRUE(gone(pid, 30)) << "stand-in " << pid << " still runs";
    }

    static QString modelPath() { return QDir(BuiltInEngine::modelsDir()).filePath(ModelChoice::qwen3_4b().file); }
    static void installModel() {
        QFile file(modelPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // How the next stand-ins behave (read from the folder they find through HOME).
    void mode(const char* value) const {
        QFile file(records + QStringLiteral("/mode"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(value);
    }

    // The stand-ins started so far, in order.
    QList<pid_t> starts() const {
        QFile file(records + QStringLiteral("/starts"));
        QList<pid_t> out;
        if (!file.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) out.append(pid_t(line.toInt()));
        return out;
    }
    nlohmann::json record(pid_t pid) const {
        QFile file(records + QStringLiteral("/%1.json").arg(pid));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    }
    static QStringList strings(const nlohmann::json& list) {
        QStringList out;
        if (list.is_array())
            for (const auto& item : list) out.append(QString::fromStdString(item.get<std::string>()));
        return out;
    }
    static bool gone(pid_t pid, double seconds) {
        return waitFor([pid] { return !ChildProcess::alive(pid); }, seconds);
    }
    static QStringList linesStarting(const QString& prefix) { return TestHome::logLinesStarting(prefix); }
    static int portOf(const QString& base) {
        return base.section(QLatin1Char(':'), 2).section(QLatin1Char('/'), 0, 0).toInt();
    }

    QString records;
    std::unique_ptr<OwnEngine> engine = std::make_unique<OwnEngine>();
};
