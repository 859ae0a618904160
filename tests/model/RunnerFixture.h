#pragma once
// What the runner's and the local chat's tests share: a fresh home, the manual clock, a scripted
// on-device model, a stand-in Ollama the program is pointed at, and a small output type.
#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "model/Cleaner.h"
#include "model/LocalModel.h"
#include "model/PrivacyLedger.h"
#include "support/ManualClock.h"
#include "support/ScriptedOnDeviceModel.h"
#include "support/StandInOllama.h"
#include "support/TestHome.h"

// A list of short texts, as a list pass would ask for.
struct Points {
    QStringList items;
    static const Generable::Schema& schema() {
        static const Generable::Schema s{QStringLiteral("Points"), {Generable::texts("items", "The points, in order")}};
        return s;
    }
    static std::optional<Points> from(const GeneratedContent& content) {
        auto items = content.texts("items");
        if (!items) return std::nullopt;
        return Points{*items};
    }
};

// Waits, in real time, for a condition another thread brings about.
inline bool eventually(const std::function<bool()>& condition, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The log lines that start with `prefix`.
inline QStringList linesStarting(const QString& prefix) {
    QStringList out;
    for (const QString& line : TestHome::logLines())
        if (line.startsWith(prefix)) out.append(line);
    return out;
}

inline QString pointsJson(const QStringList& items) {
    nlohmann::json list = nlohmann::json::array();
    for (const QString& item : items) list.push_back(item.toStdString());
    return QString::fromStdString(nlohmann::json({{"items", list}}).dump());
}

class RunnerTest : public HomeTest {
protected:
    void SetUp() override {
        QCoreApplication::processEvents();  // what earlier tests of this process left queued
        HomeTest::SetUp();
        PrivacyLedger::shared().reload();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
        ollama.install();
        ollama.onRequest = [this](const StandInServer::Recorded& request) {
            if (request.path == "/api/chat") leg('L');
        };
        device.onRequest = [this](const OnDeviceRequest&) { leg('D'); };
        device.script({ScriptedOnDeviceModel::Step::failure("no")});
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
    }

    // Finds Ollama with the program's model: the backend becomes ollama.
    void useOllama() {
        LocalModel::check();
        ASSERT_EQ(LocalModel::backend(), LocalModel::Backend::ollama);
    }

    void leg(char which) {
        std::lock_guard lock(legsMutex);
        legs += which;
    }
    std::string takenLegs() {
        std::lock_guard lock(legsMutex);
        return legs;
    }

    ManualClock clock;
    ScriptedOnDeviceModel device{true};
    StandInOllama ollama;
    std::mutex legsMutex;
    std::string legs;  // 'D' for each on-device request, 'L' for each local chat, in order
};
