#include "app/writeup/WriteUp.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <future>
#include <memory>

#include "app/writeup/RecordingLength.h"
#include "app/writeup/SenseCheck.h"
#include "cleanup/CleanupRules.h"
#include "cleanup/FaithfulGuards.h"
#include "cleanup/SnippetStore.h"
#include "cleanup/Tone.h"
#include "cleanup/VoiceCommand.h"
#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "core/WordStore.h"
#include "text/Characters.h"
#include "text/Graphemes.h"
#include "text/UnicodeText.h"
#include "correction/SoundsLike.h"
#include "input/LiveTranscriber.h"
#include "input/Transcriber.h"
#include "platform/SpeechRecognizer.h"
#include "todos/TodoVoice.h"

namespace {

const QStringList& cruxWords() {
    static const QStringList words = {QStringLiteral("summarise"),      QStringLiteral("summarize"),
                                      QStringLiteral("tldr"),           QStringLiteral("tl;dr"),
                                      QStringLiteral("crux"),           QStringLiteral("give me the crux"),
                                      QStringLiteral("what's the crux")};
    return words;
}

const QStringList& proofreadWords() {
    static const QStringList words = {QStringLiteral("proofread"), QStringLiteral("proof read"),
                                      QStringLiteral("check the spelling"), QStringLiteral("check spelling")};
    return words;
}

bool startsWithAny(const QString& text, const QStringList& prefixes) {
    for (const QString& prefix : prefixes)
        if (text.startsWith(prefix)) return true;
    return false;
}

// The tones' raw values joined with "+".
QString toneLabel(const QList<Tone>& tones) {
    QStringList raw;
    for (const Tone& tone : tones) raw << tone.rawValue();
    return raw.join(QLatin1Char('+'));
}

}  // namespace

WriteUpStores WriteUpStores::shared() {
    return {WordStore::shared(), SnippetStore::shared(), CaptureStore::shared(), Paths::audio()};
}

WriteUp::WriteUp(WriteUpInputs inputs, WriteUpSteps& steps, WriteUpStores stores, WriteUpPasses passes)
    : in_(std::move(inputs)), steps_(steps), stores_(std::move(stores)), passes_(std::move(passes)) {}

QString WriteUp::firstCharacters(const QString& text, int n) { return Graphemes::prefix(text, n); }

QString WriteUp::appName() const {
    return in_.targetApp && !in_.targetApp->name.isEmpty() ? in_.targetApp->name : QStringLiteral("?");
}

std::optional<double> WriteUp::seconds() const { return duration_; }

void WriteUp::deleteRecording() {
    if (!in_.url.isEmpty()) QFile::remove(in_.url);
}

std::optional<QString> WriteUp::keepOrDelete(const QUuid& id) {
    if (in_.keepAudio && !in_.url.isEmpty()) {
        const QString name = Uuid::text(id) + QStringLiteral(".m4a");
        QDir().mkpath(stores_.audioFolder);
        if (QFile::rename(in_.url, QDir(stores_.audioFolder).filePath(name))) return name;
    }
    deleteRecording();
    return std::nullopt;
}

void WriteUp::run() {
    duration_ = in_.url.isEmpty() ? std::nullopt : RecordingLength::seconds(in_.url);
    if (!transcript()) return;
    // A command said with the focus in a password field is not run: its copy would read the field.
    if (!steps_.inPasswordField(in_.targetApp, in_.targetIsSelf) && commands()) return;
    dictation();
}

bool WriteUp::transcript() {
    taskStart_ = Clock::shared().monotonic();
    QString source;
    std::optional<QString> live;
    if (in_.live) live = in_.live->finish();
    if (live) {
        heard_ = *live;
        source = QStringLiteral("live");
        doubts_ = in_.live->doubts();
        if (!SpeechService::shared().punctuates()) phraseEnds_ = in_.live->phraseEnds();
    } else {
        source = QStringLiteral("file");
        QString error;
        const std::optional<QString> text = Transcriber::transcribe(in_.url, stores_.words.vocabulary(), error);
        doubts_ = Transcriber::lastDoubts();
        if (text) {
            heard_ = *text;
        } else {
            slog(QStringLiteral("transcribe failed: ") + error);
            failed_ = true;
        }
    }
    slog(QString::asprintf("heard %.1fs -> %d chars (%s, %.2fs after let go)", duration_.value_or(0),
                           Characters::count(heard_), qUtf8Printable(source),
                           Clock::shared().monotonic() - taskStart_));
    if (failed_ && steps_.inPasswordField(in_.targetApp, in_.targetIsSelf)) {
        deleteRecording();  // what was said into a password field is never kept
        steps_.notTranscribed(in_.job, false);
        return false;
    }
    if (failed_) {
        // The recording may still hold the words: it is kept like any other (never lost as "nothing heard").
        Capture capture;
        capture.id = Uuid::make();
        capture.at = Clock::shared().now();
        capture.app = appName();
        capture.mode = in_.autoMode + QStringLiteral(" · not transcribed");
        capture.audio = keepOrDelete(capture.id);
        capture.seconds = duration_;
        if (capture.audio) stores_.captures.add(capture);
        steps_.notTranscribed(in_.job, capture.audio.has_value());
        return false;
    }
    if (heard_.isEmpty()) {
        deleteRecording();
        steps_.nothingHeard(in_.job);
        return false;
    }
    return true;
}

bool WriteUp::commands() {
    if (const std::optional<QString> word = VoiceCommand::teachWord(heard_)) {
        deleteRecording();
        stores_.words.teach(*word);
        slog(QStringLiteral("taught a word by voice"));
        steps_.wordTaught(in_.job, *word);
        return true;
    }
    const QString fixed = Cleaner::applyCorrections(stores_.words.applyFixes(heard_));
    // A spoken to-do needs its sentence ends ("buy bread, add it to my list"); without marks from the
    // recogniser, its phrase ends stand in for them.
    const QString spoken =
        phraseEnds_.isEmpty()
            ? fixed
            : Cleaner::applyCorrections(stores_.words.applyFixes(TodoVoice::withPhraseEnds(heard_, phraseEnds_)));
    if (const std::optional<TodoParse> todo = passes_.parseTodo(spoken)) {
        deleteRecording();
        steps_.todoAdded(in_.job, todo->text, todo->day);
        return true;
    }
    if (const std::optional<VoiceCommand::LastEdit> edit = VoiceCommand::lastEdit(heard_);
        edit && !in_.selectedAtStart && !in_.targetIsSelf) {
        steps_.editLast(in_.job, *edit, in_.targetApp);
        deleteRecording();
        return true;
    }
    if (instruction()) return true;
    if (const std::optional<Snippet> snippet = stores_.snippets.whole(heard_)) {
        deleteRecording();
        Capture capture;
        capture.id = Uuid::make();
        capture.at = Clock::shared().now();
        capture.app = appName();
        capture.raw = heard_;
        capture.text = snippet->text;
        capture.mode = QStringLiteral("shortcut");
        capture.typed = snippet->text;
        capture.seconds = duration_;
        stores_.captures.add(capture);
        steps_.shortcut(in_.job, in_.targetApp, in_.targetIsSelf, *snippet);
        return true;
    }
    return false;
}

bool WriteUp::instruction() {
    if (!Cleaner::looksLikeCommand(heard_) || in_.targetIsSelf || !steps_.trusted()) return false;
    std::optional<QString> selection = in_.selectedAtStart;
    if (!selection) {
        // Shared with the callback, which may come after this write-up gave up waiting (or never).
        auto copied = std::make_shared<std::promise<std::optional<QString>>>();
        std::future<std::optional<QString>> answer = copied->get_future();
        steps_.copySelected([copied](std::optional<QString> text) { copied->set_value(std::move(text)); });
        while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            if (!steps_.quitting()) continue;
            // The copy never comes now; the recording stays for the next launch to keep.
            slog(QStringLiteral("command: the program quit before the highlight was copied"));
            return true;
        }
        selection = answer.get();
        if (!selection) return false;
    }
    const QString instruction = Cleaner::basic(heard_);
    const QString lower = instruction.toLower();
    if (startsWithAny(lower, cruxWords()) || lower.contains(QLatin1String("the crux"))) {
        deleteRecording();
        steps_.crux(in_.job, *selection, in_.targetApp);
        return true;
    }
    if (startsWithAny(lower, proofreadWords())) {
        deleteRecording();
        steps_.proofread(in_.job, *selection, in_.targetApp, instruction);
        return true;
    }
    steps_.showIfCurrent(in_.job, QStringLiteral("Editing: ") + firstCharacters(instruction, 40), Tint::ring, true,
                         false);
    slog(QStringLiteral("command: \"") + instruction + QStringLiteral("\" on ") +
         QString::number(Characters::count(*selection)) + QStringLiteral(" chars"));
    const std::optional<QString> result = passes_.command(instruction, *selection);
    if (!result) {
        deleteRecording();
        steps_.commandFailed(in_.job, *selection);
        return true;
    }
    Capture capture;
    capture.id = Uuid::make();
    capture.at = Clock::shared().now();
    capture.app = appName();
    capture.raw = QStringLiteral("✎ ") + instruction + QStringLiteral("\n\n") + *selection;
    capture.text = *result;
    capture.mode = QStringLiteral("command");
    capture.typed = *result;
    capture.audio = keepOrDelete(capture.id);
    capture.seconds = duration_;
    stores_.captures.add(capture);
    steps_.commandResult(in_.job, in_.targetApp, *selection, *result);
    return true;
}

void WriteUp::dictation() {
    const QString fixed = Cleaner::applyCorrections(stores_.words.applyFixes(heard_));
    const QStringList vocabulary = stores_.words.vocabulary();
    const Style style =
        Style::forApp(in_.targetApp && !in_.targetApp->id.isEmpty() ? std::optional(in_.targetApp->id) : std::nullopt);
    const double routeStart = Clock::shared().monotonic();
    const QList<Tone> tones = Tone::blend(in_.tone);

    CleanRoute::Inputs route{heard_, fixed,           in_.autoMode, in_.massage, in_.tone,
                             style,  in_.streamGroom, vocabulary,   {}};
    route.beforeOnePass = [this] {
        steps_.showIfCurrent(in_.job, QStringLiteral("Sweeping · ") + Tone::label(in_.tone), Tint::ring, true, false);
    };
    const CleanRoute::Result routed =
        CleanRoute::run(route, passes_, [this](const QString& text) { return stores_.words.applyFixes(text); });

    QStringList names = vocabulary;
    QStringList terms;
    if (in_.mirrorScan) {
        names << in_.mirrorScan->words() << in_.mirrorScan->pool;
        terms << in_.mirrorScan->plainPool() << in_.mirrorScan->plainWords();
    }
    terms << vocabulary;

    // A write-up that strays from what was said gives way to the words as heard, lightly tidied.
    QString beforeTone = routed.cleaned;
    if (in_.autoMode != QLatin1String("off") && !routed.onePass && !Cleaner::faithful(fixed, routed.cleaned, names))
        beforeTone = Cleaner::basic(fixed);

    QString text = beforeTone;
    std::optional<QString> massageLabel;
    if (routed.onePass) {
        massageLabel = toneLabel(tones);
    } else if (in_.massage && !tones.isEmpty()) {
        steps_.showIfCurrent(in_.job, QStringLiteral("Massaging · ") + Tone::label(in_.tone), Tint::ring, false, true);
        if (const std::optional<QString> toned = passes_.massage(beforeTone, tones, style, vocabulary)) {
            text = stores_.words.applyFixes(*toned);
            massageLabel = toneLabel(tones);
        }
    }

    text = stores_.snippets.expand(text);

    if (Settings::shared().boolean(QStringLiteral("soundsLikeOn"), true)) {
        const auto [snapped, hits] = SoundsLike::snap(text, terms);
        if (!hits.isEmpty()) {
            text = snapped;
            slog(QStringLiteral("sounds like: ") + QString::number(hits.size()) + QStringLiteral(" swap(s)"));
        }
    }
    const QString written = text;

    slog(QString::asprintf("written up in %.1fs (%s%s)", Clock::shared().monotonic() - routeStart,
                           qUtf8Printable(CleanRoute::engineLabel(passes_)), routed.onePass ? ", one pass" : ""));

    std::optional<QString> translation;
    if (in_.translateTo) translation = passes_.translate(written, *in_.translateTo);
    const QString typedText = in_.pasteTranslation && translation ? *translation : written;

    // The focus went into a password field while the user talked or the words were written up.
    if (steps_.inPasswordField(in_.targetApp, in_.targetIsSelf)) {
        deleteRecording();
        steps_.notTypedIntoPassword(in_.job, typedText, in_.targetApp);
        return;
    }

    Capture capture;
    capture.id = Uuid::make();
    capture.at = Clock::shared().now();
    capture.app = appName();
    capture.raw = heard_;
    capture.text = written;
    capture.mode = in_.autoMode;
    if (massageLabel) capture.mode += QStringLiteral(" + massage ") + *massageLabel;
    if (in_.translateTo) capture.mode += QStringLiteral(" + ") + *in_.translateTo;
    capture.typed = typedText;
    capture.translation = translation;
    if (translation) capture.translationLang = in_.translateTo;
    capture.audio = keepOrDelete(capture.id);
    capture.seconds = duration_;
    stores_.captures.add(capture);

    auto box = std::make_shared<TextBox>();
    box->text = style == Style::code ? typedText : typedText + QLatin1Char(' ');
    if (massageLabel && !routed.onePass) box->said = UnicodeText::trimmed(beforeTone);

    DeliveryInputs delivery;
    delivery.job = in_.job;
    delivery.typedText = typedText;
    delivery.written = written;
    delivery.targetApp = in_.targetApp;
    delivery.targetIsSelf = in_.targetIsSelf;
    delivery.boxAtStart = in_.boxAtStart;
    delivery.captureID = capture.id;
    delivery.style = style;
    delivery.box = box;
    delivery.readyAt = Clock::shared().now();
    const bool typed = steps_.deliver(delivery);

    SenseInputs sense;
    sense.job = in_.job;
    sense.targetApp = in_.targetApp;
    sense.heard = heard_;
    sense.doubts = doubts_;
    sense.typedText = typedText;
    sense.style = style;
    sense.untranslated = !translation.has_value();
    sense.massage = in_.massage;
    sense.tones = tones;
    sense.massageApplied = massageLabel.has_value();
    sense.onePass = routed.onePass;
    sense.duration = duration_;
    sense.mirrorScan = in_.mirrorScan;
    sense.terms = terms;
    sense.captureID = capture.id;
    sense.box = box;
    sense.boxContext = in_.boxContext;
    sense.vocabulary = vocabulary;
    SenseCheck(std::move(sense), steps_, stores_.captures, passes_).run(typed);
}
