#pragma once
// A kept result for the tools' tests: made at a fixed time, from the product itself unless told.
#include <QTimeZone>
#include <QUuid>

#include "core/Capture.h"

inline Capture sampleCapture(const QString& raw, const QString& text, const QString& app = QStringLiteral("Parlune"),
                             const QString& mode = QStringLiteral("proofread")) {
    Capture c;
    c.id = QUuid::createUuid();
    c.at = QDateTime(QDate(2026, 12, 14), QTime(14, 54), QTimeZone::utc());
    c.app = app;
    c.raw = raw;
    c.text = text;
    c.mode = mode;
    return c;
}
