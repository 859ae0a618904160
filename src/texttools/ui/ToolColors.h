#pragma once
// The fixed colours of the tool pages, their archive rows and the mode buttons. Each follows the light or
// dark appearance it is drawn in.
#include "look/Theme.h"
#include "texttools/ToolMode.h"

namespace ToolColors {
const DynamicColor& green();  // the app's accent
const DynamicColor& ivory();
const DynamicColor& ivoryInk();
const DynamicColor& ivoryAccent();
const DynamicColor& ivoryEdge();
// The colour of a mode on the page: green for Proofread, ivoryAccent for Crux.
const DynamicColor& of(ToolMode mode);
}  // namespace ToolColors
