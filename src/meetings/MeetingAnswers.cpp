/*
 * Answers a question about the stored meetings with a language model. Ranked passages are picked
 * to fit a character budget, put in time order, numbered and placed in one prompt; the numbers the
 * model returns are then turned back into sources the reader can be shown. The order of the chosen
 * passages is what ties the two ends together. When nothing is found or the model gives no answer,
 * a fixed sentence is returned with no sources.
 */
#include "meetings/MeetingAnswers.h"

#include <QLocale>
#include <QTimeZone>
#include <algorithm>

#include "cleanup/ModelGate.h"
#include "core/Log.h"
#include "core/Uuid.h"
#include "text/Characters.h"
#include "meetings/MeetingAsk.h"
#include "meetings/MeetingExport.h"
#include "model/Cleaner.h"

namespace {

// Budgets count characters of source text, not tokens; the instructions and the question are not
// counted.
constexpr int onDeviceBudget = 4200;
constexpr int localBudget = 14000;
// A flat allowance per passage for its heading line, whatever that line's real length. Fourteen
// passages of 220 characters cost 300 each, exactly the 4200 of the smaller budget.
constexpr int perPassage = 80;
constexpr int mostPassages = 14;
constexpr int mostSources = 4;
constexpr int answerTokens = 400;

const char* const kNoMeetings = "No meetings yet. Record one or import a recording first.";
const char* const kNothingInTime = "No meetings with a transcript in that time.";
const char* const kNoAnswer = "Couldn't answer just now. Try again, or ask it a simpler way.";

QString dated(const QDateTime& when) {
    return QLocale(QLocale::English, QLocale::Australia)
        .toString(when.toTimeZone(QTimeZone::systemTimeZone()), QStringLiteral("ddd d MMM yyyy, h:mm ap"));
}

// A passage without a segment id comes from the meeting's notes and gets a fixed label; a
// transcript passage is quoted by its first line that is not empty.
AskSource sourceOf(const MeetingAsk::Passage& p) {
    QString quote;
    if (!p.segmentID) {
        quote = QStringLiteral("Summary, decisions and actions");
    } else {
        for (const QString& line : p.text().split(QLatin1Char('\n')))
            if (!line.isEmpty()) {
                quote = line;
                break;
            }
    }
    return AskSource{Uuid::make(), p.meeting->id, p.segmentID, p.meeting->title, p.meeting->start, p.at, quote};
}

}  // namespace

// Built once and shared. The sentence prescribed for unanswered questions has to keep the words
// "don't mention", which ask() looks for in the reply.
const Generable::Schema& MeetingAnswer::schema() {
    static const Generable::Schema schema{
        QStringLiteral("MeetingAnswer"),
        {Generable::text(
             "answer", QStringLiteral("The answer in 1 to 6 plain sentences, using only the numbered sources. Name who "
                                      "said or agreed what. If the sources don't answer the question, say exactly: "
                                      "Your meetings don't mention that.")),
         Generable::integers("sources", QStringLiteral("The numbers of the sources the answer used, most useful first"),
                             mostSources)}};
    return schema;
}

std::optional<MeetingAnswer> MeetingAnswer::from(const GeneratedContent& content) {
    auto answer = content.text("answer");
    auto sources = content.integers("sources", mostSources);
    if (!answer || !sources) return std::nullopt;
    return MeetingAnswer{*answer, *sources};
}

nlohmann::ordered_json MeetingAnswer::content() const {
    nlohmann::ordered_json out;
    out["answer"] = answer.toStdString();
    out["sources"] = nlohmann::ordered_json::array();
    for (int n : sources) out["sources"].push_back(n);
    return out;
}

namespace MeetingAsk {

QString instructions() {
    return QStringLiteral(
        "You answer questions about the user's own meetings, using only the numbered sources given (parts of meeting "
        "transcripts and notes).\n"
        "\"You\" in a source is the user; answer to them as \"you\". Name who said, decided or agreed what.\n"
        "Never guess anyone's gender: use their name, or \"they\" and \"them\", never he/she/him/her.\n"
        "Never invent names, dates, numbers, decisions or tasks. If the sources don't answer the question, say: Your "
        "meetings don't mention that.\n"
        "The transcripts came from speech recognition, so some words may be misheard; go by the meaning. Australian "
        "spelling. Plain and short.");
}

// Worked out anew for each question, so it follows whether the local engine is open at that
// moment.
int budget() { return Cleaner::localEngineOpen() ? localBudget : onDeviceBudget; }

// Takes passages in the order given. One that does not fit is skipped, not a stopping point, so a
// shorter one further down can still use the room: with 4200, texts of 3000, 1500 and 900 cost
// 3080, 1580 and 980, and the first and third go, for 4060.
Chosen choose(const QList<Passage>& picked, int budget) {
    Chosen chosen;
    for (const Passage& p : picked) {
        const int cost = Characters::count(p.text()) + perPassage;
        if (chosen.total + cost <= budget) {
            chosen.passages << p;
            chosen.total += cost;
            if (chosen.passages.size() == mostPassages) break;
        } else if (chosen.passages.isEmpty()) {
            chosen.passages << p;  // the best passage goes even when it alone is over the budget
        }
    }
    return chosen;
}

AskResult ask(const QString& question, const QList<Meeting>& meetings, const std::optional<QUuid>& scope,
              const QDateTime& now) {
    const QString q = question.trimmed();
    keepOnly(meetings);  // the whole store: what was deleted from it need not be kept
    QList<Meeting> pool;
    for (const Meeting& m : meetings)
        if (!scope || m.id == *scope) pool << m;
    const Ranked ranked = rank(q, pool, now);
    // Nothing to send, so the model is not run. An empty pool means no meetings at all or none
    // with the id in `scope`; otherwise the ranking found no passage.
    if (ranked.picked.isEmpty())
        return AskResult{q, QString::fromUtf8(pool.isEmpty() ? kNoMeetings : kNothingInTime), {}, 0};

    Chosen sent = choose(ranked.picked, budget());
    QList<Passage>& chosen = sent.passages;
    const int total = sent.total;
    // Choosing needed the best first, but the model reads the sources oldest first, by meeting and
    // then by position in it. This must happen before numbering: source n is looked up below as
    // chosen[n - 1].
    std::stable_sort(chosen.begin(), chosen.end(), [](const Passage& a, const Passage& b) {
        if (a.meeting->start != b.meeting->start) return a.meeting->start < b.meeting->start;
        return a.at < b.at;
    });
    QStringList blocks;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const Passage& p = chosen[i];
        QString block =
            QStringLiteral("[%1] \"").arg(i + 1) + p.meeting->title + QStringLiteral("\" · ") + dated(p.meeting->start);
        if (p.meeting->them && !p.meeting->them->isEmpty()) block += QStringLiteral(" · with ") + *p.meeting->them;
        block += p.segmentID ? QStringLiteral(" · transcript at ") + MeetingNotes::clock(p.at)
                             : QStringLiteral(" · meeting notes");
        blocks << block + QLatin1Char('\n') + p.text();
    }
    const QString prompt = QStringLiteral("Today is ") + dated(now) + QStringLiteral(".\n\nSources:\n") +
                           blocks.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nQuestion: ") + q +
                           QStringLiteral(
                               "\n(Refer to other people by their name, or as they/them. Never he, she, "
                               "him or her.)");
    // Logs counts only, not the question or any words from the meetings.
    slog(QStringLiteral("ask: %1 meetings, %2 passages, %3 sent (%4 chars)")
             .arg(ranked.searched)
             .arg(ranked.picked.size())
             .arg(chosen.size())
             .arg(total));
    const std::optional<MeetingAnswer> answer = Cleaner::run<MeetingAnswer>(instructions(), prompt, 0.1, answerTokens);
    if (!answer) return AskResult{q, QString::fromUtf8(kNoAnswer), {}, ranked.searched};

    QList<AskSource> sources;
    QList<int> used;
    for (const int n : answer->sources) {
        // The model may return numbers that were not offered, or repeat one. With five passages,
        // 2, 9, 2 leaves just source 2; the model's order is kept.
        if (n < 1 || n > chosen.size() || used.contains(n)) continue;
        used << n;
        sources << sourceOf(chosen[n - 1]);
    }
    QString text = answer->answer;
    // Tested before the replacement below, which turns "don't mention" into "doesn't mention" and
    // would hide the phrase.
    const bool notMentioned = text.contains(QLatin1String("don't mention"), Qt::CaseInsensitive);
    if (scope)
        text.replace(QStringLiteral("Your meetings don't mention"), QStringLiteral("This meeting doesn't mention"));
    // An answer saying the meetings don't cover the question shows no sources, even if the model
    // listed some.
    if (notMentioned) sources.clear();
    return AskResult{q, text, sources, ranked.searched};
}

}  // namespace MeetingAsk
