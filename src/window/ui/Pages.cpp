#include "window/ui/Pages.h"

#include <QList>
#include <utility>

#include "window/ui/PlaceholderPage.h"

namespace {

using Factory = QWidget* (*)(QWidget* parent);

// One line per page that exists, e.g. {Pane::home, [](QWidget* p) -> QWidget* { return new HomePane(p); }}.
const QList<std::pair<Pane, Factory>>& pages() {
    static const QList<std::pair<Pane, Factory>> table = {};
    return table;
}

Factory factory(Pane pane) {
    for (const auto& [p, make] : pages())
        if (p == pane) return make;
    return nullptr;
}

}  // namespace

namespace Pages {

QWidget* build(Pane pane, QWidget* parent) {
    if (Factory make = factory(pane)) return make(parent);
    return new PlaceholderPage(Panes::raw(pane), parent);
}

bool isBuilt(Pane pane) { return factory(pane) != nullptr; }

}  // namespace Pages
