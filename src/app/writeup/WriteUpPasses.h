#pragma once
// The text passes a write-up calls, as one set of functions: the program uses the real passes (`real()`);
// a test or a benchmark may put others in their place to see which pass the route picks.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "cleanup/ContextCheck.h"
#include "cleanup/MisheardWord.h"
#include "cleanup/Style.h"
#include "cleanup/Tone.h"
#include "input/SpeechDoubt.h"
#include "model/LocalModel.h"

// A to-do said aloud: its text and its day (yyyy-MM-dd).
struct TodoParse {
    QString text;
    QString day;
};

struct WriteUpPasses {
    std::function<QString(const QString&, Style, const QStringList&)> clean;
    // `fast` asks for the quick try first (a dictation is waiting).
    std::function<std::optional<QString>(const QString&, Style, const QStringList&, bool fast)> groom;
    std::function<std::optional<QString>(const QString&, const QList<Tone>&, Style, const QStringList&)>
        sweepAndMassage;
    std::function<std::optional<QString>(const QString&, const QList<Tone>&, Style, const QStringList&)> massage;
    std::function<std::optional<QString>(const QString&, const QString&)> translate;
    std::function<std::optional<QString>(const QString& instruction, const QString& text)> command;
    std::function<std::optional<TodoParse>(const QString&)> parseTodo;
    // The misheard-word check of a transcript's doubtful spots against the user's words.
    std::function<QList<MisheardWord>(const QString& heard, const QList<SpeechDoubt>&, const QStringList& words)>
        misheard;
    // The context check of typed text's offers, with the run's own box text.
    std::function<QList<std::optional<int>>(const QString& text, const QList<Cleaner::ContextSpot>&,
                                            const QStringList& words, const std::optional<QString>& box)>
        fitsContext;
    std::function<QString()> engineSetting;
    std::function<std::optional<LocalModel::Backend>()> backend;

    // The program's passes.
    static WriteUpPasses real();
};
