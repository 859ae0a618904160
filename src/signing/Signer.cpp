/*
 * Stamps marks into a new PDF beside the source and later recognises that copy by the digest of
 * its bytes. Signing goes in a fixed order: draw every mark, choose a free name, write the copy,
 * hash it, then log it. A failure at any step returns a message and leaves the copy's path empty.
 * Verifying hashes the given file and asks the same log for that digest.
 */
#include "signing/Signer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "core/Clock.h"
#include "core/Log.h"
#include "core/Uuid.h"
#include "digest/Digest.h"
#include "signing/SignStore.h"
#include "signing/SignatureArt.h"

namespace Signer {

// Only the last extension is dropped, so "plan.v2.pdf" becomes "plan.v2 (signed).pdf". If that
// exists the numbers are tried from 2 upwards until one is free.
QString copyPath(const QString& source) {
    const QFileInfo info(source);
    const QDir dir = info.absoluteDir();
    const QString base = info.completeBaseName();
    QString name = base + QStringLiteral(" (signed).pdf");
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) name = base + QStringLiteral(" (signed %1).pdf").arg(n);
    return dir.filePath(name);
}

QString when(const QDateTime& at) {
    // The locale is fixed so that month names and am or pm do not change with the computer's
    // language.
    return QLocale(QLocale::English, QLocale::Australia)
        .toString(at.toLocalTime(), QStringLiteral("d MMMM yyyy, h:mm ap"));
}

QString dateText(const QDate& day) {
    return QLocale(QLocale::English, QLocale::Australia).toString(day, QStringLiteral("d MMMM yyyy"));
}

Outcome sign(SignStore& store, const QString& source, int page, const QRectF& rect, const Signature& signature) {
    return sign(store, source, QList<Placed>{{page, rect, signature, QString()}});
}

// All the art is made before the file is touched, so one blank mark stops the signing with nothing
// to undo.
Outcome sign(SignStore& store, const QString& source, const QList<Placed>& marks) {
    Outcome out;
    QList<PdfStamp::Mark> stamps;
    QUuid first;
    for (const Placed& placed : marks) {
        const QImage art =
            placed.signature ? SignatureArt::render(*placed.signature, store) : SignatureArt::words(placed.words);
        if (art.isNull()) {
            out.message = placed.signature ? QStringLiteral("That signature has nothing to stamp")
                                           : QStringLiteral("Write the words to put on the page first");
            return out;
        }
        // Words leave this null, so a name followed by initials logs the id of the initials.
        if (placed.signature && first.isNull()) first = placed.signature->id;
        stamps << PdfStamp::Mark{placed.page, placed.rect, art};
    }
    if (stamps.isEmpty()) {
        out.message = QStringLiteral("Click where your signature goes first");
        return out;
    }
    const QString target = copyPath(source);
    out.result = PdfStamp::stamp(source, stamps, target);
    if (out.result != PdfStamp::Result::ok) {
        out.message = PdfStamp::message(out.result);
        slog(QStringLiteral("signing: not signed (") + out.message + QLatin1Char(')'));
        return out;
    }
    // The hash is taken from the finished file on disk, because verify has only such a file to
    // work from.
    const std::optional<QString> sha = Digest::sha256(target);
    const int page = marks.first().page;
    // The page is that of the first mark in the list, which need not be the lowest; index 0 is
    // logged as page 1.
    SignedCopy entry{Uuid::make(), QFileInfo(source).fileName(), target, Clock::shared().now(), first,
                     page + 1,     sha.value_or(QString())};
    // A copy the log does not know could never be verified: it goes again.
    if (!sha || !store.record(entry)) {
        QFile::remove(target);
        // The stamping itself went well, so the result still says ok and has to be turned back to
        // failed here.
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
    // The lookup uses the digest alone, so a renamed or moved copy is still found, while a change
    // to its bytes makes it unknown.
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
