#pragma once
// Finished text onto the clipboard as one item in three forms: an HTML and an RTF document in one font,
// one size and black (so it pastes as email text), and plain text. Light markup from the model passes
// and from dictation (#-headings, "-", "*" and "•" bullets, "- [ ]" and "☐" boxes, "**bold**", a
// "TL;DR:" lead-in, short lines ending in ":") becomes bold and bullets, or is stripped from the plain form.
// Stateless: every call reads `copyFont` and `copySize` afresh. Main thread for `copy`.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QMimeData;

namespace RichCopy {

struct Line {
    QString text;  // markers removed; "**" still inside
    bool bold = false;
    std::optional<QString> bullet;  // "•" or "☐"
    bool operator==(const Line&) const = default;
};

struct Run {
    QString text;
    bool bold = false;
    bool operator==(const Run&) const = default;
};

// The fonts the settings offer, in order; a stored `copyFont` outside this list is not used.
const QStringList& fonts();
// The copy font: `copyFont` when it is one of `fonts()`, else "Aptos" (so a stored value cannot put
// markup into the documents).
QString font();
// `copySize` read as an integer; 12 when missing or not an integer.
int size();

QList<Line> lines(const QString& text);
QList<Run> runs(const QString& text);
QString style();
QString html(const QString& text);
QString rtf(const QString& text);
QString plain(const QString& text);
// The RTF escape of a string: braces and backslashes escaped, scalars above 127 as \uN? per UTF-16 unit.
QString rtfEscape(const QString& text);

// The one clipboard item: text/html, text/rtf (also application/rtf), text/plain and UTF8_STRING.
QMimeData* mimeData(const QString& text);
// Clears the clipboard and puts `mimeData(text)` on it.
void copy(const QString& text);
// Where Qt's clipboard cannot be set by a program without the focus (Wayland), the program hands the
// copy to `writer` instead (null goes back to Qt's clipboard).
void setWriter(std::function<void(const QMimeData& data)> writer);

}  // namespace RichCopy
