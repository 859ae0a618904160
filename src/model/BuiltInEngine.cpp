#include "model/BuiltInEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <atomic>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"

namespace {
std::atomic<BuiltInEngine*> installedEngine{nullptr};
}

BuiltInEngine::BuiltInEngine() : lastUsed_(Clock::shared().now()) {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

BuiltInEngine& BuiltInEngine::shared() {
    static BuiltInEngine* own = new BuiltInEngine();  // lives until exit
    BuiltInEngine* engine = installedEngine.load();
    return engine ? *engine : *own;
}

void BuiltInEngine::setShared(BuiltInEngine* engine) { installedEngine = engine; }

bool BuiltInEngine::canRun() const { return false; }

std::optional<QString> BuiltInEngine::ensureRunning() { return std::nullopt; }

void BuiltInEngine::stop() {}

std::optional<ModelChoice> BuiltInEngine::installed() const {
    const QString dir = modelsDir();
    auto present = [&](const ModelChoice& choice) { return QFileInfo::exists(QDir(dir).filePath(choice.file)); };
    const QString chosen = Settings::shared().string(QStringLiteral("builtInModel"));
    if (!chosen.isEmpty()) {
        for (const ModelChoice& choice : ModelChoice::all())
            if (choice.id == chosen && present(choice)) return choice;
    }
    if (present(ModelChoice::recommended())) return ModelChoice::recommended();
    for (const ModelChoice& choice : ModelChoice::all())
        if (present(choice)) return choice;
    return std::nullopt;
}

void BuiltInEngine::touch() {
    const QDateTime now = Clock::shared().now();
    std::lock_guard guard(lock_);
    lastUsed_ = now;
}

QDateTime BuiltInEngine::lastUsed() const {
    std::lock_guard guard(lock_);
    return lastUsed_;
}

QString BuiltInEngine::modelsDir() {
    const QString dir = Paths::file(QStringLiteral("models"));
    QDir().mkpath(dir);  // a failure shows later, as no model found
    return dir;
}

QString BuiltInEngine::apiKey() {
    static const QString key = Uuid::text(Uuid::make()) + Uuid::text(Uuid::make());
    return key;
}

QString BuiltInEngine::keyFile() {
    const QString path = Paths::file(QStringLiteral("engine.key"));
    Files::writeAtomic(path, apiKey().toUtf8(), /*privateFile=*/true);
    return path;
}
