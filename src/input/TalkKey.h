#pragma once
// The talk-key setting as one string ("shiftCommand", "rightOption", "fn" or
// "custom|<flags>|<key code or -1>|<label>") and everything derived from it. Modifier flags and key codes
// are the program's key space (platform/Keys.h).
#include <QString>
#include <QStringList>
#include <optional>

struct KeyEvent;

class TalkKey {
public:
    // The caller turns an absent or empty setting into "shiftCommand".
    explicit TalkKey(QString raw = QStringLiteral("shiftCommand")) : raw_(std::move(raw)) {}

    // The talk key the user chose: the setting `hotkey`, where absent or empty means "shiftCommand".
    // The one reader every part uses.
    static TalkKey stored();
    // The same rule for a value in hand (a menu item's, a page's).
    static TalkKey fromSetting(const QString& raw);
    // The ready-made talk keys offered for picking, in order. Fn is not among them: it sends no key
    // event on this system, so a talk key on it would never fire.
    static const QList<TalkKey>& presets();

    const QString& raw() const { return raw_; }
    // Display name, such as "Shift + Super" (the Linux words for the modifier keys): its caps written
    // out, as every text that names a key writes them.
    QString name() const;
    // Labels of the key caps to draw; never empty ("?" when nothing is named).
    QStringList caps() const;

    // The one way keys are written in texts: caps joined by " + " ("Ctrl + Shift + F").
    static QString written(const QStringList& caps);
    // The caps of held modifier flags, in the one order every part shows them: Fn, Ctrl, Alt, Shift,
    // Super.
    static QStringList modifierCaps(quint64 flags);
    // Modifier flags (within the watched five).
    quint64 mods() const;
    // The ordinary key of the chord; none for a modifier-only chord.
    std::optional<quint16> keyCode() const;
    std::optional<QString> keyLabel() const;

    bool operator==(const TalkKey& other) const { return raw_ == other.raw_; }

    // Names the key of a key-down event, for recorders building the custom form.
    static QString label(const KeyEvent& event);

private:
    QString raw_;
};
