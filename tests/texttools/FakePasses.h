#pragma once
// Model passes that answer only when the test says, so a test can hold a run half way, start another,
// or close a page in between. Each call is kept with what it was asked.
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/CaptureStore.h"
#include "support/TestHome.h"
#include "texttools/ToolPasses.h"

struct FakePasses {
    struct Call {
        QString kind;  // "proofread", "crux", "massage", "translate"
        QString text;
        QString language;
        QList<Tone> tones;
        std::function<void(std::optional<QString>)> answer;
        std::function<void(std::optional<CruxNotes>)> notes;
    };
    QList<Call> calls;
    // Whether a language model is there; the passes are asked nothing while it is not.
    bool engine = true;

    // An archive of its own in the test's home.
    static std::unique_ptr<CaptureStore> freshStore() {
        const QString dir = TestHome::root();
        return std::make_unique<CaptureStore>(dir + "/captures.json", dir + "/history.md", dir + "/audio");
    }

    ToolPasses passes() {
        ToolPasses p;
        p.proofread = [this](const QString& text, ToolPasses::TextAnswer done) {
            calls << Call{"proofread", text, {}, {}, std::move(done), {}};
        };
        p.crux = [this](const QString& text, std::function<void(std::optional<CruxNotes>)> done) {
            calls << Call{"crux", text, {}, {}, {}, std::move(done)};
        };
        p.massage = [this](const QString& text, const QList<Tone>& tones, const QStringList&,
                           ToolPasses::TextAnswer done) {
            calls << Call{"massage", text, {}, tones, std::move(done), {}};
        };
        p.translate = [this](const QString& text, const QString& language, ToolPasses::TextAnswer done) {
            calls << Call{"translate", text, language, {}, std::move(done), {}};
        };
        p.engineThere = [this] { return engine; };
        return p;
    }
    int count(const QString& kind) const {
        int n = 0;
        for (const Call& c : calls)
            if (c.kind == kind) ++n;
        return n;
    }
    // Answers the last call (a text pass).
    void answer(const std::optional<QString>& text) {
        Call c = calls.takeLast();
        c.answer(text);
    }
    void answerNotes(const std::optional<CruxNotes>& notes) {
        Call c = calls.takeLast();
        c.notes(notes);
    }
};
