#pragma once
// Small readers for what an installed or packaged tree holds: a program's output, an ELF file's
// sections, the libraries the loader cannot find.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Installed {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

inline Run run(const QString& program, const QStringList& args, int timeoutMs = 240000) {
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000)) {
        r.err = program + QStringLiteral(" did not start");
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = program + QStringLiteral(" did not finish");
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Whether the file still carries debug information (an unstripped binary is several times larger).
inline bool hasDebugSections(const QString& file) {
    const Run r = run(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), file});
    return r.status != 0 || r.out.contains(QStringLiteral(".debug_")) || r.out.contains(QStringLiteral(".symtab"));
}

// The shared libraries the loader cannot find for `file` ("not found" lines of ldd).
inline QStringList missingLibraries(const QString& file) {
    const Run r = run(QStringLiteral("ldd"), {file});
    QStringList missing;
    for (const QString& line : r.out.split(u'\n'))
        if (line.contains(QStringLiteral("not found"))) missing << line.trimmed();
    if (r.status != 0) missing << QStringLiteral("ldd failed: ") + r.err;
    return missing;
}

}  // namespace Installed
