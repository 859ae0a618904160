#pragma once
// What the command line asks for: the help, the version, or a run of the program, optionally with a PDF
// to open on the Sign page, a hands-free dictation to start or finish (`--talk`) or a tool to open
// (`--tool NAME`): the commands a desktop without a talk key for programs binds to keys of its own. Read before anything else starts (no display, no data folder), so that
// `--help` works anywhere. Qt's own options (-platform, -display, -style, ...) pass through to Qt.
#include <QString>
#include <QStringList>

namespace CommandLine {

enum class Action { run, help, version, error };

struct Parsed {
    Action action = Action::run;
    QString file;   // absolute path of the PDF to open; empty for none
    QString command;  // "talk", or the id of the tool to open; empty for none
    QString error;  // what was wrong, for Action::error
};

// `arguments` without the program name.
Parsed parse(const QStringList& arguments);
Parsed parse(int argc, char** argv);

// The tools `--tool` opens: those a shortcut can be recorded for.
QStringList toolNames();

QString help();
QString version();

// Answers help, version and errors on the terminal; the exit status, or -1 when the program is to run.
int answer(const Parsed& parsed);

}  // namespace CommandLine
