#include "app/writeup/CleanRoute.h"

#include "cleanup/CleanupRules.h"
#include "cleanup/VoiceCommand.h"
#include "text/UnicodeText.h"
#include "cleanup/StreamGroom.h"

namespace CleanRoute {

int wordCount(const QString& text) {
    int words = 0;
    bool inWord = false;
    for (char32_t c : text.toUcs4()) {
        const bool space = UnicodeText::isWhiteSpace(c);
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

namespace {

// The groom pass, then the clean pass when it gives nothing.
QString groomOrClean(const Inputs& in, const WriteUpPasses& passes, bool fast) {
    if (std::optional<QString> groomed = passes.groom(in.fixed, in.style, in.words, fast)) return *groomed;
    return passes.clean(in.fixed, in.style, in.words);
}

}  // namespace

Result run(const Inputs& in, const WriteUpPasses& passes, const std::function<QString(const QString&)>& applyFixes) {
    const QList<Tone> tones = Tone::blend(in.tone);
    const int words = wordCount(in.fixed);
    const bool groom = in.autoMode == QLatin1String("groom");
    Result result;
    QString text;
    if (in.autoMode == QLatin1String("off")) {
        text = Cleaner::basic(in.fixed);
    } else if (words >= 1 && words <= 3 && !in.massage) {
        text = VoiceCommand::quickTidy(in.fixed, in.style);
    } else if (groom && in.massage && passes.engineSetting() != QLatin1String("apple") && passes.backend() &&
               !tones.isEmpty()) {
        if (in.beforeOnePass) in.beforeOnePass();
        if (std::optional<QString> swept = passes.sweepAndMassage(in.fixed, tones, in.style, in.words)) {
            text = *swept;
            result.onePass = true;
        } else {
            text = groomOrClean(in, passes, false);
        }
    } else if (groom && in.streamGroom) {
        if (std::optional<QString> tidied = in.streamGroom->finish(in.heard))
            text = *tidied;
        else
            text = groomOrClean(in, passes, true);
    } else if (groom) {
        text = groomOrClean(in, passes, true);
    } else {
        text = passes.clean(in.fixed, in.style, in.words);
    }
    result.cleaned = applyFixes(text);
    return result;
}

QString engineLabel(const WriteUpPasses& passes) {
    // The system's own model (the stored setting keeps its old name) is "on-device" in the log.
    if (passes.engineSetting() == QLatin1String("apple")) return QStringLiteral("on-device");
    const std::optional<LocalModel::Backend> backend = passes.backend();
    return backend ? LocalModel::backendName(*backend) : QStringLiteral("on-device");
}

}  // namespace CleanRoute
