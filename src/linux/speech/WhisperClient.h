#pragma once
// What goes to the speech server and what comes back, without the transport: one phrase as a 16 kHz
// mono 16-bit WAV in a multipart form with the full set of options (the server keeps a failed request's
// options for the next one, so every request sends them all), the initial prompt made of the contextual
// words, and the reply read as JSON (errors come with status 200 and an "error" key).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

namespace WhisperClient {

// Words whose least likely token the model gave less than this are doubtful: below one half the model
// itself thought some other token more likely than the one it wrote.
constexpr double doubtfulBelow = 0.5;
// A segment the model gave this chance of being no speech, at a low average token log-probability, is
// taken for silence (the server's own defaults for the same test).
constexpr double noSpeechAbove = 0.6;
constexpr double lowLogProb = -1.0;
// The model keeps at most 223 tokens of prompt, and drops from the front past that; the prompt is cut
// here to this many estimated tokens (an estimate that runs high for English words), so the first,
// most important words are the ones that stay.
constexpr int promptTokens = 200;

struct Word {
    QString text;            // with its punctuation, as written
    double probability = 1;  // of its least likely token
};

struct Reply {
    QString text;          // the phrase's text, words joined by single blanks; empty when nothing was said
    QList<Word> words;     // in order; their texts joined by blanks are `text`
    bool silence = false;  // every segment was taken for silence
};

// `samples` (16 kHz mono floats in [-1, 1]) as a 16-bit PCM WAV file.
QByteArray wav(const float* samples, std::size_t count);

// The multipart form of one request and its content type ("multipart/form-data; boundary=...").
struct Form {
    QByteArray contentType;
    QByteArray body;
};
Form form(const QByteArray& wavFile, const QString& prompt);

// The initial prompt: the contextual words in their order, separated by commas, then `previous` (the
// phrase before, so a sentence that goes on over a pause reads on), cut to `promptTokens` whole words.
// Duplicate and blank words are left out.
QString prompt(const QStringList& words, const QString& previous = QString());
// The estimated tokens of one word.
int tokensOf(const QString& word);

// The server's reply, or none with `error` saying what was wrong with it.
std::optional<Reply> parse(const QByteArray& body, QString& error);

// Other wordings of `reply`: for each doubtful word (in order), the text with that word replaced by the
// contextual word that resembles it most, when one does. At most `count` of them.
QStringList alternatives(const Reply& reply, const QStringList& words, int count);

}  // namespace WhisperClient
