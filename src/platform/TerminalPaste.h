#pragma once
// How a terminal takes a paste with its default key bindings: Shift+Insert, which pastes the primary
// selection, or Control+Shift+V, which pastes the clipboard; NotATerminal for every other application.
enum class TerminalPaste { NotATerminal, ShiftInsert, ControlShiftV };
