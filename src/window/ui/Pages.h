#pragma once
// The registry of the main window's pages: which widget each sidebar entry shows. A page not built yet
// is a placeholder bearing its own name; giving a page its real widget is one line in Pages.cpp.
#include "window/Pane.h"

class QWidget;

namespace Pages {
// A new page for `pane`, owned by `parent`. Each call builds it afresh: pages keep nothing of their own.
QWidget* build(Pane pane, QWidget* parent = nullptr);
// Whether `pane` has a real page yet.
bool isBuilt(Pane pane);
}  // namespace Pages
