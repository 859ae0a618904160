#include "input/TalkKey.h"

#include <QHash>

#include "core/Settings.h"
#include "platform/KeyWatch.h"
#include "platform/Keys.h"

namespace {

struct Modifier {
    quint64 flag;
    const char* cap;
};

// In the order caps are listed. Command is the Super key and Option the Alt key here; each is written
// as the word on a PC keyboard's key.
const Modifier modifiers[] = {
    {KeyFlag::Function, "Fn"}, {KeyFlag::Control, "Ctrl"},  {KeyFlag::Option, "Alt"},
    {KeyFlag::Shift, "Shift"}, {KeyFlag::Command, "Super"},
};

const QString shiftCommand = QStringLiteral("shiftCommand");
const QString rightOption = QStringLiteral("rightOption");
const QString fn = QStringLiteral("fn");

// A plain decimal number, as the setting writes it; none for empty text, signs other than a leading
// "+", or anything else.
std::optional<quint64> decimal(QStringView text) {
    if (text.startsWith(u'+')) text = text.mid(1);
    if (text.isEmpty()) return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// The parts of a custom string ("custom" first, at least three parts), or none.
std::optional<QStringList> custom(const QString& raw) {
    QStringList parts = raw.split(u'|', Qt::KeepEmptyParts);
    if (parts.size() < 3 || parts[0] != QLatin1String("custom")) return std::nullopt;
    return parts;
}

}  // namespace

quint64 TalkKey::mods() const {
    if (raw_ == shiftCommand) return KeyFlag::Shift | KeyFlag::Command;
    const auto parts = custom(raw_);
    if (!parts) return 0;
    return decimal((*parts)[1]).value_or(0) & KeyFlag::Watched;
}

std::optional<quint16> TalkKey::keyCode() const {
    const auto parts = custom(raw_);
    if (!parts) return std::nullopt;
    const auto code = decimal((*parts)[2]);
    // A hand-edited code beyond the 16-bit range names no key.
    if (!code || *code > 0xFFFF) return std::nullopt;
    return quint16(*code);
}

std::optional<QString> TalkKey::keyLabel() const {
    const QStringList parts = raw_.split(u'|', Qt::KeepEmptyParts);
    if (parts.size() < 4 || parts[3].isEmpty()) return std::nullopt;
    return parts[3];
}

TalkKey TalkKey::fromSetting(const QString& raw) { return raw.isEmpty() ? TalkKey() : TalkKey(raw); }

const QList<TalkKey>& TalkKey::presets() {
    static const QList<TalkKey> keys = {TalkKey(shiftCommand), TalkKey(rightOption)};
    return keys;
}

TalkKey TalkKey::stored() { return fromSetting(Settings::shared().string(QStringLiteral("hotkey"))); }

QString TalkKey::name() const {
    if (raw_ == rightOption) return QStringLiteral("Right Alt");
    if (raw_ == fn) return QStringLiteral("Fn");
    QStringList names = modifierCaps(mods());
    if (auto label = keyLabel()) names << *label;
    return written(names);
}

QString TalkKey::written(const QStringList& caps) { return caps.join(QStringLiteral(" + ")); }

QStringList TalkKey::modifierCaps(quint64 flags) {
    QStringList caps;
    for (const Modifier& m : modifiers)
        if (flags & m.flag) caps << QString::fromUtf8(m.cap);
    return caps;
}

QStringList TalkKey::caps() const {
    if (raw_ == rightOption) return {QStringLiteral("Right Alt")};
    if (raw_ == fn) return {QStringLiteral("Fn")};
    QStringList caps = modifierCaps(mods());
    if (auto label = keyLabel()) caps << *label;
    if (caps.isEmpty()) caps << QStringLiteral("?");
    return caps;
}

QString TalkKey::label(const KeyEvent& event) {
    static const QHash<quint16, QString> named = {
        {Keys::Space, "Space"},    {Keys::Return, "Return"},
        {Keys::Tab, "Tab"},        {Keys::Delete, "Delete"},
        {Keys::Escape, "Esc"},     {Keys::KeypadEnter, "Enter"},
        {Keys::F1, "F1"},          {Keys::F2, "F2"},
        {Keys::F3, "F3"},          {Keys::F4, "F4"},
        {Keys::F5, "F5"},          {Keys::F6, "F6"},
        {Keys::F7, "F7"},          {Keys::F8, "F8"},
        {Keys::F9, "F9"},          {Keys::F10, "F10"},
        {Keys::F11, "F11"},        {Keys::F12, "F12"},
        {Keys::F13, "F13"},        {Keys::F14, "F14"},
        {Keys::F15, "F15"},        {Keys::F16, "F16"},
        {Keys::F17, "F17"},        {Keys::F18, "F18"},
        {Keys::F19, "F19"},        {Keys::F20, "F20"},
        {Keys::LeftArrow, "←"},    {Keys::RightArrow, "→"},
        {Keys::DownArrow, "↓"},    {Keys::UpArrow, "↑"},
        {Keys::PageUp, "Page Up"}, {Keys::PageDown, "Page Down"},
        {Keys::Home, "Home"},      {Keys::End, "End"},
    };
    if (auto it = named.find(event.keyCode); it != named.end()) return *it;
    if (event.text.isEmpty()) return QStringLiteral("?");
    return event.text.toUpper();
}
