#include "app/writeup/SenseCheck.h"

#include <QMap>
#include <QSet>

#include "app/writeup/CleanRoute.h"
#include "cleanup/PromptRules.h"
#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "correction/KeepStore.h"
#include "pill/Pill.h"

SenseCheck::SenseCheck(SenseInputs inputs, WriteUpSteps& steps, CaptureStore& captures, const WriteUpPasses& passes)
    : in_(std::move(inputs)), steps_(steps), captures_(captures), passes_(passes) {
    words_ = in_.vocabulary;
    // Only words fit to be spoken go on as the user's words: they reach prompts and fix options.
    if (in_.mirrorScan) words_ << in_.mirrorScan->plainWords();
    pasted_ = in_.style == Style::code ? in_.typedText : in_.typedText + QLatin1Char(' ');
}

bool SenseCheck::isLong(int words, std::optional<double> duration, int threshold) {
    return duration.value_or(0) >= threshold / 2.0 || words >= threshold;
}

void SenseCheck::run(bool typed) {
    if (!typed) return;
    if (in_.mirrorScan) {
        steps_.screenWordsTyped(in_.job, *in_.mirrorScan, in_.typedText);
        Cleaner::setMirrorTerms({});
    }
    const QList<MisheardWord> found = senseCheck();
    QList<FixOffer> list = offers(found);
    if (!list.isEmpty()) list = contextCheck(list);
    list.removeIf([this](const FixOffer& offer) { return words_.contains(offer.target, Qt::CaseInsensitive); });
    slog(QStringLiteral("fix offers: ") + QString::number(list.size()));

    const bool dials = massageOffered();
    if (list.isEmpty() && !dials) return;
    FixBarInputs bar;
    bar.job = in_.job;
    bar.targetApp = in_.targetApp;
    bar.box = in_.box;
    bar.massageOffered = dials;
    bar.style = in_.style;
    bar.massageWords = words_;
    bar.captureID = in_.captureID;
    bar.typedText = in_.typedText;
    bar.offers = list;
    if (in_.massageApplied && !in_.onePass) bar.applied = in_.tones;
    steps_.fixBar(bar);
}

QList<MisheardWord> SenseCheck::senseCheck() {
    const double start = Clock::shared().monotonic();
    QList<MisheardWord> found;
    if (Pill::on(QString::fromLatin1(Pill::Key::flagMisheard)) && passes_.misheard)
        found = passes_.misheard(in_.heard, in_.doubts, words_);
    QMap<QString, QString> hints;
    QStringList heard;
    for (const MisheardWord& word : found) {
        heard << word.heard;
        if (!word.meant.isEmpty() && !hints.contains(word.heard)) hints.insert(word.heard, word.meant);
    }
    slog(QString::asprintf("sense check %.1fs (%d unsure spots, %d found)", Clock::shared().monotonic() - start,
                           int(in_.doubts.size()), int(found.size())));
    if (!found.isEmpty())
        captures_.update(in_.captureID, [heard, hints](Capture& c) { FixOffers::markUnsure(c, heard, hints); });
    return found;
}

QList<FixOffer> SenseCheck::offers(const QList<MisheardWord>& found) {
    QList<FixOffer> list;
    if (!Pill::on(QString::fromLatin1(Pill::Key::flagMisheard))) return list;
    for (const MisheardWord& word : found)
        if (const std::optional<FixOffer> offer = FixOffers::makeOffer(word, in_.heard, pasted_, in_.doubts, words_))
            list << *offer;
    const QList<FixOffer> extras = FixOffers::fromWords(pasted_, words_, in_.terms, list);
    for (const FixOffer& offer : extras)
        captures_.update(in_.captureID, [offer](Capture& c) { FixOffers::addUnsure(c, offer); });
    return list + extras;
}

QList<FixOffer> SenseCheck::contextCheck(const QList<FixOffer>& offers) {
    const double start = Clock::shared().monotonic();
    QList<Cleaner::ContextSpot> spots;
    for (const FixOffer& offer : offers) spots << Cleaner::ContextSpot{offer.target, offer.options};
    const QList<std::optional<int>> answers = passes_.fitsContext
                                                  ? passes_.fitsContext(pasted_, spots, words_, in_.boxContext)
                                                  : QList<std::optional<int>>(spots.size(), 0);
    QList<FixOffer> kept;
    QSet<QString> dropped;
    for (qsizetype i = 0; i < offers.size(); ++i) {
        FixOffer offer = offers[i];
        const std::optional<int> answer = i < answers.size() ? answers[i] : std::nullopt;
        if (!answer || *answer < 0 || *answer >= offer.options.size()) {
            slog(QStringLiteral("context check: a word is fine as typed, dropped ") +
                 QString::number(offer.options.size()) + QStringLiteral(" options"));
            dropped.insert(offer.heard);
            continue;
        }
        offer.options.move(*answer, 0);
        kept << offer;
    }
    for (const FixOffer& offer : kept) dropped.remove(offer.heard);
    if (!dropped.isEmpty())
        captures_.update(in_.captureID, [dropped](Capture& c) { FixOffers::dropUnsure(c, dropped); });
    slog(QString::asprintf("context check %.1fs: kept %d of %d", Clock::shared().monotonic() - start, int(kept.size()),
                           int(offers.size())));
    return kept;
}

bool SenseCheck::massageOffered() const {
    const int threshold = Pill::massageWords();
    const int words = CleanRoute::wordCount(in_.typedText);
    return isLong(words, in_.duration, threshold) && Pill::on(QString::fromLatin1(Pill::Key::offerMassage)) &&
           in_.massage && in_.style != Style::code && in_.untranslated && words > 11;
}
