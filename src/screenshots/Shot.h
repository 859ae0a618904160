#pragma once
// One kept picture: a file in the screenshots folder and its record in shots.json.
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

struct Shot {
    QUuid id;
    QDateTime at;                           // when it was taken or imported (UTC)
    QString kind = QStringLiteral("shot");  // "shot" (screenshot or imported picture) or "text" (a text grab)
    QString file;                           // picture file name inside the screenshots folder
    std::optional<QString> original;        // the untouched picture the editor keeps on its first save
    QString text;                           // the words read in the picture; empty until read
    QString app;                            // the application in front when it was taken, or "Imported · <name>"
    int width = 0;
    int height = 0;
    bool starred = false;
    QString note;

    static Shot make();  // a new record with a fresh identifier, dated now
    bool operator==(const Shot&) const = default;
};
