#include "meetings/MailLink.h"

#include <QProcess>
#include <QTextBoundaryFinder>

namespace MailLink {

const char* const kLeftOut =
    "[The rest of the notes was left out: too long for an e-mail. Save them as a file to send them whole.]";

namespace {

QByteArray encode(const QString& text) {
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QUrl::toPercentEncoding(crlf);
}

// The longest start of `text` whose encoding takes at most `budget` bytes, cut after the last line end
// that fits, else before the last space, else at the last whole character.
QString fit(const QString& text, qsizetype budget) {
    if (encode(text).size() <= budget) return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype used = 0;
    qsizetype whole = 0;
    qsizetype lineEnd = -1;
    qsizetype space = -1;
    for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
        used += encode(text.mid(whole, at - whole)).size();
        if (used > budget) break;
        const QChar last = text[at - 1];
        if (last == QLatin1Char('\n')) lineEnd = at;
        if (last == QLatin1Char(' ')) space = at - 1;
        whole = at;
    }
    if (lineEnd > 0) return text.left(lineEnd);
    if (space > 0) return text.left(space);
    return text.left(whole);
}

}  // namespace

QUrl compose(const QString& subject, const QString& body, qsizetype most) {
    const QByteArray head = QByteArrayLiteral("mailto:?subject=");
    const QByteArray join = QByteArrayLiteral("&body=");
    QString title = subject;
    QString text = body;
    if (head.size() + encode(title).size() + join.size() + encode(text).size() > most) {
        const QString note = QStringLiteral("\n\n") + QString::fromUtf8(kLeftOut);
        // The subject keeps what it needs unless it alone is too long; the body gets the rest.
        const qsizetype room = most - head.size() - join.size() - encode(note).size();
        title = fit(title, room);
        text = fit(text, room - encode(title).size());
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char(' '))) text.chop(1);
        text += note;
    }
    return QUrl::fromEncoded(head + encode(title) + join + encode(text), QUrl::StrictMode);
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
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace MailLink
