#pragma once
// The program's one logger: a time-stamped line per message, appended to parlune.log in the data folder
// on a serial queue. Callable from any thread; never blocks the caller.
#include <QString>

void slog(const QString& message);

namespace SLog {
// Appends one finished line; runs only on the log's queue.
void write(const QString& line);
// Waits until every line logged so far is in the file (quit, and tests).
void flush();
// Closes the file and forgets this run's size check, as at a new launch (tests).
void resetForTests();
}  // namespace SLog
