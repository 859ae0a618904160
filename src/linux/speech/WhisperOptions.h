#pragma once
// What the installed speech server program accepts on its command line, read from its own `--help`:
// builds differ (a later one refuses a flag an earlier one took, and exits at once), so the command line
// is made only of options the program lists. The list is read once per program file (by its path and
// modification time).
#include <QSet>
#include <QString>
#include <optional>

namespace WhisperOptions {

// The options a help text lists ("-t", "--threads", "--request-path", ...): every word starting with a
// dash in an option line, before the default in brackets.
QSet<QString> listed(const QString& helpText);

// The options `program` lists in its `--help`; none with `problem` saying why they could not be read.
std::optional<QSet<QString>> of(const QString& program, QString* problem);

// Forgets what was read (tests).
void forget();

}  // namespace WhisperOptions
