#include "support/ScriptedHotKeys.h"

ScriptedHotKeys::ScriptedHotKeys() { HotKeys::setShared(this); }

ScriptedHotKeys::~ScriptedHotKeys() { HotKeys::setShared(nullptr); }

QList<ScriptedHotKeys::Live> ScriptedHotKeys::live() const {
    QList<Live> out;
    for (const auto& weak : entries_)
        if (auto entry = weak.lock()) out.append({entry->keyCode, entry->flags});
    return out;
}

bool ScriptedHotKeys::press(quint16 keyCode, quint64 flags) {
    bool any = false;
    for (const auto& weak : std::vector(entries_)) {
        auto entry = weak.lock();
        if (!entry || entry->keyCode != keyCode || entry->flags != flags) continue;
        any = true;
        entry->pressed();
    }
    return any;
}

HotKeys::Grab ScriptedHotKeys::grab(quint16 keyCode, quint64 flags, std::function<void()> pressed) {
    if (taken.contains(qMakePair(keyCode, flags))) return {nullptr, refusal};
    auto entry = std::make_shared<Entry>(Entry{keyCode, flags, std::move(pressed)});
    entries_.push_back(entry);
    return {entry, 0};
}
