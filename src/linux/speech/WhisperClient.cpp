#include "linux/speech/WhisperClient.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace WhisperClient {

namespace {

void put16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// Lower-case letters and digits only: how two spellings of one word are compared.
QString key(const QString& word) {
    QString out;
    for (const QChar c : word.toLower())
        if (c.isLetterOrNumber()) out += c;
    return out;
}

int distance(const QString& a, const QString& b) {
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j) row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The contextual word closest to `heard` by spelling, when it is close enough to be a mishearing of it.
std::optional<QString> resembling(const QString& heard, const QStringList& words) {
    const QString heardKey = key(heard);
    if (heardKey.size() < 3) return std::nullopt;
    std::optional<QString> best;
    int bestDistance = 0;
    for (const QString& phrase : words)
        for (const QString& word : phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString wordKey = key(word);
            if (wordKey.size() < 3 || wordKey == heardKey) continue;
            const int d = distance(heardKey, wordKey);
            if (d > std::max<qsizetype>(1, std::max(heardKey.size(), wordKey.size()) / 3)) continue;
            if (!best || d < bestDistance) {
                best = word;
                bestDistance = d;
            }
        }
    return best;
}

// `word` with its core (the part between leading and trailing punctuation) replaced by `core`.
QString replaceCore(const QString& word, const QString& core) {
    qsizetype start = 0, end = word.size();
    while (start < end && !word[start].isLetterOrNumber()) ++start;
    while (end > start && !word[end - 1].isLetterOrNumber()) --end;
    QString bare = core;
    while (!bare.isEmpty() && !bare.back().isLetterOrNumber()) bare.chop(1);
    return word.left(start) + bare + word.mid(end);
}

// A field that should be a number, or none when it is missing, null, of another type or not finite.
std::optional<double> number(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A field that should be text, or "" when it is anything else.
std::string string(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

QByteArray wav(const float* samples, std::size_t count) {
    const quint32 data = quint32(count * 2);
    QByteArray out;
    out.reserve(int(44 + data));
    out.append("RIFF", 4);
    put32(out, 36 + data);
    out.append("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, 16000);
    put32(out, 16000 * 2);
    put16(out, 2);
    put16(out, 16);
    out.append("data", 4);
    put32(out, data);
    const qsizetype head = out.size();
    out.resize(head + qsizetype(data));
    auto* pcm = reinterpret_cast<qint16*>(out.data() + head);
    for (std::size_t i = 0; i < count; ++i) {
        const float s = std::clamp(samples[i], -1.0f, 1.0f);
        pcm[i] = qToLittleEndian(qint16(std::lrint(s * 32767.0f)));
    }
    return out;
}

Form form(const QByteArray& wavFile, const QString& promptText) {
    QByteArray boundary;
    do {
        boundary = "parlune-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    } while (wavFile.contains(boundary));
    const QList<QPair<QByteArray, QByteArray>> fields{
        {"response_format", "verbose_json"},
        {"language", "en"},
        {"temperature", "0.0"},
        {"temperature_inc", "0.2"},
        {"no_timestamps", "false"},
        {"no_context", "true"},  // phrases are independent: no text carried over by the server
        // The language is fixed: without this the server also runs language detection on every phrase.
        {"no_language_probabilities", "true"},
        {"translate", "false"},
        {"prompt", promptText.toUtf8()},
    };
    Form out;
    out.contentType = "multipart/form-data; boundary=" + boundary;
    QByteArray& body = out.body;
    body.reserve(wavFile.size() + 1024);
    for (const auto& [name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    body += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"phrase.wav\"\r\n"
            "Content-Type: audio/wav\r\n\r\n";
    body += wavFile;
    body += "\r\n--" + boundary + "--\r\n";
    return out;
}

int tokensOf(const QString& word) { return 1 + int(word.toUtf8().size()) / 2; }

QString prompt(const QStringList& words, const QString& previous) {
    QStringList kept;
    QSet<QString> seen;
    int used = 0;
    for (const QString& entry : words) {
        const QString word = entry.simplified();
        if (word.isEmpty() || seen.contains(word.toLower())) continue;
        const int cost = tokensOf(word) + 1;  // and its comma
        if (used + cost > promptTokens) break;
        seen.insert(word.toLower());
        kept << word;
        used += cost;
    }
    QString out = kept.join(QStringLiteral(", "));
    // The end of the phrase before, as much of it as still fits, in whole words.
    QStringList tail;
    const QStringList before = previous.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = before.size() - 1; i >= 0; --i) {
        const int cost = tokensOf(before[i]);
        if (used + cost > promptTokens) break;
        tail.prepend(before[i]);
        used += cost;
    }
    if (!tail.isEmpty()) out += (out.isEmpty() ? QString() : QStringLiteral(". ")) + tail.join(QLatin1Char(' '));
    return out;
}

std::optional<Reply> parse(const QByteArray& body, QString& error) {
    const nlohmann::json json = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = QStringLiteral("the speech server's answer was not JSON");
        return std::nullopt;
    }
    if (const auto it = json.find("error"); it != json.end()) {
        const std::string said = it->is_string() ? it->get<std::string>() : std::string("(no words)");
        error = QStringLiteral("the speech server said: ") +
                QString::fromUtf8(said.data(), qsizetype(std::min<size_t>(said.size(), 300)));
        return std::nullopt;
    }
    const auto text = json.find("text");
    if (text == json.end() || !text->is_string()) {
        error = QStringLiteral("the speech server's answer had no text");
        return std::nullopt;
    }
    Reply reply;
    const auto segments = json.find("segments");
    if (segments == json.end() || !segments->is_array()) {
        // A plain answer: its words, none of them doubtful.
        for (const QString& word :
             QString::fromStdString(text->get<std::string>()).simplified().split(' ', Qt::SkipEmptyParts))
            reply.words << Word{word, 1};
    } else {
        bool anySpeech = false;
        for (const nlohmann::json& segment : *segments) {
            if (!segment.is_object()) continue;
            // Only a segment whose both figures are known is taken for silence: the server sends null
            // (or a number from an unwritten row) where it did not work one out.
            const std::optional<double> noSpeech = number(segment, "no_speech_prob");
            const std::optional<double> logProb = number(segment, "avg_logprob");
            if (noSpeech && logProb && *noSpeech > noSpeechAbove && *noSpeech <= 1 && *logProb < lowLogProb) continue;
            anySpeech = true;
            const auto tokens = segment.find("words");
            if (tokens == segment.end() || !tokens->is_array()) {
                for (const QString& word :
                     QString::fromStdString(string(segment, "text")).simplified().split(' ', Qt::SkipEmptyParts))
                    reply.words << Word{word, 1};
                continue;
            }
            // One entry per token: a token that starts with a blank starts a word. A probability that is
            // not one (missing, null, out of range) makes no word doubtful.
            for (const nlohmann::json& token : *tokens) {
                if (!token.is_object()) continue;
                const QString piece = QString::fromStdString(string(token, "word"));
                const std::optional<double> given = number(token, "probability");
                const double probability = given && *given >= 0 && *given <= 1 ? *given : 1.0;
                if (piece.trimmed().isEmpty()) continue;
                if (reply.words.isEmpty() || piece.front().isSpace())
                    reply.words << Word{piece.trimmed(), probability};
                else {
                    reply.words.back().text += piece.trimmed();
                    reply.words.back().probability = std::min(reply.words.back().probability, probability);
                }
            }
        }
        reply.silence = !segments->empty() && !anySpeech;
    }
    QStringList texts;
    for (const Word& word : reply.words) texts << word.text;
    reply.text = texts.join(QLatin1Char(' '));
    return reply;
}

QStringList alternatives(const Reply& reply, const QStringList& words, int count) {
    QStringList out;
    for (qsizetype i = 0; i < reply.words.size() && out.size() < count; ++i) {
        if (reply.words[i].probability >= doubtfulBelow) continue;
        const std::optional<QString> other = resembling(reply.words[i].text, words);
        if (!other) continue;
        QStringList texts;
        for (qsizetype j = 0; j < reply.words.size(); ++j)
            texts << (j == i ? replaceCore(reply.words[j].text, *other) : reply.words[j].text);
        const QString alternative = texts.join(QLatin1Char(' '));
        if (alternative != reply.text && !out.contains(alternative)) out << alternative;
    }
    return out;
}

}  // namespace WhisperClient
