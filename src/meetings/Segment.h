#pragma once
// One transcript line: who spoke, where it starts in the audio (seconds) and what was said.
#include <QString>
#include <QUuid>

struct Segment {
    QUuid id;
    QString speaker;
    double start = 0;
    QString text;

    bool operator==(const Segment&) const = default;
};
