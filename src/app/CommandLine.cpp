#include "app/CommandLine.h"

#include "pill/ToolKeys.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#ifndef PARLUNE_VERSION
#define PARLUNE_VERSION "0"
#endif

namespace {

// Qt's own options, taken by QApplication itself; the first group takes a value.
const QStringList& qtWithValue() {
    static const QStringList names = {
        "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
        "style",       "stylesheet",         "qmljsdebugger", "name",    "title",
        "visual"};
    return names;
}
const QStringList& qtFlags() {
    static const QStringList names = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    return names;
}

CommandLine::Parsed failed(const QString& why) { return {CommandLine::Action::error, {}, {}, why}; }

// The PDF header may sit anywhere in the first kilobyte.
bool looksLikePdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(1024).contains("%PDF-");
}

}  // namespace

namespace CommandLine {

Parsed parse(const QStringList& arguments) {
    Parsed parsed;
    QStringList files;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (optionsEnd || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) return {Action::help, {}, {}, {}};
        if (arg == QLatin1String("--version")) return {Action::version, {}, {}, {}};
        if (arg == QLatin1String("--talk") || arg == QLatin1String("--tool") || arg.startsWith(QLatin1String("--tool="))) {
            QString command = QStringLiteral("talk");
            if (arg != QLatin1String("--talk")) {
                if (arg.contains(u'='))
                    command = arg.section(u'=', 1);
                else if (++i < arguments.size())
                    command = arguments[i];
                else
                    return failed(QStringLiteral("option '--tool' needs a tool: ") + toolNames().join(QStringLiteral(", ")));
                if (!toolNames().contains(command))
                    return failed(QStringLiteral("there is no tool '%1'; the tools are: %2")
                                      .arg(command, toolNames().join(QStringLiteral(", "))));
            }
            if (!parsed.command.isEmpty() && parsed.command != command)
                return failed(QStringLiteral("one command at a time, please"));
            parsed.command = command;
            continue;
        }
        // Qt reads its options with one dash or two, and a value after "=" or as the next argument.
        QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const bool inlineValue = name.contains(u'=');
        name = name.section(u'=', 0, 0);
        if (qtFlags().contains(name) && !inlineValue) continue;
        if (qtWithValue().contains(name)) {
            if (!inlineValue && ++i >= arguments.size())
                return failed(QStringLiteral("option '%1' needs a value").arg(arg));
            continue;
        }
        return failed(QStringLiteral("unknown option '%1'").arg(arg));
    }
    if (files.size() > 1) return failed(QStringLiteral("one file at a time, please"));
    if (!files.isEmpty() && !parsed.command.isEmpty())
        return failed(QStringLiteral("a file or a command, not both"));
    if (files.isEmpty()) return parsed;
    const QFileInfo info(files.first());
    if (!info.exists()) return failed(QStringLiteral("cannot open '%1': no such file").arg(files.first()));
    if (!info.isFile() || !info.isReadable())
        return failed(QStringLiteral("cannot open '%1': not a readable file").arg(files.first()));
    if (!looksLikePdf(info.absoluteFilePath()))
        return failed(QStringLiteral("'%1' is not a PDF: Parlune opens PDFs to sign").arg(files.first()));
    parsed.file = info.absoluteFilePath();
    return parsed;
}

Parsed parse(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return parse(arguments);
}

QStringList toolNames() {
    QStringList names;
    for (const ToolKeys::Def& def : ToolKeys::all())
        if (def.id != QLatin1String("pill")) names << def.id;
    return names;
}

QString version() { return QStringLiteral("Parlune " PARLUNE_VERSION); }

QString help() {
    return QStringLiteral(
               "Usage: parlune [FILE.pdf | --talk | --tool NAME]\n"
               "Hold the talk key, speak and let go: Parlune writes down what you said, tidies it and types it\n"
               "where you are. Everything stays on this computer.\n"
               "\n"
               "  FILE.pdf     open the PDF on the Sign page (a running Parlune opens it)\n"
               "  --talk       start a hands-free dictation into the program in front, or finish the one\n"
               "               running (a running Parlune does it)\n"
               "  --tool NAME  open a tool as its shortcut does: ") +
           toolNames().join(QStringLiteral(", ")) +
           QStringLiteral(
               "\n"
               "               Bind these to keys in the desktop's keyboard settings where Parlune has no\n"
               "               talk key of its own (a Wayland session without a shortcut portal).\n"
               "  -h, --help   show this help and end\n"
               "  --version    show the version and end\n"
               "\n"
               "Qt's own options (-platform, -display, -style and the like) are taken as well.\n");
}

int answer(const Parsed& parsed) {
    switch (parsed.action) {
        case Action::run:
            return -1;
        case Action::help:
            std::fputs(help().toLocal8Bit().constData(), stdout);
            return 0;
        case Action::version:
            std::fputs((version() + u'\n').toLocal8Bit().constData(), stdout);
            return 0;
        case Action::error:
            std::fprintf(stderr, "parlune: %s\nTry 'parlune --help' for more information.\n",
                         parsed.error.toLocal8Bit().constData());
            return 2;
    }
    return -1;
}

}  // namespace CommandLine
