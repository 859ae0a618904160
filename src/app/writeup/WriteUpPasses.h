#pragma once
// The text passes a write-up calls, as one set of functions: the program uses the real passes (`real()`);
// a test or a benchmark may put others in their place to see which pass the route picks.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "cleanup/Style.h"
#include "cleanup/Tone.h"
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
    std::function<QString()> engineSetting;
    std::function<std::optional<LocalModel::Backend>()> backend;

    // The program's passes.
    static WriteUpPasses real();
};
