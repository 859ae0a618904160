// A stand-in for the speech server program, speaking its protocol as the real one does: "--help" prints
// the option list of a real build (help-1.9.txt beside this file, or help-1.7.txt when the file "version"
// in its folder says 1.7), and exactly the options of that list are accepted at start (an unknown flag:
// "error: unknown argument: <flag>" and status 0), the model loaded before the port is
// bound (a missing or non-model file: "failed to initialize whisper context", status 3), every route
// under "--request-path", GET "health" answering {"status":"ok"}, POST "inference" taking a multipart
// form whose "file" part is the audio (errors answered with status 200 and an "error" key, a bad number
// with 500 text/plain), replies as "json", "text" or "verbose_json" (one word entry per token, with its
// probability), options of a failed request left in force for the next, CORS open to all, 404 with
// "File Not Found (<path>)" elsewhere, and SO_REUSEPORT on its socket.
//
// Its worker threads spin while waiting, as an OpenMP team does, unless OMP_WAIT_POLICY says PASSIVE.
//
// It records, in its folder (PARLUNE_STANDIN_DIR when set, else "whisper-standin" in HOME: a server
// child gets no other variables), its process number in "whisper-starts" and in "<pid>.json" its
// arguments, its environment, its parent's command line and every inference request (its text fields
// and the audio's sample count). Its answers come from "whisper-answers.json" there (read at each
// request): an array used in order by every stand-in started in that folder (a restarted server goes on
// where the last one stopped; "whisper-answered" counts), the last one repeated, each one of
//   {"text": "...", "words": [["token", probability], ...]}   a transcript (words: the tokens, each
//                                                             with its leading blank; without them
//                                                             every word is a token of probability 0.95)
//   {"noSpeech": true}                                        a segment that is silence
//   {"text": "...", "nulls": true}                            the transcript with null for every number
//                                                             (as a real server can send for figures it
//                                                             did not work out)
//   {"error": "..."}   {"status": N, "body": "..."}   {"raw": "..."}   (answered as they say)
//   {"crash": true}    {"hang": true}                 (exit mid-request; never answer)
// As the real ones, it answers null for "no_speech_prob" to its first request with a prompt, and runs
// language detection (a second run, noted in "runs" and on standard error) unless the request says
// no_language_probabilities.
// Without that file every request answers "hello". The file "mode" there holding delay=S makes it wait
// S seconds "loading the model" before it binds.
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <vector>

extern char** environ;

#include "support/StandInRecord.h"

namespace {

using nlohmann::json;

QString folder;
std::mutex lock;
json record;
std::map<std::string, std::string> stuck;  // options of the last failed request

void save() { StandInRecord::save(folder, record); }

json nextAnswer() {
    QFile file(folder + QStringLiteral("/whisper-answers.json"));
    if (folder.isEmpty() || !file.open(QIODevice::ReadOnly)) return json{{"text", "hello"}};
    const json answers = json::parse(file.readAll().toStdString(), nullptr, false);
    if (!answers.is_array() || answers.empty()) return json{{"text", ""}};
    QFile counter(folder + QStringLiteral("/whisper-answered"));
    size_t answered = 0;
    if (counter.open(QIODevice::ReadOnly)) answered = counter.readAll().trimmed().toULong();
    counter.close();
    QSaveFile next(counter.fileName());
    if (next.open(QIODevice::WriteOnly)) {
        next.write(QByteArray::number(qulonglong(answered + 1)));
        next.commit();
    }
    return answers[std::min<size_t>(answered, answers.size() - 1)];
}

// The samples of a 16-bit or float WAV, or -1 when the bytes are not one.
long wavSamples(const std::string& bytes) {
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return -1;
    size_t at = 12;
    int bits = 0, channels = 0;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (id == "fmt " && at + 24 <= bytes.size()) {
            uint16_t c = 0, b = 0;
            std::memcpy(&c, bytes.data() + at + 10, 2);
            std::memcpy(&b, bytes.data() + at + 22, 2);
            channels = c;
            bits = b;
        }
        if (id == "data") {
            if (bits == 0 || channels == 0) return -1;
            const size_t available = std::min<size_t>(size, bytes.size() - at - 8);
            return long(available / size_t(bits / 8 * channels));
        }
        at += 8 + size;
    }
    return -1;
}

// The tokens of an answer: its own list, or each word with its blank.
json tokensOf(const json& answer) {
    json tokens = json::array();
    if (answer.contains("words")) {
        for (const json& pair : answer["words"]) tokens.push_back({{"word", pair[0]}, {"probability", pair[1]}});
        return tokens;
    }
    const QStringList words = QString::fromStdString(answer.value("text", "")).split(' ', Qt::SkipEmptyParts);
    for (const QString& word : words) tokens.push_back({{"word", " " + word.toStdString()}, {"probability", 0.95}});
    return tokens;
}

// A file of the folder, trimmed; empty when there is none.
QString setting(const char* name) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (folder.isEmpty() || !file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The help text of the build this stand-in plays.
QByteArray helpText() {
    QFile file(QStringLiteral(STANDIN_HELP_DIR "/help-%1.txt")
                   .arg(setting("version") == QLatin1String("1.7") ? QStringLiteral("1.7") : QStringLiteral("1.9")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The options the help text lists, each with whether it takes a value (a placeholder follows it).
std::map<std::string, bool> optionsOf(const QByteArray& help) {
    std::map<std::string, bool> out;
    for (const QString& line : QString::fromUtf8(help).split(QLatin1Char('\n'))) {
        const QString head = line.section(QLatin1Char('['), 0, 0).trimmed();
        if (!head.startsWith(QLatin1Char('-'))) continue;
        const QStringList words = head.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < words.size(); ++i)
            if (words[i].startsWith(QLatin1Char('-')))
                out[words[i].toStdString()] = i + 1 < words.size() && !words[i + 1].startsWith(QLatin1Char('-'));
    }
    return out;
}

int threads = 4;
bool passive = false;

// `value` with every number in it made null.
json nulled(json value) {
    if (value.is_number()) return nullptr;
    if (value.is_structured())
        for (json& inner : value) inner = nulled(std::move(inner));
    return value;
}

// The team's threads busy-waiting for `seconds`, as OpenMP's active wait policy has them do.
void spin(double seconds) {
    std::vector<std::thread> team;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int i = 0; i < threads; ++i)
        team.emplace_back([until] {
            volatile unsigned long n = 0;
            while (std::chrono::steady_clock::now() < until) n = n + 1;
        });
    for (std::thread& thread : team) thread.join();
}

bool prompted = false;  // a request with a prompt has been answered

// How the server reads a boolean field.
bool isTrue(const std::string& value) { return value == "true" || value == "1" || value == "yes" || value == "y"; }

void inference(const httplib::Request& in, httplib::Response& out) {
    std::unique_lock guard(lock);
    if (!passive) spin(0.3);
    std::map<std::string, std::string> fields = stuck;
    for (const auto& [name, part] : in.files)
        if (name != "file") fields[name] = part.content;
    json seen{{"fields", fields}};
    auto fail = [&](const json& body) {
        stuck = fields;
        out.set_content(body.dump(), "application/json");
    };
    if (!in.has_file("file")) {
        seen["samples"] = -1;
        record["requests"].push_back(seen);
        save();
        return fail({{"error", "no 'file' field in the request"}});
    }
    const long samples = wavSamples(in.get_file_value("file").content);
    seen["samples"] = samples;
    record["requests"].push_back(seen);
    save();
    try {
        for (const char* number : {"temperature", "temperature_inc", "entropy_thold", "logprob_thold"})
            if (fields.count(number)) (void)std::stof(fields[number]);
    } catch (const std::exception& e) {
        stuck = fields;
        out.status = 500;
        out.set_content(std::string("500 Internal Server Error\n") + e.what(), "text/plain");
        return;
    }
    if (samples < 0) return fail({{"error", "failed to read audio data"}});

    // Language detection is a second encoder run, unless the request asks for no language
    // probabilities; the real server's log says how many runs a request took.
    const auto nlp = fields.find("no_language_probabilities");
    const bool detects = nlp == fields.end() || !isTrue(nlp->second);
    const int runs = detects ? 2 : 1;
    record["requests"].back()["runs"] = runs;
    save();
    std::fprintf(stderr, "whisper_print_timings:   encode time =   300.00 ms / %5d runs (  %.2f ms per run)\n", runs,
                 300.0 / runs);
    // The real servers answer the first request with a prompt with null for no_speech_prob: they read
    // it from a row of logits they have not written yet.
    const bool unwritten = !prompted && fields.count("prompt") && !fields["prompt"].empty();
    if (unwritten) prompted = true;

    const json answer = nextAnswer();
    if (answer.value("crash", false)) std::_Exit(1);
    if (answer.value("hang", false)) {
        guard.unlock();
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (answer.contains("error")) return fail({{"error", answer["error"]}});
    if (answer.contains("status")) {
        stuck = fields;
        out.status = answer["status"].get<int>();
        out.set_content(answer.value("body", ""), "text/plain");
        return;
    }
    if (answer.contains("raw")) {
        out.set_content(answer["raw"].get<std::string>(), "application/json");
        return;
    }
    stuck.clear();  // a successful request puts the options back to the command line's

    const double seconds = double(samples) / 16000.0;
    std::string said = answer.value("text", "");
    json segments = json::array();
    if (samples >= 1600) {  // under 100 ms: no segment at all
        json segment{
            {"id", 0},
            {"text", " " + said},
            {"start", 0.0},
            {"end", seconds},
            {"temperature", 0.0},
            {"avg_logprob", answer.value("noSpeech", false) ? -1.5 : -0.25},
            {"no_speech_prob", unwritten ? json(nullptr) : json(answer.value("noSpeech", false) ? 0.9 : 0.01)}};
        json tokens = tokensOf(answer);
        if (!tokens.empty()) {
            segment["words"] = tokens;
            segment["tokens"] = json::array();
            for (size_t i = 0; i < tokens.size(); ++i) segment["tokens"].push_back(int(1000 + i));
        }
        segments.push_back(segment);
    } else {
        said.clear();
    }
    const std::string text = said.empty() ? std::string() : " " + said + "\n";
    const std::string format = fields.count("response_format") ? fields["response_format"] : "json";
    if (format == "text") {
        out.set_content(text, "text/html; charset=utf-8");
    } else if (format == "verbose_json") {
        const json verbose{
            {"task", "transcribe"}, {"language", "english"}, {"duration", seconds}, {"text", text}, {"segments", segments}};
        out.set_content((answer.value("nulls", false) ? nulled(verbose) : verbose).dump(), "application/json");
    } else {
        out.set_content(json{{"text", text}}.dump(), "application/json");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    folder = qEnvironmentVariable("PARLUNE_STANDIN_DIR");
    if (folder.isEmpty() && qEnvironmentVariableIsSet("HOME"))
        folder = qEnvironmentVariable("HOME") + QStringLiteral("/whisper-standin");
    if (!QFileInfo(folder).isDir()) folder.clear();
    const QByteArray help = helpText();
    if (arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--help"))) {
        StandInRecord::noteStart(folder, QStringLiteral("whisper-helps"));  // not a server start
        std::fwrite(help.constData(), 1, size_t(help.size()), stderr);
        return 0;
    }
    passive = qEnvironmentVariable("OMP_WAIT_POLICY").compare(QStringLiteral("passive"), Qt::CaseInsensitive) == 0;
    QStringList environment;
    for (char** variable = environ; *variable; ++variable) environment.append(QString::fromLocal8Bit(*variable));
    record = {{"pid", ::getpid()},
              {"arguments", StandInRecord::list(arguments.mid(1))},
              {"environment", StandInRecord::list(environment)},
              {"parent", StandInRecord::list(StandInRecord::commandLine(::getppid()))},
              {"health", 0},
              {"requests", json::array()}};
    save();
    StandInRecord::noteStart(folder, QStringLiteral("whisper-starts"));

    const std::map<std::string, bool> known = optionsOf(help);
    std::map<std::string, std::string> options{
        {"--host", "127.0.0.1"}, {"--port", "8080"}, {"-m", "models/ggml-base.en.bin"}};
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const auto option = known.find(name);
        if (option == known.end()) {
            std::fprintf(stderr, "error: unknown argument: %s\n", name.c_str());
            return 0;
        }
        if (option->second) {
            if (i + 1 >= argc) std::abort();  // as the real one: an uncaught exception
            options[name] = argv[++i];
        }
    }
    if (options.count("-t")) threads = std::max(1, std::atoi(options["-t"].c_str()));
    for (const QString& mode : setting("mode").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (mode.startsWith(QLatin1String("delay=")))
            std::this_thread::sleep_for(std::chrono::duration<double>(mode.mid(6).toDouble()));

    // "Loading" the model: a file that begins as a ggml model file does.
    QFile model(QString::fromStdString(options["-m"]));
    if (!model.open(QIODevice::ReadOnly) || model.read(4) != "lmgg") {
        std::fprintf(stderr, "error: failed to initialize whisper context\n");
        return 3;
    }

    const std::string prefix = options.count("--request-path") ? options["--request-path"] : "";
    httplib::Server server;
    server.set_default_headers(
        {{"Access-Control-Allow-Origin", "*"}, {"Access-Control-Allow-Headers", "content-type, authorization"}});
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    });
    server.Get(prefix + "/health", [](const httplib::Request&, httplib::Response& out) {
        {
            std::lock_guard guard(lock);
            record["health"] = record["health"].get<int>() + 1;
            save();
        }
        out.set_content(R"({"status":"ok"})", "application/json");
    });
    server.Post(prefix + "/inference", inference);
    server.set_error_handler([](const httplib::Request& in, httplib::Response& out) {
        if (out.status == 404) out.set_content("File Not Found (" + in.path + ")", "text/plain");
    });
    if (!server.bind_to_port(options["--host"], std::atoi(options["--port"].c_str()))) {
        std::fprintf(stderr, "couldn't bind to server socket\n");
        return 1;
    }
    server.listen_after_bind();
    return 0;
}
