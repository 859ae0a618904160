#pragma once
// What the tests of the rewriting passes add to the passes' fixture: the on-device model present (it
// records each request's instructions, prompt, temperature and answer budget exactly as the pass gave
// them) and a scripted spell checker. `useOllama()` still switches to the local engine.
#include <QStringList>
#include <optional>
#include <ostream>

#include "platform/SpellChecker.h"
#include "support/ModelPassTest.h"
#include "support/ScriptedSpellChecker.h"

class RewritingTest : public ModelPassTest {
protected:
    void SetUp() override {
        ModelPassTest::SetUp();
        device.setAvailable(true);
        SpellChecker::install(&spell);
    }
    void TearDown() override {
        SpellChecker::install(nullptr);
        ModelPassTest::TearDown();
    }

    // On-device answers, one per request (the last repeated), each a record with `field` holding the
    // text; an empty optional is a request that fails.
    void onDevice(const QList<std::optional<QString>>& texts, const char* field = "text") {
        QList<ScriptedOnDeviceModel::Step> steps;
        for (const std::optional<QString>& text : texts)
            steps << (text ? ScriptedOnDeviceModel::Step::answer({{field, text->toStdString()}})
                           : ScriptedOnDeviceModel::Step::failure(QStringLiteral("no answer")));
        device.script(steps);
    }
    void onDeviceLists(const QList<QStringList>& lists, const char* field) {
        QList<ScriptedOnDeviceModel::Step> steps;
        for (const QStringList& list : lists) {
            nlohmann::json items = nlohmann::json::array();
            for (const QString& item : list) items.push_back(item.toStdString());
            steps << ScriptedOnDeviceModel::Step::answer({{field, items}});
        }
        device.script(steps);
    }

    QList<OnDeviceRequest> asked() const { return device.requests(); }

    // No model at all: the on-device model gone and no local engine known.
    void noModel() { device.setAvailable(false); }

    ScriptedSpellChecker spell;
};

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '{';
    for (const QString& text : texts) *os << " \"" << text.toStdString() << '"';
    *os << " }";
}
