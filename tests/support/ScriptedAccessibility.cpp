#include "support/ScriptedAccessibility.h"

ScriptedElement::ScriptedElement(AxRole role, std::optional<QString> value)
    : scriptedRole(role), text(std::move(value)) {
    if (text) range = AxTextRange{int(text->size()), 0};
}

std::shared_ptr<ScriptedElement> ScriptedElement::make(AxRole role, std::optional<QString> text) {
    return std::make_shared<ScriptedElement>(role, std::move(text));
}

void ScriptedElement::select(const QString& part) {
    const int at = text ? int(text->indexOf(part)) : -1;
    range = AxTextRange{qMax(0, at), at < 0 ? 0 : int(part.size())};
}

std::optional<QString> ScriptedElement::selectedText() const {
    if (!text || !range) return std::nullopt;
    return text->mid(range->location, range->length);
}

bool ScriptedElement::setSelectedText(const QString& replacement) {
    ++sets;
    if (setHook) return setHook(replacement);
    if (onSet == OnSet::Refuse || !text || !range) return false;
    if (onSet == OnSet::Apply) {
        text->replace(range->location, range->length, replacement);
        range = AxTextRange{range->location + int(replacement.size()), 0};
    }
    return true;
}

bool ScriptedElement::setSelectedRange(const AxTextRange& newRange) {
    if (!rangeSettable || !text || newRange.location < 0 || newRange.length < 0 ||
        newRange.location + newRange.length > text->size())
        return false;
    range = newRange;
    return true;
}

ScriptedAccessibility::ScriptedAccessibility() { Accessibility::setShared(this); }

ScriptedAccessibility::~ScriptedAccessibility() { Accessibility::setShared(nullptr); }

void ScriptedAccessibility::focusOn(qint64 pid, const AxRef& element) {
    focus[pid] = AxFocus{AxFocus::Status::Found, element};
    focusedWindow[pid] = true;
    system = element;
}

AxFocus ScriptedAccessibility::focused(qint64 pid) {
    ++calls;
    return focus.value(pid, AxFocus{AxFocus::Status::Failed, nullptr});
}

bool ScriptedAccessibility::hasFocusedWindow(qint64 pid) {
    ++calls;
    return focusedWindow.value(pid, false);
}

AxRef ScriptedAccessibility::systemFocused() {
    ++calls;
    return system;
}
