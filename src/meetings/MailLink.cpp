/*
 * Builds a mailto: link whose length is measured in encoded bytes, and asks the desktop, through a
 * child process, whether a program takes such links.
 */
#include "meetings/MailLink.h"

#include <QProcess>
#include <QTextBoundaryFinder>

namespace MailLink {

namespace {

QByteArray encode(const QString& text) { return QUrl::toPercentEncoding(text); }

// The longest start of `text` whose encoding takes at most `budget` bytes, cut at a whole character.
QString fit(const QString& text, qsizetype budget) {
    if (encode(text).size() <= budget) return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype used = 0;
    qsizetype whole = 0;
    // Each character is encoded on its own and kept only while the sum stays in budget: with 6
    // bytes for "aé", "a" takes 1 and "é" (%C3%A9) takes 6, so only "a" remains.
    for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
        used += encode(text.mid(whole, at - whole)).size();
        if (used > budget) break;
        whole = at;
    }
    return text.left(whole);
}

}  // namespace

QUrl compose(const QString& subject, qsizetype most) {
    // These 16 bytes come off the limit first: 2000 leaves 1984 for the subject.
    const QByteArray head = QByteArrayLiteral("mailto:?subject=");
    return QUrl::fromEncoded(head + encode(fit(subject, most - head.size())), QUrl::StrictMode);
}

bool hasHandler() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForStarted(2000)) return false;
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // A normal exit with empty output still counts as no handler.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace MailLink
