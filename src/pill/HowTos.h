#pragma once
// The step-by-step guides of the tools, keyed by tool id, with how the user starts each tool right now
// (the talk key and the tool's own shortcut) written in. Nothing is cached: each call reads the settings,
// so a changed shortcut shows at the next drawing.
#include <QList>
#include <QString>
#include <optional>

struct HowStep {
    QString icon;
    QString title;
    QString detail;
};

struct HowTo {
    QString id;
    QString name;
    QString icon;
    QString line;
    QList<HowStep> steps;
    std::optional<QString> tip;
};

namespace HowTos {
// The guide of a tool; none for ids without one ("today", "scratch", "list", "ask", ...).
std::optional<HowTo> get(const QString& id);
// The talk key as key caps run together.
QString talk();
// How the tool is started from the keyboard.
QString key(const QString& id);
}  // namespace HowTos
