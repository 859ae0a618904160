#include "signing/Signer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "core/Clock.h"
#include "core/Log.h"
#include "core/Uuid.h"
#include "core/digest/Digest.h"
#include "signing/SignStore.h"
#include "signing/SignatureArt.h"

namespace Signer {

QString copyPath(const QString& source) {
    const QFileInfo info(source);
    const QDir dir = info.absoluteDir();
    const QString base = info.completeBaseName();
    QString name = base + QStringLiteral(" (signed).pdf");
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) name = base + QStringLiteral(" (signed %1).pdf").arg(n);
    return dir.filePath(name);
}

QString when(const QDateTime& at) {
    return QLocale(QLocale::English, QLocale::Australia)
        .toString(at.toLocalTime(), QStringLiteral("d MMMM yyyy, h:mm ap"));
}

Outcome sign(SignStore& store, const QString& source, int page, const QRectF& rect, const Signature& signature) {
    Outcome out;
    const QImage art = SignatureArt::render(signature, store);
    if (art.isNull()) {
        out.message = QStringLiteral("That signature has nothing to stamp");
        return out;
    }
    const QString target = copyPath(source);
    out.result = PdfStamp::stamp(source, page, rect, art, target);
    if (out.result != PdfStamp::Result::ok) {
        out.message = PdfStamp::message(out.result);
        slog(QStringLiteral("signing: not signed (") + out.message + QLatin1Char(')'));
        return out;
    }
    const std::optional<QString> sha = Digest::sha256(target);
    SignedCopy entry{Uuid::make(), QFileInfo(source).fileName(), target, Clock::shared().now(), signature.id,
                     page + 1,     sha.value_or(QString())};
    // A copy the log does not know could never be verified: it goes again.
    if (!sha || !store.record(entry)) {
        QFile::remove(target);
        out.result = PdfStamp::Result::failed;
        out.message = QStringLiteral("Couldn't record the signed copy in the signing log");
        slog(QStringLiteral("signing: the log could not be written, copy removed"));
        return out;
    }
    out.copy = target;
    out.message = QStringLiteral("Signed copy saved: ") + QFileInfo(target).fileName();
    slog(QStringLiteral("signing: signed page %1 of %2").arg(page + 1).arg(entry.source));
    return out;
}

Check verify(const SignStore& store, const QString& path) {
    Check check;
    const std::optional<QString> sha = Digest::sha256(path);
    if (!sha) {
        check.message = QStringLiteral("That file can't be read");
        return check;
    }
    check.entry = store.find(*sha);
    if (!check.entry) {
        check.message = QStringLiteral("Not a signed copy made by Parlune, or changed since it was signed");
        return check;
    }
    check.message = QStringLiteral("Signed with Parlune on ") + when(check.entry->at) + QStringLiteral(" · ") +
                    check.entry->source + QStringLiteral(", page ") + QString::number(check.entry->page) +
                    QStringLiteral(" · unchanged since");
    return check;
}

}  // namespace Signer
