#include "input/EditKeys.h"

#include "platform/KeySender.h"
#include "platform/Keys.h"

namespace EditKeys {

bool paste(const std::optional<RunningApp>& front, quint64 tag) {
    switch (front ? Apps::terminalPaste(*front) : TerminalPaste::NotATerminal) {
        case TerminalPaste::ShiftInsert:
            return KeySender::shared().send(Keys::Help, KeyFlag::Shift, tag);
        case TerminalPaste::ControlShiftV:
            return KeySender::shared().send(Keys::V, KeyFlag::Control | KeyFlag::Shift, tag);
        case TerminalPaste::NotATerminal:
            break;
    }
    return KeySender::shared().send(Keys::V, KeyFlag::Control, tag);
}

bool copiesBySelection(const std::optional<RunningApp>& front) {
    return front && Apps::terminalPaste(*front) == TerminalPaste::ShiftInsert;
}

bool copy(const std::optional<RunningApp>& front) {
    if (copiesBySelection(front)) return false;
    const quint64 flags = KeyFlag::Control | (front && Apps::isTerminal(*front) ? KeyFlag::Shift : 0);
    return KeySender::shared().send(Keys::C, flags, 0);
}

}  // namespace EditKeys
