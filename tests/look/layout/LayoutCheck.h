#pragma once
// Finds text a person could not read whole: a label or button whose text needs more room than it has,
// one cut off by a parent (a card wider than its page, a row taller than its box), and one painted over
// by a later widget. A label that shortens its own text with "…" to fit passes, as its text then fits.
// Texts painted in a graphics view (a chart's labels) must show whole, apart and inside the view.
#include <QString>
#include <QStringList>

class QWidget;

namespace LayoutCheck {

// The name a widget is known by in a report: its object or accessible name, else its class, with its
// text; and the chain of its parents' classes up to `root`.
QString describe(const QWidget* widget, const QWidget* root);

// One line for each text shown in part only, among the visible widgets under `root`.
QStringList clipped(const QWidget* root);

}  // namespace LayoutCheck
