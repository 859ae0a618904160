#pragma once
// Showing a file to the user: the file manager opens its folder with the file selected.
#include <QString>

namespace FileReveal {
// Selects the file in the file manager (over D-Bus), else opens its folder.
void show(const QString& path);
}  // namespace FileReveal
