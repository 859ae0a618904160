#pragma once
// The main window's pages, one per sidebar entry, in sidebar order. Each has a stored name (`raw`),
// which is also the page's title.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class Pane { home, pill, tools, translate, shots, recordings, sign, meetings, words, metrics, settings };

namespace Panes {
const QList<Pane>& all();
QString raw(Pane pane);
std::optional<Pane> fromRaw(const QString& raw);
// The page's sidebar icon: a freedesktop icon name.
QString icon(Pane pane);
// The tools whose how-to guides the page offers, in the order they are opened; empty for none.
QStringList howTo(Pane pane);
}  // namespace Panes
