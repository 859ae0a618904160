#include "correction/MirrorTray.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"
#include "correction/Mirror.h"

MirrorTrayModel::MirrorTrayModel() : start_(Clock::shared().now()) {}

void MirrorTrayModel::begin(const QStringList& words) {
    chips_.clear();
    for (const QString& w : words.mid(0, kChips)) chips_.append(Chip{QUuid::createUuid(), w, std::nullopt});
    done_ = false;
    start_ = Clock::shared().now();
    ++generation_;
    showing_ = true;
    emit changed();
}

void MirrorTrayModel::heard(const QString& text) {
    if (chips_.isEmpty() || done_) return;
    const QStringList pieces = UnicodeText::words(text);
    QStringList spoken;
    for (const QString& piece : pieces.mid(qMax(qsizetype(0), pieces.size() - kSpokenWords)))
        spoken.append(UnicodeText::lower(UnicodeText::trimmed(piece, UnicodeText::Trim::punctuation)));
    bool any = false;
    for (Chip& chip : chips_) {
        if (chip.heardAt) continue;
        const QString key = UnicodeText::lower(chip.word.section(QLatin1Char(' '), -1));
        const bool near = Characters::count(key) >= 6;
        for (const QString& word : spoken) {
            if (word == key || (near && Mirror::oneOff(key, word))) {
                chip.heardAt = Clock::shared().now();
                slog(QStringLiteral("mirror: you said a word that's on the page"));
                any = true;
                break;
            }
        }
    }
    if (any) emit changed();
}

void MirrorTrayModel::finish() {
    done_ = true;
    chips_.clear();
    emit changed();
}

void MirrorTrayModel::setShowing(bool showing) {
    if (showing_ == showing) return;
    showing_ = showing;
    emit changed();
}

void MirrorTrayModel::armFallback(double seconds) {
    const int cycle = generation_;
    fallback_.cancel();
    fallback_ = Clock::shared().after(seconds, [this, cycle] {
        if (generation_ == cycle && !done_ && !chips_.isEmpty()) finish();
    });
}
