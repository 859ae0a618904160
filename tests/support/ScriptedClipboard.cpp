#include "support/ScriptedClipboard.h"

namespace {
const QString plain = QStringLiteral("text/plain");
}

ScriptedClipboard::ScriptedClipboard(Which which) : which_(which) {
    if (which_ == Which::Selection) {
        Clipboard::setSelection(this);
        return;
    }
    Clipboard::setShared(this);
    selection_ = std::make_unique<ScriptedClipboard>(Which::Selection);
}

ScriptedClipboard::~ScriptedClipboard() {
    if (which_ == Which::Selection)
        Clipboard::setSelection(nullptr);
    else
        Clipboard::setShared(nullptr);
}

void ScriptedClipboard::writeElsewhere(const QString& text, const QString& html) {
    ClipboardItem item;
    item.formats.append({plain, text.toUtf8()});
    if (!html.isEmpty()) item.formats.append({QStringLiteral("text/html"), html.toUtf8()});
    items = {item};
    ++count;
}

std::optional<QString> ScriptedClipboard::take() {
    taken = true;
    return text();
}

void ScriptedClipboard::clear() {
    items.clear();
    ++count;
    ++writes;
}

void ScriptedClipboard::setText(const QString& text) {
    ClipboardItem item;
    item.formats.append({plain, text.toUtf8()});
    items = {item};
    taken = false;
    ++count;
    ++writes;
}

void ScriptedClipboard::write(const ClipboardItems& saved) {
    items = saved;
    ++count;
    ++writes;
}

std::optional<QString> ScriptedClipboard::text() {
    for (const ClipboardItem& item : items)
        for (const auto& [format, bytes] : item.formats)
            if (format == plain) return QString::fromUtf8(bytes);
    return std::nullopt;
}
