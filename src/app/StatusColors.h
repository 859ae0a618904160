#pragma once
// The system colours the status panel and the tray icon use.
#include <QColor>

namespace StatusColors {
inline QColor red() { return QColor(255, 59, 48); }
inline QColor orange() { return QColor(255, 149, 0); }
inline QColor grey() { return QColor(142, 142, 147); }
}  // namespace StatusColors
