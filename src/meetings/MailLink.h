#pragma once
// An e-mail handed to the desktop's mail program as a mailto: link: the subject and body percent-encoded,
// line ends as CRLF. Mail programs and the desktop's launcher cut long links, so the whole link is kept
// within `kMostBytes`; a body that does not fit is cut at a line (else a space, else a character) and
// ends with a line saying the rest was left out.
#include <QString>
#include <QStringList>
#include <QUrl>

namespace MailLink {

constexpr qsizetype kMostBytes = 2000;
// The line that ends a body cut to fit.
extern const char* const kLeftOut;

// The link for `subject` and `body`, at most `most` bytes long when encoded.
QUrl compose(const QString& subject, const QString& body, qsizetype most = kMostBytes);
// Whether the desktop names a program for mailto: links (`xdg-mime query default
// x-scheme-handler/mailto`, found on PATH). False when xdg-mime is missing, fails or names none.
bool hasHandler();

}  // namespace MailLink
