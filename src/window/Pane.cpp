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

QString icon(Pane pane) {
    switch (pane) {
        case Pane::home:
            return QStringLiteral("go-home-symbolic");
        case Pane::pill:
            return QStringLiteral("view-app-grid-symbolic");
        case Pane::tools:
            return QStringLiteral("tools-check-spelling-symbolic");
        case Pane::translate:
            return QStringLiteral("preferences-desktop-locale-symbolic");
        case Pane::shots:
            return QStringLiteral("applets-screenshooter-symbolic");
        case Pane::recordings:
            return QStringLiteral("media-record-symbolic");
        case Pane::sign:
            return QStringLiteral("document-edit-symbolic");
        case Pane::meetings:
            return QStringLiteral("system-users-symbolic");
        case Pane::words:
            return QStringLiteral("accessories-dictionary-symbolic");
        case Pane::metrics:
            return QStringLiteral("x-office-spreadsheet-symbolic");
        case Pane::settings:
            return QStringLiteral("preferences-system-symbolic");
    }
    return {};
}

QStringList howTo(Pane pane) {
    switch (pane) {
        case Pane::home:
            return {QStringLiteral("pill"), QStringLiteral("talk")};
        case Pane::pill:
            return {QStringLiteral("pill")};
        case Pane::tools:
            return {QStringLiteral("proofread"), QStringLiteral("crux"), QStringLiteral("massage")};
        case Pane::translate:
            return {QStringLiteral("translate")};
        case Pane::shots:
            return {QStringLiteral("shot"), QStringLiteral("grab")};
        case Pane::recordings:
            return {QStringLiteral("screenrec")};
        case Pane::meetings:
            return {QStringLiteral("meetings")};
        case Pane::sign:
        case Pane::words:
        case Pane::metrics:
        case Pane::settings:
            return {};
    }
    return {};
}

std::optional<Pane> fromRaw(const QString& text) {
    for (Pane p : all())
        if (raw(p) == text) return p;
    return std::nullopt;
}

}  // namespace Panes
