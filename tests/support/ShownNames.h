#pragma once
// What a program's active window shows, read through the accessibility bus as a screen reader would:
// every element with a name (a label's text, a button's caption) and where it is on the screen. Header
// only: a test that uses it links the accessibility service (parlune_linux_atspi).
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/Accessibility.h"

namespace ShownNames {

struct Shown {
    QString name;
    QRect frame;
};

inline QList<Shown> all(qint64 pid) {
    QList<Shown> out;
    const AxRef window = Accessibility::shared().activeWindow(pid);
    if (!window) return out;
    std::function<void(const AxRef&, int)> walk = [&](const AxRef& e, int depth) {
        if (depth > 40) return;
        const QString name = e->title();
        if (!name.isEmpty()) out.append({name, e->frame().value_or(QRect())});
        for (const AxRef& child : e->children(400)) walk(child, depth + 1);
    };
    walk(window, 0);
    return out;
}

inline QStringList names(qint64 pid) {
    QStringList out;
    for (const Shown& s : all(pid)) out << s.name;
    return out;
}

// The first element of that name that takes up room on the screen.
inline std::optional<Shown> find(qint64 pid, const QString& name) {
    for (const Shown& s : all(pid))
        if (s.name == name && s.frame.width() > 0) return s;
    return std::nullopt;
}

}  // namespace ShownNames
