#include "window/Pane.h"

namespace Panes {

const QList<Pane>& all() {
    static const QList<Pane> list = {Pane::home,  Pane::pill,       Pane::tools,   Pane::translate,
                                     Pane::shots, Pane::recordings, Pane::sign,    Pane::meetings,
                                     Pane::words, Pane::metrics,    Pane::settings};
    return list;
}

QString raw(Pane pane) {
    switch (pane) {
        case Pane::home:
            return QStringLiteral("Home");
        case Pane::pill:
            return QStringLiteral("Pill tools");
        case Pane::tools:
            return QStringLiteral("Proofread & Crux");
        case Pane::translate:
            return QStringLiteral("Translate");
        case Pane::shots:
            return QStringLiteral("Screenshots");
        case Pane::recordings:
            return QStringLiteral("Screen recordings");
        case Pane::sign:
            return QStringLiteral("Sign");
        case Pane::meetings:
            return QStringLiteral("Meetings");
        case Pane::words:
            return QStringLiteral("Your words");
        case Pane::metrics:
            return QStringLiteral("Metrics");
        case Pane::settings:
            return QStringLiteral("Settings");
    }
    return {};
}

std::optional<Pane> fromRaw(const QString& text) {
    for (Pane p : all())
        if (raw(p) == text) return p;
    return std::nullopt;
}

}  // namespace Panes
