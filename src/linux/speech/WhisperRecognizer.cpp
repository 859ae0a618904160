#include "linux/speech/WhisperRecognizer.h"

#include <algorithm>
#include <system_error>

#include "core/Clock.h"
#include "core/Http.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "linux/speech/WhisperServer.h"

WhisperRecognizer::WhisperRecognizer(WhisperServer& server, Fallback fallback)
    : server_(server), makeFallback_(std::move(fallback)) {
    // A server that is not running (ended after a fault, or idle) loads while the user talks: the first
    // phrase's wait then holds only what is left of the load.
    server_.ensureRunning(0);
    // The fallback's model loads meanwhile too: loading it only when a phrase falls back would add its
    // whole load (seconds on a busy machine) to the phrase's wait.
    if (!makeFallback_) return;
    try {
        ahead_ = std::async(std::launch::async, [make = makeFallback_] {
            Made made;
            made.recognizer = make(made.error);
            return made;
        });
    } catch (const std::system_error&) {
        // No thread to spare now: the fallback is made if a phrase needs it.
    }
}

WhisperRecognizer::~WhisperRecognizer() = default;

bool WhisperRecognizer::setWords(const QStringList& words, QString& error) {
    words_ = words;
    return !fallback_ || fallback_->setWords(words, error);
}

bool WhisperRecognizer::startUtterance(QString& error) {
    if (fallback_) return fallback_->startUtterance(error);
    audio_.clear();
    voice_.restart();
    reply_ = {};
    open_ = true;
    return true;
}

bool WhisperRecognizer::process(const float* samples, std::size_t count, QString& error) {
    if (fallback_) return fallback_->process(samples, count, error);
    audio_.insert(audio_.end(), samples, samples + count);
    voice_.push(samples, count);
    // Before speech, only the last moment is kept: a long silence is neither sent nor held.
    if (!voice_.heard() && audio_.size() > leadIn)
        audio_.erase(audio_.begin(), audio_.begin() + std::ptrdiff_t(audio_.size() - leadIn));
    return true;
}

bool WhisperRecognizer::inSpeech() const { return fallback_ ? fallback_->inSpeech() : voice_.inSpeech(); }

QString WhisperRecognizer::partial() { return fallback_ ? fallback_->partial() : QString(); }

bool WhisperRecognizer::endUtterance(QString& error) {
    if (fallback_) return fallback_->endUtterance(error);
    open_ = false;
    reply_ = {};
    if (!voice_.heard() || audio_.size() < shortest) {
        audio_.clear();  // nothing was said
        return true;
    }
    QString fault;
    std::optional<WhisperClient::Reply> reply = transcribe(fault);
    if (!reply) return fallBack(fault, error);
    if (reply->silence)
        slog(QStringLiteral("speech server: a phrase was taken for silence"));
    else if (reply->text.isEmpty())
        slog(QStringLiteral("speech server: a phrase gave no words"));
    reply_ = *reply;
    if (!reply_.text.isEmpty()) previous_ = reply_.text;
    audio_.clear();
    return true;
}

std::optional<WhisperClient::Reply> WhisperRecognizer::transcribe(QString& error) {
    // Asked before every phrase: it checks that the socket answering is still our own child's, so the
    // audio goes nowhere else.
    // Every wait of the phrase (a start, the helper's socket, the answer) ends by one deadline, so a hung
    // server or helper costs the user no more than the phrase's wait before the fallback takes over.
    Clock& clock = Clock::shared();
    const double seconds = double(audio_.size()) / SpeechRecognizer::sampleRate;
    const double deadline = clock.monotonic() + phraseWait(seconds);
    const std::optional<QString> base = server_.ensureRunning(phraseWait(seconds));
    if (!base) {
        error = QStringLiteral("the speech server isn't running");
        return std::nullopt;
    }
    const WhisperClient::Form form =
        WhisperClient::form(WhisperClient::wav(audio_.data(), audio_.size()), WhisperClient::prompt(words_, previous_));
    Http::Request request;
    request.method = "POST";
    request.url = *base + QStringLiteral("inference");
    request.headers = {{"Content-Type", form.contentType}};
    request.body = form.body;
    request.timeout = std::max(0.0, deadline - clock.monotonic());
    request.openSocket = server_.connector(deadline);
    request.stop = MainLoop::untilQuit();  // at quit the phrase is left unheard
    const Http::Reply reply = Http::send(request);
    if (!reply.delivered) {
        // Hung or gone: stopped (in the background: a stopped one takes the grace time to go), so the
        // next dictation starts a fresh one.
        server_.stopInBackground();
        error = QStringLiteral("the speech server didn't answer (") + reply.error + QLatin1Char(')');
        return std::nullopt;
    }
    if (reply.status != 200) {
        error = QStringLiteral("the speech server answered status %1").arg(reply.status);
        return std::nullopt;
    }
    return WhisperClient::parse(reply.body, error);
}

double WhisperRecognizer::phraseWait(double seconds) { return std::max(shortestWait, waitPerSecond * seconds); }

bool WhisperRecognizer::fallBack(const QString& reason, QString& error) {
    slog(QStringLiteral("speech server: ") + reason +
         QStringLiteral("; PocketSphinx takes the rest of this dictation"));
    QString why;
    std::unique_ptr<SpeechRecognizer> other;
    if (ahead_.valid()) {
        Made made = ahead_.get();
        other = std::move(made.recognizer);
        why = made.error;
    } else if (makeFallback_) {
        other = makeFallback_(why);
    }
    if (!other) {
        error = QStringLiteral("no recogniser to fall back on: ") + why;
        return false;
    }
    if ((!words_.isEmpty() && !other->setWords(words_, error)) || !other->startUtterance(error) ||
        !other->process(audio_.data(), audio_.size(), error))
        return false;
    audio_.clear();
    fallback_ = std::move(other);
    return fallback_->endUtterance(error);
}

QString WhisperRecognizer::result() { return fallback_ ? fallback_->result() : reply_.text; }

QStringList WhisperRecognizer::alternatives(int count) {
    if (fallback_) return fallback_->alternatives(count);
    if (reply_.text.isEmpty() || count <= 0) return {};
    return QStringList{reply_.text} + WhisperClient::alternatives(reply_, words_, count - 1);
}
