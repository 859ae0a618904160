#pragma once
// What the tests of the rewriting passes share: a fresh home, the manual clock, a scripted on-device
// model (present unless a test says otherwise; it records each request's instructions, prompt,
// temperature and answer budget exactly as the pass gave them), a scripted spell checker, and a
// stand-in Ollama a test can switch to when it needs a local engine.
#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <ostream>

#include "model/LocalModel.h"
#include "platform/SpellChecker.h"
#include "support/ManualClock.h"
#include "support/ScriptedOnDeviceModel.h"
#include "support/ScriptedSpellChecker.h"
#include "support/StandInOllama.h"
#include "support/TestHome.h"

class RewritingTest : public HomeTest {
protected:
    void SetUp() override {
        QCoreApplication::processEvents();
        HomeTest::SetUp();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
        SpellChecker::install(&spell);
    }
    void TearDown() override {
        SpellChecker::install(nullptr);
        QCoreApplication::processEvents();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
    }

    // On-device answers, one per request (the last repeated), each a record with `field` holding the
    // text; an empty optional is a request that fails.
    void answers(const QList<std::optional<QString>>& texts, const char* field = "text") {
        QList<ScriptedOnDeviceModel::Step> steps;
        for (const std::optional<QString>& text : texts)
            steps << (text ? ScriptedOnDeviceModel::Step::answer({{field, text->toStdString()}})
                           : ScriptedOnDeviceModel::Step::failure(QStringLiteral("no answer")));
        device.script(steps);
    }
    void answerLists(const QList<QStringList>& lists, const char* field) {
        QList<ScriptedOnDeviceModel::Step> steps;
        for (const QStringList& list : lists) {
            nlohmann::json items = nlohmann::json::array();
            for (const QString& item : list) items.push_back(item.toStdString());
            steps << ScriptedOnDeviceModel::Step::answer({{field, items}});
        }
        device.script(steps);
    }

    QList<OnDeviceRequest> asked() const { return device.requests(); }
    QStringList prompts() const {
        QStringList out;
        for (const OnDeviceRequest& request : device.requests()) out << request.prompt;
        return out;
    }

    // A local engine in use: the stand-in Ollama, found by an engine check. Its chats answer `replies`.
    StandInOllama& useOllama(const QStringList& replies = {}) {
        ollama = std::make_unique<StandInOllama>();
        ollama->install();
        if (!replies.isEmpty()) ollama->replies(replies);
        LocalModel::check();
        EXPECT_EQ(LocalModel::backend(), LocalModel::Backend::ollama);
        return *ollama;
    }
    static QString textReply(const QString& text) {
        return QString::fromStdString(nlohmann::json({{"text", text.toStdString()}}).dump());
    }

    // No model at all: the on-device model gone and no local engine known.
    void noModel() { device.setAvailable(false); }

    static QStringList linesStarting(const QString& prefix) {
        QStringList out;
        for (const QString& line : TestHome::logLines())
            if (line.startsWith(prefix)) out << line;
        return out;
    }

    ManualClock clock;
    ScriptedOnDeviceModel device{true};
    ScriptedSpellChecker spell;
    std::unique_ptr<StandInOllama> ollama;
};

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '{';
    for (const QString& text : texts) *os << " \"" << text.toStdString() << '"';
    *os << " }";
}
