#pragma once
// Small readers for what an installed or packaged tree holds: a program's output, an ELF file's
// sections and hardening, the libraries the loader cannot find.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

// What of Debian's hardening the ELF file lacks: "bindnow" (relocations resolved at start, read-only
// after), "stackprotector" (__stack_chk_fail called), "fortify" (a checked *_chk function called).
inline QStringList hardeningMissing(const QString& file) {
    QStringList missing;
    const Run dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), file});
    const bool now = dynamic.out.contains(QStringLiteral("BIND_NOW")) ||
                     dynamic.out.contains(QRegularExpression(QStringLiteral("FLAGS_1.*\\bNOW\\b")));
    if (dynamic.status != 0 || !now) missing << QStringLiteral("bindnow");
    const Run symbols = run(QStringLiteral("readelf"), {QStringLiteral("--dyn-syms"), QStringLiteral("-W"), file});
    if (symbols.status != 0 || !symbols.out.contains(QStringLiteral("__stack_chk_fail")))
        missing << QStringLiteral("stackprotector");
    if (symbols.status != 0 || !symbols.out.contains(QRegularExpression(QStringLiteral("__\\w+_chk\\b"))))
        missing << QStringLiteral("fortify");
    return missing;
}

// Whether the file's bytes hold `text` (a folder's path compiled in, say) as UTF-8 or as UTF-16, the
// form a QStringLiteral is stored in.
inline bool holds(const QString& file, const QString& text) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    const QByteArray wide(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes.contains(text.toUtf8()) || bytes.contains(wide);
}

// Each place the file's bytes hold `text` as UTF-8, with what follows it up to the string's end (a NUL);
// a UTF-16 copy of `text` counts as the text alone.
inline QStringList textsFrom(const QString& file, const QString& text) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    QStringList found;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype at = bytes.indexOf(utf8); at >= 0;) {
        qsizetype end = bytes.indexOf('\0', at);
        if (end < 0) end = bytes.size();
        found << QString::fromUtf8(bytes.mid(at, end - at));
        at = bytes.indexOf(utf8, end);
    }
    const QByteArray wide(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (bytes.contains(wide)) found << text;
    return found;
}

}  // namespace Installed
