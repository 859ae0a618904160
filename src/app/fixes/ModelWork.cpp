#include "app/fixes/ModelWork.h"

#include <QPointer>

#include "cleanup/ListPass.h"
#include "cleanup/MassagePass.h"
#include "core/Workers.h"

namespace {
void offLoop(QObject* context, std::function<std::optional<QString>()> work, ModelWork::Answer done) {
    QPointer<QObject> guard(context);
    Workers::start([guard, work = std::move(work), done = std::move(done)] {
        std::optional<QString> answer = work();
        if (!guard) return;
        QMetaObject::invokeMethod(
            guard.data(), [guard, done, answer] { done(answer); }, Qt::QueuedConnection);
    });
}
}  // namespace

ModelWork ModelWork::real(QObject* context) {
    ModelWork work;
    work.massage = [context](const QString& text, const QList<Tone>& tones, Style style, const QStringList& words,
                             bool fresh, Answer done) {
        offLoop(
            context, [=] { return Cleaner::massage(text, tones, style, words, true, fresh); }, std::move(done));
    };
    work.toList = [context](const QString& text, Answer done) {
        offLoop(
            context, [=] { return Cleaner::toList(text); }, std::move(done));
    };
    return work;
}
