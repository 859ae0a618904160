/*
 * Reads the shortcut strings kept in the settings and turns them into hot keys, watcher entries
 * and readable key names. A tool's string comes from raw(); parse(), rcCode() and TalkKey take its
 * different forms apart. keysOf() reduces each form to one comparable text, from which owners()
 * decides who gets keys that several tools share. registerAll() applies that decision, and
 * announce() tells listeners that the shortcuts have changed. Only the tool tables are kept
 * between calls, so a change of settings or switches shows at the next call.
 */
#include "pill/ToolKeys.h"

#include "core/AppNotices.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "pill/PillTools.h"
#include "pill/RightCommand.h"
#include "platform/Keys.h"
#include "hotkeys/GlobalShortcut.h"

namespace ToolKeys {
namespace {

// A plain unsigned decimal number.
std::optional<quint64> decimal(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // Checked digit by digit because toULongLong also accepts spaces around the number. A number
    // too large for 64 bits passes here and is caught by ok.
    for (QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const quint64 n = text.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString pillToolKey(const QString& id) { return QStringLiteral("toolKey.") + id; }

bool switchedOn(const QString& id) { return id == QLatin1String("pill") || PillTools::isOn(id); }

// For each tool that can fire, the first tool in the table's order with the same keys.
QMap<QString, QString> owners() {
    QMap<QString, QString> byKeys;  // keys → the first tool on them
    QMap<QString, QString> out;     // tool → the tool that has its keys
    for (const Def& d : all()) {
        // A tool that is switched off claims nothing, so a later tool with the same keys gets
        // them.
        if (!switchedOn(d.id)) continue;
        const std::optional<QString> keys = keysOf(raw(d.id));
        if (!keys) continue;
        const auto first = byKeys.constFind(*keys);
        // With proofread and crux on the same keys, both map to proofread: crux is listed, but not
        // as its own owner.
        out.insert(d.id, first == byKeys.constEnd() ? d.id : *first);
        if (first == byKeys.constEnd()) byKeys.insert(*keys, d.id);
    }
    return out;
}

// The pointer leads into the static table of all(), so it stays valid. Null for an unknown id.
const Def* row(const QString& id) {
    for (const Def& d : all())
        if (d.id == id) return &d;
    return nullptr;
}

QList<Chord> taps(const QString& kind) {
    QList<Chord> out;
    for (const Def& d : all()) {
        const auto parsed = parse(raw(d.id));
        if (!parsed || parsed->kind != kind || !owns(d.id)) continue;
        out.append({parsed->mods, d.id});
    }
    return out;
}

struct Letter {
    quint16 code;
    const char* letter;
    const char* id;
};
const Letter letters[] = {
    {Keys::A, "A", "massage"},  {Keys::S, "S", "shot"}, {Keys::D, "D", "translate"}, {Keys::F, "F", "proofread"},
    {Keys::Z, "Z", "meetings"}, {Keys::X, "X", "grab"}, {Keys::C, "C", "crux"},
};

}  // namespace

// The order counts twice: it sets the hot-key id and decides who wins shared keys, as owners()
// walks from the top. A row put in the middle shifts the ids of all rows after it.
const QList<Def>& defs() {
    static const QList<Def> table = {
        {"pill", "Open the pill", "Every tool springs out of the pill at the bottom of your screen.", ""},
        {"proofread", "Proofread", "Fix the highlighted text in place.", ""},
        {"crux", "Crux", "A summary of the highlighted text.", ""},
        {"massage", "Massage", "Tone dials for the highlighted text.", ""},
        {"shot", "Screenshot", "Drag over part of the screen.", ""},
        {"grab", "Grab text", "Drag over words anywhere on screen.", ""},
        {"translate", "Translate", "Translate the highlighted passage.", ""},
        {"meetings", "Meeting", "Start or stop recording a call (both sides).", ""},
        {"screenrec", "Record screen", "Start or stop a screen recording with a step guide.", ""},
    };
    return table;
}

const QList<Def>& all() {
    static const QList<Def> table = [] {
        QList<Def> rows = defs();
        for (const char* id : {"print", "save", "sign", "today", "words"}) {
            // The index goes straight into the list, so these ids have to exist in PillTools. The
            // table is built on the first call and its names stay as they were then.
            const PillTools::Tool& tool = PillTools::all()[PillTools::indexOf(QLatin1String(id))];
            rows.append({tool.id, tool.name, tool.detail, ""});
        }
        return rows;
    }();
    return table;
}

QString raw(const QString& id) {
    const QVariant stored = Settings::shared().value(pillToolKey(id));
    // A stored empty string counts as a value and means no shortcut; only a missing or unsuitable
    // setting falls through to the row's default. Lists are refused although Qt can turn some of
    // them into text.
    if (stored.isValid() && stored.canConvert<QString>() && stored.typeId() != QMetaType::QStringList)
        return stored.toString();
    for (const Def& d : all())
        if (d.id == id) return d.def;
    return {};
}

std::optional<quint16> rcCode(const QString& raw) {
    const QStringList pieces = raw.split(u'|', Qt::SkipEmptyParts);
    // "rcmd|40|K" gives 40, the label being ignored; "rcmd|70000|K" gives none, as the code is
    // above 65535.
    if (pieces.size() < 2 || pieces[0] != QLatin1String("rcmd")) return std::nullopt;
    const auto code = decimal(pieces[1]);
    if (!code || *code > 0xFFFF) return std::nullopt;
    return quint16(*code);
}

std::optional<Parsed> parse(const QString& raw) {
    const QStringList pieces = raw.split(u'|', Qt::SkipEmptyParts);
    // Exactly two pieces are needed: "tap|" leaves only one once the empty piece is dropped, and
    // is refused.
    if (pieces.size() != 2 || (pieces[0] != QLatin1String("tap") && pieces[0] != QLatin1String("twice")))
        return std::nullopt;
    const auto mods = decimal(pieces[1]);
    if (!mods) return std::nullopt;
    return Parsed{pieces[0], *mods};
}

std::optional<TalkKey> key(const QString& id) {
    const QString r = raw(id);
    if (r.isEmpty() || r.startsWith(QLatin1String("rcmd|")) || parse(r)) return std::nullopt;
    return TalkKey(r);
}

quint32 carbon(quint64 mods) {
    quint32 out = 0;
    if (mods & KeyFlag::Command) out |= GlobalShortcut::Mod::command;
    if (mods & KeyFlag::Option) out |= GlobalShortcut::Mod::option;
    if (mods & KeyFlag::Control) out |= GlobalShortcut::Mod::control;
    if (mods & KeyFlag::Shift) out |= GlobalShortcut::Mod::shift;
    return out;
}

QStringList modCaps(quint64 mods) { return TalkKey::modifierCaps(mods); }

QStringList caps(const QString& raw) {
    if (const auto parsed = parse(raw)) {
        const QStringList once = modCaps(parsed->mods);
        return parsed->kind == QLatin1String("twice") ? once + once : once;
    }
    if (raw.startsWith(QLatin1String("rcmd|"))) {
        const QStringList pieces = raw.split(u'|', Qt::SkipEmptyParts);
        return {QStringLiteral("Super"), pieces.size() >= 3 ? pieces[2] : QStringLiteral("?")};
    }
    // An empty string shows the caps of "shiftCommand", so a caller that means "no shortcut" has
    // to test for empty first, as label() does.
    return TalkKey(raw.isEmpty() ? QStringLiteral("shiftCommand") : raw).caps();
}

QString written(const QString& raw) {
    if (const auto parsed = parse(raw); parsed && parsed->kind == QLatin1String("twice")) {
        // The same key written twice, as it is tapped.
        const QString once = TalkKey::written(modCaps(parsed->mods));
        return once + u' ' + once;
    }
    return TalkKey::written(caps(raw));
}

std::optional<QString> label(const QString& id) {
    const QString r = raw(id);
    if (r.isEmpty()) return std::nullopt;
    return written(r);
}

QList<Chord> chords() { return taps(QStringLiteral("tap")); }

QList<Chord> doubles() { return taps(QStringLiteral("twice")); }

std::optional<QString> toolFor(quint16 letter) {
    for (const Letter& l : letters)
        if (l.code == letter) return QString::fromLatin1(l.id);
    return std::nullopt;
}

QList<quint16> trayLetters() {
    QList<quint16> out;
    for (const Letter& l : letters) out << l.code;
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<QString> keysOf(const QString& r) {
    // The kind stays in the result, so one tap and two taps of the same modifiers count as
    // different keys.
    if (const auto parsed = parse(r))
        return parsed->kind + QLatin1Char('|') + QString::number(parsed->mods & KeyFlag::Chord);
    // Right Super with a key is that key with Super held: a hot key on Super and the key fires on it too.
    if (const auto code = rcCode(r)) return QStringLiteral("key|%1|%2").arg(*code).arg(KeyFlag::Command);
    if (r.isEmpty() || r.startsWith(QLatin1String("rcmd|"))) return std::nullopt;
    // The label is left out of the result: two strings with the same key code and modifiers
    // compare equal whatever their labels say.
    const TalkKey k(r);
    const auto code = k.keyCode();
    if (!code) return std::nullopt;
    return QStringLiteral("key|%1|%2").arg(*code).arg(k.mods() & KeyFlag::Chord);
}

bool owns(const QString& id) {
    const QMap<QString, QString> o = owners();
    const auto it = o.constFind(id);
    return it != o.constEnd() && *it == id;
}

std::optional<QString> keptBy(const QString& id) {
    const QMap<QString, QString> o = owners();
    const auto it = o.constFind(id);
    // An id missing from the map is switched off or has no comparable keys, so it loses nothing to
    // another tool.
    if (it == o.constEnd() || *it == id) return std::nullopt;
    const Def* keeper = row(*it);
    return keeper ? std::optional(keeper->name) : std::nullopt;
}

bool storable(const QString& raw) {
    // Only tapped chords are refused; a double tap of Shift passes.
    if (const auto parsed = parse(raw))
        return !(parsed->kind == QLatin1String("tap") && (parsed->mods & KeyFlag::Shift));
    return true;
}

bool store(const QString& id, const QString& raw) {
    if (!storable(raw)) {
        slog(QStringLiteral("tool keys: not storing ") + raw + QStringLiteral(" for ") + id +
             QStringLiteral(": a chord with Shift never fires"));
        return false;
    }
    Settings::shared().set(pillToolKey(id), raw);
    announce();
    return true;
}

void migrate() {
    Settings& s = Settings::shared();
    if (s.boolean(QStringLiteral("toolKeysV5"), false)) return;
    for (const Def& d : defs()) s.remove(pillToolKey(d.id));
    // The mark is written after the removals: a run cut short between them starts over, and
    // removing twice does no harm.
    s.set(QStringLiteral("toolKeysV5"), true);
}

void registerAll(std::function<void(const QString&)> onFire) {
    QMap<quint16, QString> map;
    const QList<Def>& rows = all();
    const QMap<QString, QString> owner = owners();
    for (int i = 0; i < rows.size(); ++i) {
        const QString& id = rows[i].id;
        const quint32 n = firstHotKey + quint32(i);
        // Comes before the skips below, so a tool switched off, cleared or outranked since the
        // last call loses its old hot key.
        GlobalShortcut::unregister(n);
        const auto it = owner.constFind(id);
        if (it == owner.constEnd()) continue;
        if (*it != id) {
            slog(QStringLiteral("shortcut ") + QString::number(n) + QStringLiteral(" not registered: ") +
                 row(*it)->name + QStringLiteral(" has the same keys"));
            continue;
        }
        const QString r = raw(id);
        if (const auto code = rcCode(r)) {
            // Two owners cannot share a code here, since keysOf() gives the same text for equal
            // "rcmd|" codes, so insert() overwrites nothing.
            map.insert(*code, id);
            continue;
        }
        const auto k = key(id);
        // Strings for tapped chords and double taps have no key combination, so they end here
        // without a hot key.
        if (!k) continue;
        const auto code = k->keyCode();
        if (!code) continue;
        GlobalShortcut::registerKey(n, *code, carbon(k->mods()), [onFire, id] {
            if (onFire) onFire(id);
        });
    }
    // Has to follow the loop: each hot key copies onFire, and a copy made after the move could no
    // longer be relied on.
    RightCommand::shared().set(map, std::move(onFire));
}

void announce() { emit AppNotices::shared().parluneToolKeysChanged(); }

}  // namespace ToolKeys
