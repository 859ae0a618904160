#pragma once
// How a dictation is written up: by mode, length, tone rewrite, the engine at hand and whether a groomer
// tidied it while the user talked. Picks one pass, falls back along a fixed chain when a model pass
// gives nothing, and applies the learned-word fixes to the result. Blocking: run it on the write-up's
// worker thread.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/writeup/WriteUpPasses.h"
#include "cleanup/Style.h"

class StreamGroom;

namespace CleanRoute {

struct Inputs {
    QString heard;  // as recognised (the stream groomer compares against it)
    QString fixed;  // after learned-word fixes and spoken corrections (every other pass)
    QString autoMode;
    bool massage = false;
    QString tone;
    Style style = Style::plain;
    std::shared_ptr<StreamGroom> streamGroom;
    QStringList words;  // the user's vocabulary
    // Called before the one pass (the "Sweeping · " status).
    std::function<void()> beforeOnePass;
};

struct Result {
    QString cleaned;       // after the learned-word fixes
    bool onePass = false;  // the one pass produced it, tones included
};

// The number of white-space separated words.
int wordCount(const QString& text);

Result run(const Inputs& inputs, const WriteUpPasses& passes, const std::function<QString(const QString&)>& applyFixes);

// The engine name the "written up" log line gives: "ollama", "builtIn", else "apple".
QString engineLabel(const WriteUpPasses& passes);

}  // namespace CleanRoute
