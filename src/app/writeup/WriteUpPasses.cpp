#include "app/writeup/WriteUpPasses.h"

#include "cleanup/CleanPass.h"
#include "cleanup/CommandPass.h"
#include "cleanup/GroomPass.h"
#include "cleanup/MassagePass.h"
#include "cleanup/MisheardCheck.h"
#include "cleanup/OnePass.h"
#include "cleanup/TranslatePass.h"
#include "todos/TodoVoice.h"

WriteUpPasses WriteUpPasses::real() {
    WriteUpPasses passes;
    passes.clean = [](const QString& text, Style style, const QStringList& words) {
        return Cleaner::clean(text, style, words).text;
    };
    passes.groom = [](const QString& text, Style style, const QStringList& words, bool fast) {
        return Cleaner::groom(text, style, words, std::nullopt, fast ? Cleaner::fast() : Cleaner::Context{});
    };
    passes.sweepAndMassage = [](const QString& text, const QList<Tone>& tones, Style style, const QStringList& words) {
        return Cleaner::sweepAndMassage(text, tones, style, words);
    };
    passes.massage = [](const QString& text, const QList<Tone>& tones, Style style, const QStringList& words) {
        return Cleaner::massage(text, tones, style, words, false, false);
    };
    passes.translate = [](const QString& text, const QString& language) { return Cleaner::translate(text, language); };
    passes.command = [](const QString& instruction, const QString& text) {
        return Cleaner::command(instruction, text);
    };
    passes.parseTodo = [](const QString& text) -> std::optional<TodoParse> {
        if (const auto said = TodoVoice::parse(text)) return TodoParse{said->text, said->day};
        return std::nullopt;
    };
    passes.misheard = [](const QString& heard, const QList<SpeechDoubt>& doubts, const QStringList& words) {
        return Cleaner::misheard(heard, doubts, words);
    };
    passes.fitsContext = [](const QString& text, const QList<Cleaner::ContextSpot>& spots, const QStringList& words,
                            const std::optional<QString>& box) {
        return Cleaner::fitsContext(text, spots, words, box);
    };
    passes.engineSetting = [] { return LocalModel::setting(); };
    passes.backend = [] { return LocalModel::backend(); };
    return passes;
}
