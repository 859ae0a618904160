#pragma once
// A meeting's notes as they leave the program: Markdown, plain text, a formatted document and a PDF of
// it, each with the one-line talk-time breakdown; and the clock form of transcript times.
#include <QString>
#include <memory>

#include "meetings/Meeting.h"

class QTextDocument;

namespace MeetingNotes {

// "m:ss" below an hour, "h:mm:ss" from an hour on; the fraction of a second is dropped.
QString clock(double seconds);

struct Breakdown {
    int words = 0;        // both sides together
    double youShare = 0;  // the user's share of them, 0 to 1
};
Breakdown breakdown(const Meeting& meeting);
// "30 min · 3000 words · You 30% / Ana 70% · 2 decisions · 1 action".
QString breakdownLine(const Meeting& meeting);
// The meeting's start in the user's locale: the long date and the short time.
QString dateLine(const Meeting& meeting);

QString markdown(const Meeting& meeting, bool transcript);
QString plain(const Meeting& meeting, bool transcript);
// The formatted notes: title, headings, lists with their marks, and the transcript when asked.
std::unique_ptr<QTextDocument> rich(const Meeting& meeting, bool transcript);
// The formatted notes printed to an A4 PDF at `path`; false with `error` when it cannot be written.
bool pdf(const Meeting& meeting, bool transcript, const QString& path, QString& error);

}  // namespace MeetingNotes
