#pragma once
// What the stand-in server programs write about themselves for the tests that start them: their
// process number in a list of starts, and a record file "<pid>.json" in PARLUNE_STANDIN_DIR.
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace StandInRecord {

// The argument list of process `pid`, empty when it cannot be read.
inline QStringList commandLine(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    if (bytes.endsWith('\0')) bytes.chop(1);
    QStringList out;
    for (const QByteArray& part : bytes.split('\0')) out.append(QString::fromUtf8(part));
    return out;
}

inline nlohmann::json list(const QStringList& items) {
    nlohmann::json out = nlohmann::json::array();
    for (const QString& item : items) out.push_back(item.toStdString());
    return out;
}

// True once process `pid` has really stopped (a stop signal takes effect when it next runs, and a
// terminate signal sent before then still ends it).
inline bool stopped(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && stat[close + 2] == 'T';
}

// Writes `record` whole as "<pid>.json" in `folder` (nothing when there is no folder).
inline void save(const QString& folder, const nlohmann::json& record) {
    if (folder.isEmpty()) return;
    QSaveFile file(folder + QStringLiteral("/%1.json").arg(::getpid()));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QByteArray::fromStdString(record.dump()));
    file.commit();
}

// Adds this process's number as a line of `starts` in `folder`.
inline void noteStart(const QString& folder, const QString& starts) {
    if (folder.isEmpty()) return;
    QFile file(folder + QLatin1Char('/') + starts);
    if (file.open(QIODevice::Append)) file.write(QByteArray::number(::getpid()) + '\n');
}

}  // namespace StandInRecord
