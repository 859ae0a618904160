#include "cleanup/Tone.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace {

struct ToneRow {
    const char* raw;
    Tone::Dial::Value dial;
    const char* rule;
    const char* rewrite;  // the tone's rewrite of the example sentence
};

// Indexed by Tone::Value.
const std::array<ToneRow, 9> kTones = {{
    {"formal", Tone::Dial::register_,
     "Formal and professional: complete sentences, no slang or contractions, measured and courteous.",
     "Hello, the report is overdue once again. Please send it through today."},
    {"casual", Tone::Dial::register_,
     "Casual and relaxed, like a message to a mate: contractions, plain everyday words, short sentences.",
     "Hey, report's running late again. Can you flick it over today?"},
    {"polite", Tone::Dial::warmth,
     "Polite and considerate: soften requests (could you, would you mind), say please and thanks where natural.",
     "Hi, I noticed the report is running a little late again. Would you mind sending it through today, please?"},
    {"friendly", Tone::Dial::warmth, "Warm and friendly: upbeat and personable, while staying genuine.",
     "Hey! Looks like the report's slipped again. No stress, but could you send it over today? Thanks heaps!"},
    {"generous", Tone::Dial::warmth,
     "Generous: give the other person the benefit of the doubt, acknowledge their effort and make things easy for "
     "them.",
     "Hi, I know things have been busy, so no worries that the report's a bit late. If you can send it today, that "
     "would be a big help."},
    {"complimentary", Tone::Dial::warmth,
     "Complimentary: add sincere appreciation or praise for the person or their work where it fits, without "
     "inventing specifics.",
     "Hi, your reports are always worth the wait. Could you send this one through today? Thanks for the great "
     "work."},
    {"direct", Tone::Dial::shape,
     "Direct: lead with the point or the ask, cut hedging and softeners, confident and clear.",
     "The report is late again. Send it today."},
    {"concise", Tone::Dial::shape,
     "Concise and to the point: about HALF as many words as the original. Keep every request and fact, cut "
     "everything else. Bullet points if there are several items.",
     "Report's late. Please send today."},
    {"flourish", Tone::Dial::shape,
     "Flourish: about one and a half times as many words as the original. Add body. Turn short, clipped notes into "
     "full, flowing sentences with connecting words, so it reads like a proper message. Every sentence must come "
     "from something in the original. Never add events, plans, feelings, facts or anything the speaker didn't say.",
     "Hey, just a heads up that the report has slipped past its due date again. I'd really like to get it in front "
     "of everyone, so could you please send it through today? That would help us keep things moving."},
}};

const char* const kExampleOpening = "Example: \"Hey, the report's late again. Send it today please.\" -> \"";

const std::array<const char*, 3> kDialRaw = {"Register", "Warmth", "Shape"};

}  // namespace

std::optional<Tone::Dial> Tone::Dial::fromRaw(const QString& raw) {
    for (Dial d : allCases())
        if (raw == QLatin1String(kDialRaw[d])) return d;
    return std::nullopt;
}

const QList<Tone::Dial>& Tone::Dial::allCases() {
    static const QList<Dial> all = {register_, warmth, shape};
    return all;
}

QString Tone::Dial::rawValue() const { return QString::fromLatin1(kDialRaw[value_]); }

QList<Tone> Tone::Dial::tones() const {
    QList<Tone> out;
    for (Tone t : Tone::allCases())
        if (t.dial() == value_) out.append(t);
    return out;
}

std::optional<Tone> Tone::fromRaw(const QString& raw) {
    for (Tone t : allCases())
        if (raw == QLatin1String(kTones[t].raw)) return t;
    return std::nullopt;
}

const QList<Tone>& Tone::allCases() {
    static const QList<Tone> all = {formal,        casual, polite,  friendly, generous,
                                    complimentary, direct, concise, flourish};
    return all;
}

QString Tone::rawValue() const { return QString::fromLatin1(kTones[value_].raw); }

QString Tone::label() const {
    // Word capitalisation of a one-word lower-case raw value: its first letter in upper case.
    const QString raw = rawValue();
    return raw.left(1).toUpper() + raw.mid(1);
}

QString Tone::rule() const { return QString::fromUtf8(kTones[value_].rule); }

QString Tone::example() const {
    return QString::fromUtf8(kExampleOpening) + QString::fromUtf8(kTones[value_].rewrite) + QLatin1Char('"');
}

Tone::Dial Tone::dial() const { return kTones[value_].dial; }

QList<Tone> Tone::blend(const QString& blendString) {
    QList<Tone> named;
    for (const QString& piece : blendString.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (auto t = fromRaw(piece)) named.append(*t);
    QList<Tone> out;
    for (Dial d : Dial::allCases()) {
        auto first = std::find_if(named.begin(), named.end(), [d](Tone t) { return t.dial() == d; });
        if (first != named.end()) out.append(*first);
    }
    return out;
}

QString Tone::toggle(Tone tone, const QString& blendString) {
    QList<Tone> tones = blend(blendString);
    if (tones.contains(tone)) {
        tones.removeAll(tone);
    } else {
        tones.removeIf([&](Tone t) { return t.dial() == tone.dial(); });
        tones.append(tone);
    }
    std::stable_sort(tones.begin(), tones.end(), [](Tone a, Tone b) { return int(a.dial()) < int(b.dial()); });
    return Tone::blendString(tones);
}

QString Tone::label(const QString& blendString) {
    const QList<Tone> tones = blend(blendString);
    if (tones.isEmpty()) return QStringLiteral("Polite");
    QStringList labels;
    for (Tone t : tones) labels.append(t.label());
    return labels.join(QStringLiteral(" + "));
}

QString Tone::blendString(const QList<Tone>& tones) {
    QStringList raws;
    for (Tone t : tones) raws.append(t.rawValue());
    return raws.join(QLatin1Char(','));
}
