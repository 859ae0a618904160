#pragma once
// A signing session's two acts: writing a signed copy of a PDF next to the original (the signature
// stamped on one page, the copy's SHA-256 kept in the signing log), and telling whether a given PDF is
// a signed copy Parlune made.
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

// Signs page `page` (from 0) of `source` with `signature` over `rect` (points from the page's top-left).
// Nothing is written (neither copy nor log entry) unless the whole copy is.
Outcome sign(SignStore& store, const QString& source, int page, const QRectF& rect, const Signature& signature);

struct Check {
    std::optional<SignedCopy> entry;  // the log's entry for the file's exact bytes
    QString message;
};
Check verify(const SignStore& store, const QString& path);

// "26 December 2026, 7:15 pm": how the signing log's times are shown.
QString when(const QDateTime& at);

}  // namespace Signer
