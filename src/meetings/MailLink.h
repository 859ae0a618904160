#pragma once
// An e-mail handed to the desktop's mail program as a mailto: link. The link travels on the command
// lines of the launcher and of the mail program, which every account on the computer can read while
// they run, so it carries the subject and nothing else: the notes reach the mail another way. The
// subject is percent-encoded and cut (at a whole character) to keep the link within `kMostBytes`.
#include <QString>
#include <QUrl>

namespace MailLink {

constexpr qsizetype kMostBytes = 2000;

// The link for a mail with `subject`, at most `most` bytes long when encoded.
QUrl compose(const QString& subject, qsizetype most = kMostBytes);
// Whether the desktop names a program for mailto: links (`xdg-mime query default
// x-scheme-handler/mailto`, found on PATH). False when xdg-mime is missing, fails or names none.
bool hasHandler();

}  // namespace MailLink
