#pragma once
// Where the main window reaches the how-to guides, which live in the pill subsystem: the button that opens
// a page's guides and the overlay that shows them. Until that subsystem installs its own, nothing is shown.
#include <QStringList>
#include <functional>

class QWidget;

namespace HowToSeam {
// Makes the button for a page's tool ids (never called with an empty list).
using Button = std::function<QWidget*(const QStringList& ids, QWidget* parent)>;
// Makes the overlay laid over the whole window.
using Overlay = std::function<QWidget*(QWidget* parent)>;

void install(Button button, Overlay overlay);
// Null when none is installed.
QWidget* button(const QStringList& ids, QWidget* parent);
QWidget* overlay(QWidget* parent);
}  // namespace HowToSeam
