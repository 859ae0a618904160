#pragma once
// Fixed texts the model is shown, compared character for character with a copy kept in golden/.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

inline QString goldenText(const QString& name) {
    QFile f(QStringLiteral(PARLUNE_SOURCE_DIR "/tests/cleanup/golden/") + name);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no golden file " << name.toStdString();
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// Fails with the first place the two differ, so a one-letter drift is easy to find.
inline void expectGolden(const QString& name, const QString& actual) {
    const QString expected = goldenText(name);
    if (expected == actual) return;
    qsizetype at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    ADD_FAILURE() << name.toStdString() << " differs at character " << at << "\n  golden: …"
                  << expected.mid(std::max<qsizetype>(0, at - 30), 80).toStdString() << "\n  actual: …"
                  << actual.mid(std::max<qsizetype>(0, at - 30), 80).toStdString();
}
