#include "app/fixes/FixHandlers.h"

#include <QCoreApplication>
#include <memory>

#include "cleanup/MisheardCheck.h"
#include "core/CaptureStore.h"
#include "core/Log.h"
#include "core/RichCopy.h"
#include "core/WordStore.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"
#include "correction/InPlaceFix.h"
#include "fixbar/FixChooser.h"

namespace {

QString trimmed(const QString& text) { return UnicodeText::trimmed(text); }

// The middle four words of a long text: enough to recognise it, little enough to survive a reflow.
QString needle(const QString& typed) {
    const QString text = trimmed(typed);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype n = words.size();
    if (n <= 6) return text;
    return words.mid(n / 2 - 2, 4).join(QLatin1Char(' '));
}

}  // namespace

FixHandlers::FixHandlers(FixChooser& fixer, RunHost& host, CaptureStore& captures, WordStore& words, Services services)
    : fixer_(fixer), host_(host), captures_(captures), words_(words), services_(std::move(services)) {}

void FixHandlers::show(const FixBarInputs& in) {
    if (!services_.idle() || in.job != host_.job()) return;
    const QDateTime pastedAt = services_.lastPaste().value_or(QDateTime());
    const qint64 self = QCoreApplication::applicationPid();
    const bool canEdit = services_.trusted() && in.targetApp && in.targetApp->pid != self;
    const TextBoxRef box = in.box;
    const std::optional<RunningApp> app = in.targetApp;
    const QUuid captureID = in.captureID;
    CaptureStore& captures = captures_;
    WordStore& words = words_;
    RunHost& host = host_;

    FixChooser::Pick pick = [=, &captures, &words, &host](const FixOffer& offer, const std::optional<QString>& choice,
                                                          std::function<void(FixOffer::State)> done) {
        auto settled = [&captures, captureID, heard = offer.heard] {
            captures.update(captureID, [heard](Capture& c) { FixOffers::dropUnsure(c, {heard}); });
        };
        if (!choice) {
            settled();
            return done(FixOffer::State::kept());
        }
        const QString right = *choice;
        auto after = [=, &captures, &words, &host](InPlaceFix::Result result) {
            const bool inPlace =
                result == InPlaceFix::Result::accessibility || result == InPlaceFix::Result::keystrokes;
            const bool learn = inPlace && Cleaner::isUnusual(right);
            slog(QStringLiteral("misheard fix via ") + InPlaceFix::name(result) + QStringLiteral(" learn=") +
                 (learn ? QStringLiteral("true") : QStringLiteral("false")));
            if (!inPlace) {
                // The other application still holds the misheard word: nothing here pretends otherwise.
                // The corrected text waits on the clipboard (the fixer put it there when it copied).
                if (result != InPlaceFix::Result::copied) {
                    const QString corrected = InPlaceFix::fixed(box->text, offer.target, right);
                    RichCopy::copy(corrected == box->text ? right : corrected);
                }
                host.show(QStringLiteral("Couldn't edit there · corrected text copied"), Tint::grey);
                host.hide(2.5);
                return done(FixOffer::State::open());
            }
            settled();
            box->text = InPlaceFix::fixed(box->text, offer.target, right);
            if (box->said) box->said = InPlaceFix::fixed(*box->said, offer.target, right);
            captures.update(captureID, [target = offer.target, right](Capture& c) {
                c.text = InPlaceFix::fixed(c.text, target, right);
                if (c.typed) c.typed = InPlaceFix::fixed(*c.typed, target, right);
            });
            if (learn) words.teach(right, offer.heard);
            done(FixOffer::State::fixed(right));
        };
        if (!canEdit) return after(InPlaceFix::Result::notFound);
        InPlaceFix::apply(offer.target, right, box->text, app, pastedAt, after);
    };

    FixChooser::Massage massage;
    FixChooser::Undo undo;
    if (in.massageOffered) {
        const Style style = in.style;
        const QStringList massageWords = in.massageWords;
        const ModelWork model = services_.model;
        massage = [=, &captures, &words, &host](const QList<Tone>& tones, bool fresh, std::function<void(bool)> done) {
            const QString current = trimmed(box->text);
            const QString source = box->said.value_or(current);
            model.massage(
                source, tones, style, massageWords, fresh,
                [=, &captures, &words, &host](std::optional<QString> reworded) {
                    if (!reworded) return done(false);
                    const QString fresher = trimmed(words.applyFixes(*reworded));
                    if (fresher.isEmpty() || fresher == current || fresher == source) {
                        slog(QStringLiteral("massage on the spot: ") + FixChooser::name(tones) +
                             QStringLiteral(" gave nothing new"));
                        return done(false);
                    }
                    if (!box->said) box->said = current;
                    auto after = [=, &captures, &host](InPlaceFix::Result result) {
                        slog(QStringLiteral("massage on the spot: %1 %2→%3 chars via %4")
                                 .arg(FixChooser::name(tones))
                                 .arg(Characters::count(current))
                                 .arg(Characters::count(fresher))
                                 .arg(InPlaceFix::name(result)));
                        if (result == InPlaceFix::Result::notFound) return done(false);
                        box->text.replace(current, fresher);
                        QStringList raw;
                        for (Tone t : tones) raw << t.rawValue();
                        captures.update(captureID, [fresher, raw](Capture& c) {
                            c.text = fresher;
                            c.mode +=
                                QStringLiteral(" + massage ") + raw.join(QLatin1Char('+')) + QStringLiteral(" (after)");
                        });
                        if (result == InPlaceFix::Result::copied) {
                            host.show(QStringLiteral("Couldn't edit there · reworded text copied"), Tint::grey);
                            host.hide(2.5);
                        }
                        done(true);
                    };
                    if (canEdit) {
                        InPlaceFix::apply(current, fresher, box->text, app, pastedAt, after);
                    } else {
                        RichCopy::copy(fresher);
                        after(InPlaceFix::Result::copied);
                    }
                });
        };
        const QString typedText = in.typedText;
        undo = [=, &captures](std::function<void(bool)> done) {
            const QString current = trimmed(box->text);
            const QString previous = trimmed(box->said.value_or(typedText));
            if (current == previous) return done(true);
            auto after = [=, &captures](bool changed) {
                if (!changed) return done(false);
                box->text.replace(current, previous);
                box->said.reset();
                captures.update(captureID, [previous](Capture& c) { c.text = previous; });
                done(true);
            };
            if (!canEdit) {
                slog(QStringLiteral("massage undone via copied"));
                return after(true);
            }
            InPlaceFix::apply(current, previous, box->text, app, pastedAt, [after](InPlaceFix::Result result) {
                slog(QStringLiteral("massage undone via ") + InPlaceFix::name(result));
                after(result != InPlaceFix::Result::notFound);
            });
        };
    }

    fixer_.targetPID = app ? app->pid : 0;
    fixer_.stillThere = [app, box, self]() -> std::optional<bool> {
        if (!app || app->pid == self) return std::nullopt;
        const std::optional<QString> focused = InPlaceFix::focusedText(app->pid);
        if (!focused) return std::nullopt;
        return focused->contains(needle(box->text), Qt::CaseInsensitive);
    };
    fixer_.watchConversation();
    fixer_.show(in.offers, std::move(pick), std::move(massage), std::move(undo), std::nullopt, false, in.applied);
}
