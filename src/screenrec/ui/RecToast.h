#pragma once
// A short notice floating at the top of the screen: a title, a detail line, gone after a few seconds.
#include <QString>

namespace RecToast {
// `settings`: a notice that points at a setting to change stays 12 s instead of 4.
void show(const QString& title, const QString& detail, bool settings = false);
}  // namespace RecToast
