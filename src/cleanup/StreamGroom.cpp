#include "cleanup/StreamGroom.h"

#include <QMutex>
#include <algorithm>
#include <stop_token>

#include "cleanup/CleanupRules.h"
#include "cleanup/GroomPass.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/WordStore.h"
#include "core/Workers.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"
#include "model/Cleaner.h"
#include "platform/SpeechRecognizer.h"

namespace {

constexpr int kFewestWords = 14;
constexpr int kChecks = 200;
constexpr double kCheckPause = 0.02;

}  // namespace

// What the background tidies share with the groomer: they may outlive it.
struct StreamGroom::State {
    mutable QMutex lock;
    QString heard;
    QString doneRaw;  // always a beginning of `heard`
    QStringList doneText;
    bool working = false;

    const Style style;
    const QStringList words;
    const Ends ends;
    std::stop_source stop;

    State(Style s, QStringList w, Ends e) : style(s), words(std::move(w)), ends(e) {}

    // Fixes, corrections, then the groom pass in fast mode; the plain clean-up when it gives nothing.
    QString tidy(const QString& piece, const std::optional<QString>& before) const {
        const QString corrected =
            Cleaner::applyCorrections(WordStore::shared().applyFixes(UnicodeText::trimmed(piece)));
        if (std::optional<QString> groomed =
                Cleaner::groom(corrected, style, words, before, Cleaner::fast(stop.get_token())))
            return *groomed;
        return Cleaner::basic(corrected);
    }
};

void StreamGroom::kick(const std::shared_ptr<State>& state) {
    QString piece;
    std::optional<QString> before;
    {
        QMutexLocker hold(&state->lock);
        if (state->working) return;
        const QString stretch = state->heard.mid(state->doneRaw.size());
        if (stretch.isEmpty()) return;
        // `heard` holds finished phrases only, so where phrase ends count the whole stretch ends in one.
        const qsizetype end =
            state->ends == Ends::marksAndPhrases
                ? stretch.size() - 1
                : std::max({stretch.lastIndexOf(QLatin1Char('.')), stretch.lastIndexOf(QLatin1Char('?')),
                            stretch.lastIndexOf(QLatin1Char('!'))});
        if (end < 0) return;
        piece = stretch.left(end + 1);
        // Only the piece up to the last sentence end counts; no earlier end is tried.
        if (UnicodeText::words(piece).size() < kFewestWords) return;
        state->working = true;
        if (!state->doneText.isEmpty()) before = state->doneText.last();
    }
    Workers::start([state, piece, before] {
        const QString tidied = state->tidy(piece, before);
        {
            QMutexLocker hold(&state->lock);
            state->doneRaw += piece;
            state->doneText << tidied;
            state->working = false;
        }
        kick(state);
    });
}

namespace {

QString normalised(const QString& text) { return UnicodeText::words(text).join(QLatin1Char(' ')); }

}  // namespace

StreamGroom::StreamGroom(Style style, QStringList words)
    : StreamGroom(style, std::move(words), SpeechService::shared().punctuates() ? Ends::marks : Ends::marksAndPhrases) {
}

StreamGroom::StreamGroom(Style style, QStringList words, Ends ends)
    : state_(std::make_shared<State>(style, std::move(words), ends)) {}

StreamGroom::~StreamGroom() { state_->stop.request_stop(); }

void StreamGroom::add(const QString& phrase) {
    {
        QMutexLocker hold(&state_->lock);
        if (state_->heard.isEmpty()) {
            qsizetype from = 0;
            while (from < phrase.size() && UnicodeText::isWhiteSpace(phrase.at(from).unicode())) ++from;
            state_->heard += phrase.mid(from);
        } else {
            state_->heard += phrase;
        }
    }
    kick(state_);
}

std::optional<QString> StreamGroom::finish(const QString& raw) {
    Clock& clock = Clock::shared();
    for (int check = 0; check < kChecks; ++check) {
        bool working;
        {
            QMutexLocker hold(&state_->lock);
            working = state_->working;
        }
        if (working) clock.sleep(kCheckPause);
    }

    QString doneRaw;
    QStringList doneText;
    {
        QMutexLocker hold(&state_->lock);
        doneRaw = state_->doneRaw;
        doneText = state_->doneText;
    }
    if (doneText.isEmpty()) return std::nullopt;

    const QString transcript = normalised(raw);
    const QString tidiedPart = normalised(doneRaw);
    if (!transcript.startsWith(tidiedPart)) {
        slog(QStringLiteral("stream groom: transcript changed, tidying it all again"));
        return std::nullopt;
    }
    const QString rest = UnicodeText::trimmed(transcript.mid(tidiedPart.size()));
    const int pieces = int(doneText.size());
    if (!rest.isEmpty()) doneText << state_->tidy(rest, doneText.last());
    slog(QStringLiteral("stream groom: %1 piece(s) tidied while talking, %2 chars left at let go")
             .arg(pieces)
             .arg(Characters::count(rest)));
    return doneText.join(QLatin1Char(' '));
}

int StreamGroom::tidiedPieces() const {
    QMutexLocker hold(&state_->lock);
    return int(state_->doneText.size());
}
