#pragma once
// A signing session's two acts: writing a signed copy of a PDF next to the original (signatures,
// initials, a name and the date stamped where the user put them, the copy's SHA-256 kept in the signing
// log), and telling whether a given PDF is a signed copy Parlune made.
#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

#include "signing/PdfStamp.h"
#include "signing/Signature.h"

class SignStore;

namespace Signer {

struct Outcome {
    PdfStamp::Result result = PdfStamp::Result::failed;
    QString copy;     // the signed copy's path, when written
    QString message;  // what the user is told
};

// The signed copy's path beside `source`: "<name> (signed).pdf", or " (signed 2)" and on when taken.
QString copyPath(const QString& source);

// One thing put on a page: a saved signature or initials, or else words (a name, a date) in ink.
struct Placed {
    int page = 0;  // from 0
    QRectF rect;   // points from the page's top-left as shown
    std::optional<Signature> signature;
    QString words;
};

// Signs `source` with every placed mark. Nothing is written (neither copy nor log entry) unless the
// whole copy is.
Outcome sign(SignStore& store, const QString& source, const QList<Placed>& marks);
Outcome sign(SignStore& store, const QString& source, int page, const QRectF& rect, const Signature& signature);

// The date as a signed page shows it, in Australian English: "27 December 2026".
QString dateText(const QDate& day);

struct Check {
    std::optional<SignedCopy> entry;  // the log's entry for the file's exact bytes
    QString message;
};
Check verify(const SignStore& store, const QString& path);

// "26 December 2026, 7:15 pm": how the signing log's times are shown.
QString when(const QDateTime& at);

}  // namespace Signer
