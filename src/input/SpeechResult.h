#pragma once
// One result of the recogniser: a phrase still being heard (volatile) or finished, with its other
// wordings; the first alternative is the text itself.
#include <QString>
#include <QStringList>

struct SpeechResult {
    QString text;
    bool isFinal = false;
    QStringList alternatives;
};
