#pragma once
// The model passes the tools pages ask for. They block, so the real ones run on a worker thread and
// answer on the event loop; tests install passes that answer when the test says.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "cleanup/CruxNotes.h"
#include "cleanup/Tone.h"

struct ToolPasses {
    using TextAnswer = std::function<void(std::optional<QString>)>;
    std::function<void(const QString& text, TextAnswer done)> proofread;
    std::function<void(const QString& text, std::function<void(std::optional<CruxNotes>)> done)> crux;
    // Rewords `text` in `tones` for the plain style, keeping `words`, on the spot.
    std::function<void(const QString& text, const QList<Tone>& tones, const QStringList& words, TextAnswer done)>
        massage;
    std::function<void(const QString& text, const QString& language, TextAnswer done)> translate;
    // Whether a language model is there to answer at all; unset counts as there.
    std::function<bool()> engineThere;

    bool hasEngine() const { return !engineThere || engineThere(); }

    // The real passes; each answer comes back on `context`'s thread while `context` lives.
    static ToolPasses real(QObject* context);
};
