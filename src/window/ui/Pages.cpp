#include "window/ui/Pages.h"

#include <QList>
#include <utility>

#include "meetings/ui/MeetingsPane.h"
#include "pill/ui/PillToolsPane.h"
#include "screenrec/ui/RecordingsPane.h"
#include "screenshots/ui/ShotsPane.h"
#include "settings/ui/SettingsPane.h"
#include "signing/ui/SignPane.h"
#include "texttools/ui/ToolsPane.h"
#include "texttools/ui/TranslatePane.h"
#include "window/ui/HomePane.h"
#include "window/ui/MetricsPane.h"
#include "window/ui/PlaceholderPage.h"
#include "window/ui/YourWordsPane.h"

namespace {

using Factory = QWidget* (*)(QWidget* parent);

// One line per page that exists, e.g. {Pane::home, [](QWidget* p) -> QWidget* { return new HomePane(p); }}.
const QList<std::pair<Pane, Factory>>& pages() {
    static const QList<std::pair<Pane, Factory>> table = {
        {Pane::home, [](QWidget* p) -> QWidget* { return new HomePane(p); }},
        {Pane::pill, [](QWidget* p) -> QWidget* { return new PillToolsPane(p); }},
        {Pane::recordings, [](QWidget* p) -> QWidget* { return new RecordingsPane(p); }},
        {Pane::words, [](QWidget* p) -> QWidget* { return new YourWordsPane(p); }},
        {Pane::sign, [](QWidget* p) -> QWidget* { return new SignPane(p); }},
        {Pane::metrics, [](QWidget* p) -> QWidget* { return new MetricsPane(p); }},
        {Pane::settings, [](QWidget* p) -> QWidget* { return new SettingsPane(p); }},
        {Pane::shots, [](QWidget* p) -> QWidget* { return new ShotsPane(p); }},
        {Pane::tools, [](QWidget* p) -> QWidget* { return new ToolsPane(p); }},
        {Pane::translate, [](QWidget* p) -> QWidget* { return new TranslatePane(p); }},
        {Pane::meetings, [](QWidget* p) -> QWidget* { return new MeetingsPane(p); }},
    };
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
