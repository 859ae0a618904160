#pragma once
// The desktop icon that draws each symbol name the tools, bands and tray carry (freedesktop names of the
// icon theme); a name without one is passed on as it is.
#include <QString>

namespace PillIcons {
QString themeName(const QString& symbol);
}
