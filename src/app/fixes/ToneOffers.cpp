#include "app/fixes/ToneOffers.h"

#include <QCoreApplication>
#include <memory>

#include "app/writeup/CleanRoute.h"
#include "app/writeup/TextBox.h"
#include "cleanup/Style.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/RichCopy.h"
#include "core/WordStore.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"
#include "correction/InPlaceFix.h"
#include "fixbar/FixChooser.h"
#include "input/Paster.h"
#include "pill/Pill.h"

namespace {

constexpr int kFewestWords = 8;

// The paste time given to in-place edits; moves to now once a rewording replaced the selection.
struct When {
    QDateTime at;
};

QString trimmed(const QString& text) { return UnicodeText::trimmed(text); }

}  // namespace

ToneOffers::ToneOffers(FixChooser& fixer, RunHost& host, WordStore& words, Services services)
    : fixer_(fixer), host_(host), words_(words), services_(std::move(services)) {}

bool ToneOffers::massageAsking() const {
    return fixer_.showing() && fixer_.massage() && fixer_.massage()->which == FixChooser::MassageState::Case::ask;
}

void ToneOffers::offerTones(const QString& text, const std::optional<RunningApp>& target, const QDateTime& pastedAt,
                            bool selected, const QString& title) {
    if (!target || target->pid == QCoreApplication::applicationPid()) return;
    const RunningApp app = *target;
    const std::optional<QString> appId = app.id.isEmpty() ? std::nullopt : std::optional(app.id);
    if (!Pill::massageAllowed(appId) || CleanRoute::wordCount(text) < kFewestWords) return;

    const TextBoxRef box = std::make_shared<TextBox>(TextBox{text, std::nullopt});
    const auto when = std::make_shared<When>(When{pastedAt});
    const Style style = Style::forApp(appId);
    const bool canEdit = services_.trusted();
    const QString prefix = selected ? QStringLiteral("highlight") : QStringLiteral("proofread");
    const ModelWork model = services_.model;
    WordStore& words = words_;
    RunHost& host = host_;

    auto copiedNotice = [&host] {
        host.show(QStringLiteral("Couldn't edit there · reworded text copied"), Tint::grey);
        host.hide(2.5);
    };

    FixChooser::Massage massage = [=, &words](const QList<Tone>& tones, bool fresh, std::function<void(bool)> done) {
        const QString current = trimmed(box->text);
        const QString source = box->said.value_or(current);
        model.massage(source, tones, style, words.vocabulary(), fresh, [=, &words](std::optional<QString> reworded) {
            if (!reworded) return done(false);
            const QString fresher = trimmed(words.applyFixes(*reworded));
            if (fresher.isEmpty() || fresher == current || fresher == source) return done(false);
            const bool first = !box->said.has_value();
            if (first) box->said = current;
            auto note = [=](InPlaceFix::Result result) {
                slog(prefix + QStringLiteral(" tone: ") + FixChooser::name(tones) + QLatin1Char(' ') +
                     QString::number(Characters::count(current)) + QStringLiteral("→") +
                     QString::number(Characters::count(fresher)) + QStringLiteral(" chars via ") +
                     InPlaceFix::name(result));
            };
            auto replaced = [=] { box->text.replace(current, fresher); };
            auto inPlace = [=] {
                InPlaceFix::apply(current, fresher, box->text, app, when->at, [=](InPlaceFix::Result result) {
                    note(result);
                    if (result == InPlaceFix::Result::notFound) return done(false);
                    replaced();
                    if (result == InPlaceFix::Result::copied) copiedNotice();
                    done(true);
                });
            };
            if (!canEdit) {
                RichCopy::copy(fresher);
                note(InPlaceFix::Result::copied);
                replaced();
                copiedNotice();
                return done(true);
            }
            if (!(first && selected)) return inPlace();
            Paster::replaceSelection(current, fresher, app, [=](bool ok) {
                if (!ok) return inPlace();
                when->at = Clock::shared().now();
                note(InPlaceFix::Result::accessibility);
                replaced();
                done(true);
            });
        });
    };

    FixChooser::Undo undo = [=](std::function<void(bool)> done) {
        const QString current = trimmed(box->text);
        if (!box->said || *box->said == current) return done(true);
        const QString said = *box->said;
        auto putBack = [=] {
            box->text.replace(current, said);
            box->said.reset();
        };
        if (!canEdit) {
            putBack();
            return done(true);
        }
        InPlaceFix::apply(current, said, box->text, app, when->at, [=](InPlaceFix::Result result) {
            if (result == InPlaceFix::Result::notFound) return done(false);
            putBack();
            done(true);
        });
    };

    FixChooser::Pick pick = [](const FixOffer&, const std::optional<QString>&,
                               std::function<void(FixOffer::State)> done) { done(FixOffer::State::kept()); };

    fixer_.targetPID = app.pid;
    fixer_.stillThere = nullptr;
    fixer_.watchConversation();
    fixer_.show({}, std::move(pick), std::move(massage), std::move(undo), title, selected, {});
}
