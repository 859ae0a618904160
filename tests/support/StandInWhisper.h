#pragma once
// The speech tests' side of the stand-in speech server program: the settings that point the program at
// it, a model file it loads, the answers it gives (in the order of the requests) and what it recorded.
#include <sys/types.h>

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

namespace StandInWhisper {

// The stand-in program's path.
QString program();
// Points the `whisperBinary` setting at the stand-in, records into a fresh folder of the test's home and
// installs a model file (`model` in the models folder) the stand-in loads.
void setUp(const QString& model = QStringLiteral("ggml-base.en.bin"));
// A model file in the models folder: one the stand-in loads, or one it fails to load.
void installModel(const QString& file, bool loads = true);
// How the next stand-ins behave ("delay=S": S seconds loading before they bind).
void mode(const QString& modes);
// The build the next stand-ins play: "1.9" (the default: refuses -nc) or "1.7" (its older option list).
void version(const QString& which);
// How many times a stand-in printed its option list.
int helpRuns();
// The answers of the next requests, in order (the last one stands for every later request).
void answers(const nlohmann::json& list);
// The stand-ins started so far, in order.
QList<pid_t> starts();
// What the stand-in `pid` recorded.
nlohmann::json record(pid_t pid);
// The inference requests of every stand-in so far, in order: {"fields": {...}, "samples": N}.
QList<nlohmann::json> requests();
// The stand-in `pid` and the helpers it runs under: every ancestor up to the watchdog's shell.
QList<pid_t> serverAndHelpers(pid_t pid);

}  // namespace StandInWhisper
