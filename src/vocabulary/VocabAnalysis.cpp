#include "vocabulary/VocabAnalysis.h"

#include <QTimeZone>
#include <algorithm>

#include "core/Capture.h"
#include "vocabulary/VocabStore.h"

VocabAnalysis& VocabAnalysis::shared() {
    static VocabAnalysis* analysis = new VocabAnalysis();  // lives until exit
    return *analysis;
}

QStringList VocabAnalysis::tokens(const QString& text) {
    QStringList out;
    const QString lower = text.toLower();
    auto flush = [&](qsizetype from, qsizetype to) {
        while (from < to && lower[from] == QLatin1Char('\'')) ++from;
        while (to > from && lower[to - 1] == QLatin1Char('\'')) --to;
        if (to > from) out << lower.mid(from, to - from);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower[i];
        if (c.isLetter() || c == QLatin1Char('\'')) continue;
        if (c.isHighSurrogate() && i + 1 < lower.size() && QChar::isLetter(QChar::surrogateToUcs4(c, lower[i + 1]))) {
            ++i;
            continue;
        }
        flush(start, i);
        start = i + 1;
    }
    flush(start, lower.size());
    return out;
}

QDateTime VocabAnalysis::weekStart(const QDateTime& date) {
    const QDate day = date.toLocalTime().date();
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return QDateTime(monday, QTime(0, 0), QTimeZone::systemTimeZone());
}

QString VocabAnalysis::weekKey(const QDateTime& date) {
    int year = 0;
    const int week = date.toLocalTime().date().weekNumber(&year);
    return QString::number(year) + QStringLiteral("-W") + QString::number(week);
}

void VocabAnalysis::refresh(const QList<Capture>& captures) {
    QList<Text> gathered;
    gathered.reserve(captures.size());
    for (const Capture& c : captures) gathered.append({c.at, c.text});
    std::stable_sort(gathered.begin(), gathered.end(), [](const Text& a, const Text& b) { return a.at < b.at; });
    auto next = std::make_shared<const QList<Text>>(std::move(gathered));
    QMutexLocker lock(&mutex_);
    texts_ = std::move(next);
}

QList<VocabAnalysis::Text> VocabAnalysis::texts() const {
    QMutexLocker lock(&mutex_);
    return *texts_;
}

int VocabAnalysis::uses(const LearnWord& word) const {
    std::shared_ptr<const QList<Text>> texts;
    {
        QMutexLocker lock(&mutex_);
        texts = texts_;
    }
    int n = 0;
    for (const Text& t : *texts)
        if (t.at >= word.added) n += VocabStore::count(word.word, t.text);
    return n;
}
