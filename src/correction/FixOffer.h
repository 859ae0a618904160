#pragma once
// One possibly misheard word in text just typed, with the spellings that could replace it.
#include <QString>
#include <QStringList>
#include <QUuid>

struct FixOffer {
    // Where the offer stands; `fixed` carries the text now in place.
    struct State {
        enum class Case { fixed, open, kept, working };
        Case which = Case::open;
        QString text;  // only for `fixed`

        static State fixed(const QString& text) { return {Case::fixed, text}; }
        static State open() { return {Case::open, {}}; }
        static State kept() { return {Case::kept, {}}; }
        static State working() { return {Case::working, {}}; }
        bool operator==(const State& other) const {
            return which == other.which && (which != Case::fixed || text == other.text);
        }
    };

    QUuid id;
    QString heard;        // as the recogniser heard it
    QString target;       // as it stands in the typed text: what the bar shows and a swap replaces
    QStringList options;  // replacements, best first
    State state;

    // A fresh open offer.
    static FixOffer make(const QString& heard, const QString& target, const QStringList& options);

    bool operator==(const FixOffer& other) const = default;
};
