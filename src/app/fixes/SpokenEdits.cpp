#include "app/fixes/SpokenEdits.h"

#include <QRegularExpression>

#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/WordStore.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"
#include "fixbar/FixChooser.h"

namespace {
constexpr double kRecent = 600;
using Kind = VoiceCommand::LastEdit::Kind;

bool deleting(Kind kind) { return kind == Kind::scratch || kind == Kind::scratchAll || kind == Kind::lastSentence; }

// Trims blanks (white space other than line breaks) at the end.
QString trimBlanksEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace() && text[end - 1] != QLatin1Char('\n') &&
           text[end - 1] != QLatin1Char('\r'))
        --end;
    qsizetype start = 0;
    while (start < end && text[start].isSpace() && text[start] != QLatin1Char('\n') && text[start] != QLatin1Char('\r'))
        ++start;
    return text.mid(start, end - start);
}
}  // namespace

struct SpokenEdits::Run {
    VoiceCommand::LastEdit edit;
    std::optional<RunningApp> app;
    std::optional<int> job;
    QList<RecentHold> targets;
    qsizetype index = 0;
    int edited = 0;
    InPlaceFix::Result lastResult = InPlaceFix::Result::notFound;
    std::function<void()> finished;
};

SpokenEdits::SpokenEdits(QList<RecentHold>& recent, Host host, FixChooser* fixer, CaptureStore& captures,
                         WordStore& words, ModelWork model)
    : recent_(recent),
      host_(std::move(host)),
      fixer_(fixer),
      captures_(captures),
      words_(words),
      model_(std::move(model)) {}

QString SpokenEdits::name(const VoiceCommand::LastEdit& edit) {
    switch (edit.kind) {
        case Kind::tone:
            return QStringLiteral("tone(") + (edit.tone ? edit.tone->rawValue() : QString()) + QLatin1Char(')');
        case Kind::scratch:
            return QStringLiteral("scratch");
        case Kind::scratchAll:
            return QStringLiteral("scratchAll");
        case Kind::lastSentence:
            return QStringLiteral("lastSentence");
        case Kind::list:
            return QStringLiteral("list");
    }
    return {};
}

std::optional<QString> SpokenEdits::withoutLastSentence(const QString& text) {
    static const QRegularExpression marks(QStringLiteral("[.?!\\n]"));
    const QStringList pieces = text.split(marks, Qt::SkipEmptyParts);
    if (pieces.size() <= 1) return QString();
    const qsizetype at = text.lastIndexOf(pieces.last());
    if (at < 0) return std::nullopt;
    return trimBlanksEnd(text.left(at));
}

void SpokenEdits::editLast(const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app,
                           std::optional<int> job, std::function<void()> finished) {
    const qint64 pid = app ? app->pid : -1;
    const QDateTime now = Clock::shared().now();
    recent_.removeIf([&](const RecentHold& hold) {
        return hold.app != pid || !hold.at.isValid() || hold.at.msecsTo(now) > qint64(kRecent * 1000) || !hold.box ||
               UnicodeText::trimmed(hold.box->text).isEmpty();
    });
    if (!app || recent_.isEmpty()) {
        slog(QStringLiteral("voice edit ") + name(edit) + QStringLiteral(": nothing recent to change"));
        host_.done(job);
        const bool deletes = edit.kind == Kind::scratch || edit.kind == Kind::scratchAll;
        host_.show(deletes ? QStringLiteral("Nothing recent to delete") : QStringLiteral("Nothing recent to change"),
                   Tint::grey, false, false);
        host_.hide(1.6);
        if (finished) finished();
        return;
    }
    if (fixer_) fixer_->moveOn(QStringLiteral("voice edit"));
    auto run = std::make_shared<Run>();
    run->edit = edit;
    run->app = app;
    run->job = job;
    run->finished = std::move(finished);
    if (edit.kind == Kind::scratchAll) {
        for (qsizetype i = recent_.size() - 1; i >= 0; --i) run->targets << recent_[i];
    } else {
        run->targets << recent_.last();
    }
    next(run);
}

void SpokenEdits::next(const std::shared_ptr<Run>& run) {
    if (run->index >= run->targets.size()) return end(run);
    const RecentHold hold = run->targets[run->index++];
    const QString text = UnicodeText::trimmed(hold.box->text);
    switch (run->edit.kind) {
        case Kind::scratch:
        case Kind::scratchAll:
            return apply(run, hold, text, QString());
        case Kind::lastSentence: {
            const std::optional<QString> fresh = withoutLastSentence(text);
            if (!fresh) return next(run);
            return apply(run, hold, text, *fresh);
        }
        case Kind::list:
            host_.show(QStringLiteral("Making a list"), Tint::ring, true, false);
            return model_.toList(text, [this, run, hold, text](std::optional<QString> fresh) {
                if (!fresh) return next(run);
                apply(run, hold, text, *fresh);
            });
        case Kind::tone: {
            const Tone tone = run->edit.tone.value_or(Tone::polite);
            host_.show(QStringLiteral("Making it ") + tone.label().toLower(), Tint::ring, false, true);
            return model_.massage(text, {tone}, Style::plain, words_.vocabulary(), false,
                                  [this, run, hold, text](std::optional<QString> fresh) {
                                      if (!fresh) return next(run);
                                      apply(run, hold, text, *fresh);
                                  });
        }
    }
}

void SpokenEdits::apply(const std::shared_ptr<Run>& run, const RecentHold& hold, const QString& text,
                        const QString& fresh) {
    if (fresh == text) return next(run);
    // Keys only ever go to the newest text: an older one is known only by its words.
    const bool newest = !recent_.isEmpty() && recent_.last().id == hold.id;
    const QDateTime pastedAt = newest ? host_.lastPaste().value_or(QDateTime()) : QDateTime();
    InPlaceFix::apply(text, fresh, hold.box->text, run->app, pastedAt,
                      [this, run, hold, text, fresh](InPlaceFix::Result result) {
                          slog(QStringLiteral("voice edit %1 · %2→%3 chars via %4")
                                   .arg(name(run->edit))
                                   .arg(Characters::count(text))
                                   .arg(Characters::count(fresh))
                                   .arg(InPlaceFix::name(result)));
                          run->lastResult = result;
                          if (result == InPlaceFix::Result::accessibility || result == InPlaceFix::Result::keystrokes) {
                              hold.box->text = fresh.isEmpty() ? QString() : hold.box->text.replace(text, fresh);
                              captures_.update(hold.id, [fresh](Capture& c) {
                                  if (fresh.isEmpty()) {
                                      c.mode += QStringLiteral(" · deleted by voice");
                                  } else {
                                      c.text = fresh;
                                      c.mode += QStringLiteral(" · voice edit");
                                  }
                              });
                              ++run->edited;
                          }
                          next(run);
                      });
}

void SpokenEdits::end(const std::shared_ptr<Run>& run) {
    if (deleting(run->edit.kind))
        recent_.removeIf([](const RecentHold& hold) { return !hold.box || hold.box->text.isEmpty(); });
    host_.done(run->job);
    QString message;
    if (run->edited == 0) {
        message = run->lastResult == InPlaceFix::Result::copied ? QStringLiteral("Couldn't edit there · copied instead")
                                                                : QStringLiteral("Couldn't find what you said");
    } else {
        switch (run->edit.kind) {
            case Kind::scratch:
                message = QStringLiteral("Deleted · still in your Archive");
                break;
            case Kind::lastSentence:
                message = QStringLiteral("Last sentence deleted");
                break;
            case Kind::scratchAll:
                message = QStringLiteral("Deleted %1 message%2 · still in your Archive")
                              .arg(run->edited)
                              .arg(run->edited == 1 ? QString() : QStringLiteral("s"));
                break;
            case Kind::tone:
            case Kind::list:
                message = QStringLiteral("Done");
                break;
        }
    }
    host_.show(message, Tint::grey, false, false);
    host_.hide(1.6);
    if (run->finished) run->finished();
}
