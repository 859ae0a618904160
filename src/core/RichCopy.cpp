#include "core/RichCopy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <memory>

#include "core/Settings.h"
#include "text/Characters.h"

namespace RichCopy {

namespace {
const QString defaultFont = QStringLiteral("Aptos");

// The whitespace trimmed off each line: the usual whitespace minus line breaks (the text is already cut
// at line feeds; a carriage return before one is trimmed as well, as Windows text would leave it).
QString trimmed(const QString& s) { return s.trimmed(); }

QString escapeHtml(QString s) {
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return s;
}

// Removes the match of `re` at the start of `s`; true when there was one.
bool strip(QString& s, const QRegularExpression& re) {
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch()) return false;
    s.remove(0, m.capturedLength());
    return true;
}
}  // namespace

const QStringList& fonts() {
    static const QStringList list = {QStringLiteral("Aptos"),           QStringLiteral("Calibri"),
                                     QStringLiteral("Arial"),           QStringLiteral("Helvetica"),
                                     QStringLiteral("Times New Roman"), QStringLiteral("Georgia")};
    return list;
}

QString font() {
    const QVariant v = Settings::shared().value(QStringLiteral("copyFont"));
    const QString name = v.typeId() == QMetaType::QString ? v.toString() : QString();
    return fonts().contains(name) ? name : defaultFont;
}

int size() {
    const QVariant v = Settings::shared().value(QStringLiteral("copySize"));
    if (!v.isValid()) return 12;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);  // QSettings gives stored numbers back as text
    return ok ? n : 12;
}

QList<Line> lines(const QString& text) {
    static const QRegularExpression heading(QStringLiteral("^#{1,6}\\s+"));
    static const QRegularExpression box(QStringLiteral("^[-*]\\s+\\[ ?\\]\\s+"));
    static const QRegularExpression bullet(QStringLiteral("^[-*•]\\s+"));
    QList<Line> out;
    for (const QString& piece : text.split(QLatin1Char('\n'))) {
        Line line;
        QString s = trimmed(piece);
        const bool isHeading = strip(s, heading);
        if (strip(s, box))
            line.bullet = QStringLiteral("☐");
        else if (strip(s, bullet))
            line.bullet = QStringLiteral("•");
        else if (s.startsWith(QStringLiteral("☐ "))) {
            s.remove(0, 2);
            line.bullet = QStringLiteral("☐");
        }
        line.bold = isHeading || (!line.bullet && s.endsWith(QLatin1Char(':')) && Characters::count(s) < 31);
        line.text = s;
        out.append(line);
    }
    return out;
}

QList<Run> runs(const QString& text) {
    QList<Run> out;
    QString rest = text;
    const QString lead = QStringLiteral("TL;DR:");
    if (rest.startsWith(lead)) {
        out.append({lead, true});
        rest = rest.mid(lead.size());
    }
    const QStringList pieces = rest.split(QStringLiteral("**"));
    for (int i = 0; i < pieces.size(); ++i) {
        if (pieces[i].isEmpty()) continue;
        out.append({pieces[i], pieces.size() > 2 && i % 2 == 1});
    }
    return out;
}

QString style() {
    return QStringLiteral("font-family: '") + font() +
           QStringLiteral("', Calibri, Helvetica, Arial, sans-serif; font-size: ") + QString::number(size()) +
           QStringLiteral("pt; color: #000000;");
}

QString html(const QString& text) {
    const QString st = style();
    QStringList paragraphs;
    for (const Line& line : lines(text)) {
        QString p = QStringLiteral("<p style=\"margin:0; ") + st + QStringLiteral("\">");
        if (line.text.isEmpty()) {
            p += QStringLiteral("&nbsp;</p>");
        } else {
            if (line.bullet) p += *line.bullet + QStringLiteral("&nbsp;");
            for (const Run& run : runs(line.text)) {
                const QString t = escapeHtml(run.text);
                p += (run.bold || line.bold) ? QStringLiteral("<b>") + t + QStringLiteral("</b>") : t;
            }
            p += QStringLiteral("</p>");
        }
        paragraphs.append(p);
    }
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"") + st +
           QStringLiteral("\"><div style=\"") + st + QStringLiteral("\">\n") + paragraphs.join(QLatin1Char('\n')) +
           QStringLiteral("\n</div></body></html>");
}

QString rtfEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar == U'}')
            out += QStringLiteral("\\}");
        else if (scalar == U'{')
            out += QStringLiteral("\\{");
        else if (scalar == U'\\')
            out += QStringLiteral("\\\\");
        else if (scalar > 127) {
            for (const QChar unit : QString::fromUcs4(&scalar, 1))
                out += QStringLiteral("\\u") + QString::number(qint16(unit.unicode())) + QLatin1Char('?');
        } else
            out += QChar(char16_t(scalar));
    }
    return out;
}

QString rtf(const QString& text) {
    QString doc = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss ") + font() +
                  QStringLiteral(";}}{\\colortbl;\\red0\\green0\\blue0;}\n\\f0\\fs") + QString::number(size() * 2) +
                  QStringLiteral("\\cf1 ");
    QStringList body;
    for (const Line& line : lines(text)) {
        QString l;
        if (line.bullet) l += rtfEscape(*line.bullet) + QLatin1Char(' ');
        for (const Run& run : runs(line.text)) {
            const QString t = rtfEscape(run.text);
            l += (run.bold || line.bold) ? QStringLiteral("{\\b ") + t + QLatin1Char('}') : t;
        }
        body.append(l);
    }
    return doc + body.join(QStringLiteral("\\par\n")) + QLatin1Char('}');
}

QString plain(const QString& text) {
    QStringList out;
    for (const Line& line : lines(text)) {
        QString l;
        if (line.bullet) l += *line.bullet + QLatin1Char(' ');
        for (const Run& run : runs(line.text)) l += run.text;
        out.append(l);
    }
    return out.join(QLatin1Char('\n'));
}

QMimeData* mimeData(const QString& text) {
    auto* data = new QMimeData;
    data->setHtml(html(text));
    // Our RTF is all 7-bit (everything above 127 is escaped), so its UTF-8 bytes are always whole.
    const QByteArray rtfBytes = rtf(text).toUtf8();
    data->setData(QStringLiteral("text/rtf"), rtfBytes);
    data->setData(QStringLiteral("application/rtf"), rtfBytes);
    const QString plainText = plain(text);
    data->setText(plainText);
    data->setData(QStringLiteral("UTF8_STRING"), plainText.toUtf8());
    return data;
}

namespace {
std::function<void(const QMimeData&)>& writer() {
    static std::function<void(const QMimeData&)> installed;
    return installed;
}
}  // namespace

void setWriter(std::function<void(const QMimeData& data)> write) { writer() = std::move(write); }

void copy(const QString& text) {
    if (writer()) {
        const std::unique_ptr<QMimeData> data(mimeData(text));
        writer()(*data);
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(mimeData(text));
}

}  // namespace RichCopy
