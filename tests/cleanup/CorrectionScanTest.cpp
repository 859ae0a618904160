// applyCorrections looks for corrections only near their lead-in words and for mentions only near the end
// of the text before them. Here the result is checked against the plain reading of the rule, which
// scans the whole text with each pattern, on many random dictations built from the pieces that matter.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

#include "cleanup/CleanupRules.h"
#include "text/IcuRegex.h"
#include "text/UnicodeText.h"

namespace {

QString plainReading(QString text) {
    const QString leadIn = QStringLiteral(
        R"((?i)[,.;]?\s*\b(?:actually|no wait|no,? wait|sorry|i mean|or rather|rather)\b[,]?\s*(?:make (?:that|it)|change (?:that|it) to|let's say|say)?\s*()");
    const QStringList kinds = {"monday|tuesday|wednesday|thursday|friday|saturday|sunday|today|tomorrow|tonight",
                               R"(\d{1,2}(?::\d{2})?\s?(?:am|pm|a\.m\.|p\.m\.)|noon|midday)"};
    const QStringList weekdays = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    for (const QString& a : kinds) {
        const IcuRegex correction(leadIn + a + R"()\b[.!]?)");
        const IcuRegex mention(R"((?i)\b()" + a + R"()\b)");
        for (;;) {
            const auto m = correction.first(text);
            if (!m) break;
            const QString fresh = m->group(text, 1);
            QString before = text.left(m->whole.start);
            const QString after = text.mid(m->whole.end);
            const auto mentions = mention.all(before);
            if (mentions.isEmpty()) break;
            const auto& old = mentions.last();
            const QString lowered = UnicodeText::lower(fresh);
            const bool capital =
                QChar::isUpper(UnicodeText::firstCodePoint(old.group(before, 0))) || weekdays.contains(lowered);
            before.replace(old.whole.start, old.whole.end - old.whole.start,
                           capital ? UnicodeText::upperFirst(lowered) : lowered);
            while (!before.isEmpty() && (before.front() == ' ' || before.front() == ',')) before.remove(0, 1);
            while (!before.isEmpty() && (before.back() == ' ' || before.back() == ',')) before.chop(1);
            const bool glued = after.isEmpty() || after.front() == ' ' ||
                               UnicodeText::isPunctuation(UnicodeText::firstCodePoint(after));
            text = before + (glued ? "" : " ") + after;
        }
    }
    return text;
}

}  // namespace

TEST(CorrectionScanTest, SameResultAsScanningTheWholeText) {
    const QStringList pieces = {
        "Tuesday",      "tuesday",   "TODAY",   "tomorrow", "Friday", "noon",      "midday",   "3pm",       "12:30 pm",
        "4 a.m.",       "7p.m.",     "11:05am", "2",        "23:59",  "actually",  "Actually", "no wait",   "no, wait",
        "no,wait",      "sorry",     "ſorry",   "i mean",   "I mean", "or rather", "rather",   "make that", "make it",
        "change it to", "let's say", "say",     "meeting",  "at",     "on",        "the",      "we",        "meanwhile",
        "waiting",      "sorryish",  "𝟑 pm",    "١٢ pm",    ",",      ".",         ";",        "!",         "?",
        ", ",           ". ",        " ",       "  ",       "\n",     "\t",        "\u00a0",   "'",         "é",
    };
    QRandomGenerator random(20261226);
    int changed = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int n = 1 + int(random.bounded(24));
        for (int i = 0; i < n; ++i) {
            text += pieces[int(random.bounded(qsizetype(pieces.size())))];
            if (random.bounded(3) != 0) text += ' ';
        }
        const QString expected = plainReading(text);
        ASSERT_EQ(Cleaner::applyCorrections(text).toStdString(), expected.toStdString()) << text.toStdString();
        if (expected != text) ++changed;
    }
    EXPECT_GT(changed, 150);  // the random texts really did hold corrections
}
