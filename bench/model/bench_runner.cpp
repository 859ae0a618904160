// The runner's own cost per question, apart from the engines: the size estimate (two character counts),
// the schema as the local engines get it, the drift test and reading a reply into a typed value.
#include <benchmark/benchmark.h>

#include "text/ScriptDrift.h"
#include "model/Cleaner.h"

namespace {

struct Points {
    QStringList items;
    static const Generable::Schema& schema() {
        static const Generable::Schema s{"Points", {Generable::texts("items", "The points, in order", 12)}};
        return s;
    }
    static std::optional<Points> from(const GeneratedContent& content) {
        auto items = content.texts("items", 12);
        if (!items) return std::nullopt;
        return Points{*items};
    }
};

// A dictation of a few minutes and the instructions of a clean-up pass.
const QString instructions = QString("Clean up the dictated text. Keep every fact. ").repeated(40);
const QString prompt = QString("Speech recognition text: so um we should meet on Tuesday at three and ").repeated(60);

void SizeEstimate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Cleaner::sizeEstimate(instructions, prompt, 300));
}
BENCHMARK(SizeEstimate);

void SchemaForLocalEngines(benchmark::State& state) {
    for (auto _ : state) {
        const std::string encoded = Points::schema().jsonSchema().dump();
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(encoded));
    }
}
BENCHMARK(SchemaForLocalEngines);

void DriftTest(benchmark::State& state) {
    const QString reply = QString(R"({"items": ["Meet on Tuesday at three.", "Bring the quote."]})").repeated(20);
    const QString source = instructions + prompt;
    for (auto _ : state) benchmark::DoNotOptimize(Cleaner::driftsScript(source, reply));
}
BENCHMARK(DriftTest);

void ReadReply(benchmark::State& state) {
    const QString reply = R"({"items": ["Meet on Tuesday at three.", "Bring the quote.", "Call Sam back."]})";
    for (auto _ : state) {
        auto content = GeneratedContent::parse(reply);
        benchmark::DoNotOptimize(content ? Points::from(*content) : std::nullopt);
    }
}
BENCHMARK(ReadReply);

}  // namespace
