#include "input/EditKeys.h"

#include "platform/Apps.h"
#include "platform/KeySender.h"
#include "platform/Keys.h"

namespace {
bool shortcut(quint16 key, quint64 tag) {
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    const quint64 flags = KeyFlag::Control | (front && Apps::isTerminal(*front) ? KeyFlag::Shift : 0);
    return KeySender::shared().send(key, flags, tag);
}
}  // namespace

namespace EditKeys {
bool paste(quint64 tag) { return shortcut(Keys::V, tag); }
bool copy() { return shortcut(Keys::C, 0); }
}  // namespace EditKeys
