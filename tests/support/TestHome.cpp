#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Log.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "linux/process/PrivateNetwork.h"

namespace {
std::unique_ptr<QTemporaryDir> current;
QString base;
std::string baseOnDisk;

// The folders go at exit without Qt: a store's save thread may still be writing into them then, and a
// failed removal would make Qt warn after its own globals are gone, which crashes the process.
void removeBase() {
    std::error_code ignored;
    std::filesystem::remove_all(baseOnDisk, ignored);
}

void setenvQ(const char* name, const QString& value) { ::setenv(name, QFile::encodeName(value).constData(), 1); }
}  // namespace

namespace TestHome {

void install() {
    // One parent per process, under the real temporary folder; each test case gets a child of it.
    static QTemporaryDir parent(QDir::tempPath() + QStringLiteral("/parlune-test-XXXXXX"));
    parent.setAutoRemove(false);
    base = parent.path();
    baseOnDisk = QFile::encodeName(base).toStdString();
    static const bool registered = std::atexit(removeBase) == 0;
    (void)registered;
    QStandardPaths::setTestModeEnabled(false);
    // The program finds its helper beside itself; a test program is elsewhere in the build tree.
    PrivateNetwork::useBuiltHelper(QStringLiteral(PARLUNE_BINARY_DIR "/src/app/parlune-isolate"));
    // The programs the tests start (parlune under the sanitizers) leave out the speech library's leaks.
    if (!std::getenv("LSAN_OPTIONS"))
        ::setenv("LSAN_OPTIONS", "suppressions=" PARLUNE_SOURCE_DIR "/tests/support/leaks.supp", 1);
    renew();
}

void renew() {
    if (current) SLog::flush();
    current = std::make_unique<QTemporaryDir>(base + QStringLiteral("/home-XXXXXX"));
    current->setAutoRemove(false);
    const QString root = current->path();
    for (const char* sub : {"data", "config", "tmp"}) QDir(root).mkpath(QString::fromLatin1(sub));
    setenvQ("HOME", root);
    setenvQ("XDG_DATA_HOME", root + QStringLiteral("/data"));
    setenvQ("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    setenvQ("TMPDIR", root + QStringLiteral("/tmp"));
    SLog::resetForTests();
    Paths::resetForTests();
    Settings::shared().resetForTests();
}

QString root() { return current ? current->path() : QString(); }

QStringList logLines() {
    SLog::flush();
    QFile file(QDir(Paths::dir()).filePath(QStringLiteral("parlune.log")));
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int blank = line.indexOf(QLatin1Char(' '));
        // Continuation lines of a multi-line message carry no stamp.
        lines << (blank > 0 && line.at(blank - 1) == QLatin1Char('Z') ? line.mid(blank + 1) : line);
    }
    return lines;
}

QStringList logLinesStarting(const QString& prefix) {
    QStringList out;
    for (const QString& line : logLines())
        if (line.startsWith(prefix)) out.append(line);
    return out;
}

}  // namespace TestHome
