#include "app/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/Files.h"

QString LoginItem::entryPath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("autostart/parlune.desktop"));
}

bool LoginItem::enabled() {
    const std::optional<QByteArray> bytes = Files::read(entryPath());
    if (!bytes) return false;
    bool ours = false;
    for (const QByteArray& raw : bytes->split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
        if (line.startsWith("Exec=")) ours = true;
    }
    return ours;
}

QString LoginItem::execLine(const QString& program) {
    // Inside the quotes ", `, $ and \ are escaped with a backslash; then the value's own escaping doubles
    // every backslash once more.
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

bool LoginItem::enable(const QString& program) {
    QDir().mkpath(QFileInfo(entryPath()).absolutePath());
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Parlune\n");
    text += QStringLiteral("Comment=Dictation that stays on this computer\n");
    text += QStringLiteral("Exec=") + execLine(program) + u'\n';
    text += QStringLiteral("Icon=parlune\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    return Files::writeAtomic(entryPath(), text.toUtf8());
}

bool LoginItem::disable() {
    const QString path = entryPath();
    return !QFile::exists(path) || QFile::remove(path);
}
