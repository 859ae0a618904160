#include "support/ScriptedKeyWatch.h"

#include "platform/Keys.h"

quint64 ScriptedKeyWatch::flags() const {
    quint64 flags = 0;
    for (quint16 code : held_) flags |= KeyFlag::forKey(code);
    return flags;
}

void ScriptedKeyWatch::press(quint16 keyCode, const QString& text) {
    KeyEvent event;
    event.keyCode = keyCode;
    event.down = true;
    event.repeat = held_.contains(keyCode);
    event.text = text;
    held_.insert(keyCode);
    really_.insert(keyCode);
    event.flags = flags();
    deliver(event);
}

void ScriptedKeyWatch::release(quint16 keyCode) {
    KeyEvent event;
    event.keyCode = keyCode;
    held_.remove(keyCode);
    really_.remove(keyCode);
    event.flags = flags();
    deliver(event);
}

void ScriptedKeyWatch::tap(quint16 keyCode, const QString& text) {
    press(keyCode, text);
    release(keyCode);
}

void ScriptedKeyWatch::releaseUnseen(quint16 keyCode) { really_.remove(keyCode); }

void ScriptedKeyWatch::deliver(const KeyEvent& event) {
    if (unavailable) return;
    const auto handlers = handlers_;
    for (const auto& weak : handlers)
        if (auto handler = weak.lock()) (*handler)(event);
}

KeyWatch::Handle ScriptedKeyWatch::watch(Handler handler) {
    auto shared = std::make_shared<Handler>(std::move(handler));
    handlers_.push_back(shared);
    return shared;
}

void ScriptedKeyWatch::click(int button) {
    if (unavailable) return;
    const auto handlers = clickHandlers_;
    for (const auto& weak : handlers)
        if (auto handler = weak.lock()) (*handler)(button);
}

KeyWatch::Handle ScriptedKeyWatch::watchClicks(std::function<void(int button)> handler) {
    auto shared = std::make_shared<std::function<void(int)>>(std::move(handler));
    clickHandlers_.push_back(shared);
    return shared;
}

int ScriptedKeyWatch::watches() const {
    int count = 0;
    for (const auto& weak : handlers_) count += !weak.expired();
    return count;
}

KeyboardState ScriptedKeyWatch::state() {
    KeyboardState state;
    state.keys = really_;
    for (quint16 code : really_) state.flags |= KeyFlag::forKey(code);
    return state;
}

KeyWatch::Handle ScriptedKeyWatch::swallow(quint16 keyCode, quint64 flags) {
    ++swallowCalls;
    if (unavailable || refuseSwallow) return nullptr;
    auto grab = std::make_shared<Swallowed>(Swallowed{keyCode, flags});
    swallowed_.push_back(grab);
    return grab;
}

QList<ScriptedKeyWatch::Swallowed> ScriptedKeyWatch::swallowed() const {
    QList<Swallowed> list;
    for (const auto& weak : swallowed_)
        if (auto grab = weak.lock()) list.append(*grab);
    return list;
}
