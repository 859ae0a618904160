#pragma once
// How a rewrite should sound. The user picks at most one tone from each of three rows (dials); the
// choice is kept as a blend string: raw values joined by "," in dial order ("formal,polite,concise").
// Every reader parses stored blends with `Tone::blend`, so a hand-edited or stale string still gives a
// well-formed blend. Pure values: no state, no settings, no log lines.
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

class Tone {
public:
    // Declaration order is `allCases()` order.
    enum Value { formal, casual, polite, friendly, generous, complimentary, direct, concise, flourish };

    // The three rows a blend takes at most one tone from, in blend order.
    class Dial {
    public:
        // `register` is a C++ keyword, hence the trailing underscore; the raw value is "Register".
        enum Value { register_, warmth, shape };
        constexpr Dial(Value v) : value_(v) {}
        constexpr operator Value() const { return value_; }

        static std::optional<Dial> fromRaw(const QString& raw);  // exact, case-sensitive
        static const QList<Dial>& allCases();
        QString rawValue() const;   // the row's title on screen: "Register", "Warmth", "Shape"
        QList<Tone> tones() const;  // `Tone::allCases()` of this dial, in case order

    private:
        Value value_;
    };

    constexpr Tone(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static std::optional<Tone> fromRaw(const QString& raw);  // exact, case-sensitive, no trimming
    static const QList<Tone>& allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString label() const;    // "Formal"
    QString rule() const;     // the instruction paragraph for the model
    QString example() const;  // one worked example line for the model and the pickers
    Dial dial() const;

    // The tones a blend string holds: at most one per dial, in dial order; within a row the earliest
    // tone in the text wins. Pieces are not trimmed and unknown words are skipped.
    static QList<Tone> blend(const QString& blendString);
    // The blend string after the user clicks `tone`'s chip: off when it was on, else it takes its row.
    static QString toggle(Tone tone, const QString& blendString);
    // Display name of a blend: labels joined by " + "; "Polite" for an empty blend.
    static QString label(const QString& blendString);
    // Raw values joined by "," (no blanks), in the order given.
    static QString blendString(const QList<Tone>& tones);

private:
    Value value_;
};

inline size_t qHash(Tone tone, size_t seed = 0) { return qHash(int(Tone::Value(tone)), seed); }
inline size_t qHash(Tone::Dial dial, size_t seed = 0) { return qHash(int(Tone::Dial::Value(dial)), seed); }
