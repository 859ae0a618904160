#include "app/writeup/FixOffers.h"

#include <algorithm>

#include "correction/InPlaceFix.h"
#include "correction/KeepStore.h"
#include "correction/SoundsLike.h"
#include "fixbar/YourWords.h"

namespace FixOffers {

namespace {
bool sameIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool refused(const QString& word, const QString& option) {
    return KeepStore::shared().pairs().value(KeepStore::key(word, option), 0) > 0;
}
}  // namespace

std::optional<FixOffer> makeOffer(const MisheardWord& word, const QString& raw, const QString& pasted,
                                  const QList<SpeechDoubt>& doubts, const QStringList& excluded) {
    const std::optional<QString> target = InPlaceFix::locate(word.heard, raw, pasted);
    if (!target) return std::nullopt;
    QStringList candidates{word.meant};
    for (const SpeechDoubt& doubt : doubts)
        if (sameIgnoringCase(doubt.heard, word.heard)) {
            candidates += doubt.options;
            break;
        }
    QStringList options;
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty() || sameIgnoringCase(candidate, *target) || sameIgnoringCase(candidate, word.heard))
            continue;
        if (options.contains(candidate, Qt::CaseInsensitive)) continue;
        options << candidate;
    }
    const QStringList targetWords = target->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& option : options) {
        if (InPlaceFix::near(option, *target)) return std::nullopt;
        for (const QString& piece : targetWords)
            if (InPlaceFix::near(option, piece)) return std::nullopt;
    }
    if (excluded.contains(*target, Qt::CaseInsensitive)) return std::nullopt;
    options.removeIf([&](const QString& option) { return refused(*target, option) || refused(word.heard, option); });
    if (options.isEmpty()) return std::nullopt;
    return FixOffer::make(word.heard, *target, options.mid(0, 3));
}

bool overlaps(const FixOffer& a, const FixOffer& b) {
    return a.target.contains(b.target, Qt::CaseInsensitive) || b.target.contains(a.target, Qt::CaseInsensitive);
}

QList<FixOffer> fromWords(const QString& typed, const QStringList& vocab, const QStringList& terms,
                          const QList<FixOffer>& earlier) {
    QList<FixOffer> all = InPlaceFix::soundsLikeYourWords(typed, vocab);
    all += SoundsLike::offers(typed, terms);
    QList<FixOffer> taken = earlier;
    QList<FixOffer> added;
    for (const FixOffer& offer : all) {
        const bool clash =
            std::any_of(taken.begin(), taken.end(), [&](const FixOffer& e) { return overlaps(offer, e); });
        const bool refusedAll = std::all_of(offer.options.begin(), offer.options.end(), [&](const QString& option) {
            return KeepStore::shared().isKept(offer.target, option);
        });
        if (clash || refusedAll) continue;
        taken << offer;
        added << offer;
    }
    return added;
}

void markUnsure(Capture& capture, const QStringList& words, const QMap<QString, QString>& hints) {
    capture.unsure = words;
    capture.unsureHints = hints.isEmpty() ? std::nullopt : std::optional(hints);
}

void addUnsure(Capture& capture, const FixOffer& offer) {
    capture.unsure = QStringList{offer.heard} + capture.unsure.value_or(QStringList());
    QMap<QString, QString> hints = capture.unsureHints.value_or(QMap<QString, QString>());
    if (!hints.contains(offer.heard) && !offer.options.isEmpty()) hints.insert(offer.heard, offer.options.first());
    capture.unsureHints = hints;
}

void dropUnsure(Capture& capture, const QSet<QString>& words) {
    QStringList left = capture.unsure.value_or(QStringList());
    left.removeIf([&](const QString& w) { return words.contains(w); });
    capture.unsure = left;
}

}  // namespace FixOffers
