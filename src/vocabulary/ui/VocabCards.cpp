// The vocabulary page's cards below the weekly breakdown: keywords, fluff, stronger words, the words
// being learned and the names spotted.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "look/Flow.h"
#include "look/PageBits.h"
#include "look/SweepingBroom.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "vocabulary/VocabPageText.h"
#include "vocabulary/WordSuggestions.h"
#include "vocabulary/ui/ProgressDots.h"
#include "vocabulary/ui/VocabularyPane.h"

using PageBits::Tone;

namespace {

// A capsule of the soft accent colour behind its content.
class Capsule : public QWidget {
public:
    explicit Capsule(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accentSoft().resolve());
        // Half the height as the radius gives fully round ends, whatever the height of the
        // content.
        const double r = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

// Without margins of its own, so that the card around it alone decides the distance to the edge.
// The layout belongs to `box`.
QVBoxLayout* stack(QWidget* box, int spacing) {
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    return col;
}

// A divider with `space` above and below it.
void divide(QVBoxLayout* col, int space, QWidget* parent) {
    col->addSpacing(space);
    col->addWidget(PageBits::rule(parent));
    col->addSpacing(space);
}

// Limits a wrapped label to `most` lines: with a line spacing of 15 and three lines it may grow to
// 47, the 2 being slack. Longer text is cut off at that height. Returns the same label so that a
// call can wrap the one that makes it.
QLabel* lines(QLabel* label, int most) {
    label->setWordWrap(true);
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * most + 2);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// Gives the "#rrggbb" form that the style attributes of rich text take; any transparency is
// dropped.
QString colour(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

// Makes one chip per keyword, in the order the analysis lists them. It has no empty state of its
// own, because redraw() leaves the card out when there are no keywords.
QWidget* VocabularyPane::keywordsCard() {
    auto* content = new QWidget;
    auto* flow = new Flow(8, content);
    for (const auto& [word, count] : VocabAnalysis::shared().keywords) {
        auto* chip = new Capsule(content);
        chip->setObjectName(QStringLiteral("keyword"));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(5);
        row->addWidget(PageBits::label(word, 13, QFont::Medium, Tone::primary, false, chip));
        row->addWidget(PageBits::label(QString::number(count), 11, QFont::Normal, Tone::secondary, false, chip));
        flow->addWidget(chip);
    }
    return section(QStringLiteral("Your keywords"), nullptr, content);
}

// Stacks the explanation, the comparison of weeks and one block per phrase. Each optional figure
// of the analysis is tested before it is read, so a missing one leaves out its label and not the
// card.
QWidget* VocabularyPane::fluffCard() {
    const VocabAnalysis& a = VocabAnalysis::shared();
    // Made without a parent: section() puts it in the card's heading row, and that layout gives it
    // one.
    QLabel* rate = PageBits::label(VocabPageText::fixed(a.fluffRate, 0) + QStringLiteral(" in every 1,000 words"), 12,
                                   QFont::DemiBold, Tone::secondary);
    rate->setObjectName(QStringLiteral("fluffRate"));
    auto* content = new QWidget;
    QVBoxLayout* col = stack(content, 0);
    col->addWidget(PageBits::label(QStringLiteral("Filler words and hedges, counted from exactly what you said, before "
                                                  "Parlune tidied them out. Just for your own learning: try phrasing "
                                                  "things without them."),
                                   12, QFont::Normal, Tone::secondary, true, content));
    // Last week's rate and the trend sit inside this test, so neither appears without a rate for
    // this week to compare with.
    if (a.fluffThisWeek) {
        col->addSpacing(8);
        auto* week = new QHBoxLayout;
        week->setSpacing(6);
        QLabel* now = PageBits::label(
            QStringLiteral("This week: ") + VocabPageText::fixed(*a.fluffThisWeek, 0) + QStringLiteral(" per 1,000"),
            12, QFont::DemiBold, Tone::primary, false, content);
        now->setObjectName(QStringLiteral("fluffThisWeek"));
        week->addWidget(now);
        if (a.fluffLastWeek) {
            QLabel* last =
                PageBits::label(QStringLiteral("\u00b7 last week ") + VocabPageText::fixed(*a.fluffLastWeek, 0), 12,
                                QFont::Normal, Tone::secondary, false, content);
            last->setObjectName(QStringLiteral("fluffLastWeek"));
            week->addWidget(last);
            const VocabPageText::Trend trend = VocabPageText::trend(a.fluffThisWeek, a.fluffLastWeek);
            // Two known weeks can still give no trend, and then only the two rates are shown.
            if (trend != VocabPageText::Trend::none) {
                const bool fewer = trend == VocabPageText::Trend::fewer;
                QLabel* label = PageBits::label(
                    fewer ? QStringLiteral("\u2198 Fewer, nice work") : QStringLiteral("\u2197 Creeping up"), 12,
                    QFont::DemiBold, Tone::primary, false, content);
                label->setObjectName(QStringLiteral("trend"));
                // These two colours are not among the tones a label is made with, so the colour is
                // set afterwards: green for fewer, orange otherwise.
                TextLook::setColor(label, fewer ? QColor(52, 168, 83) : QColor(242, 140, 40));
                week->addWidget(label);
            }
        }
        week->addStretch(1);
        col->addLayout(week);
    }
    // Takes at most the first six, so the analysis's own order decides which phrases are shown.
    for (const VocabAnalysis::Fluff& f : a.fluff.mid(0, 6)) {
        col->addSpacing(10);
        col->addWidget(PageBits::rule(content));
        col->addSpacing(10);
        auto* block = new QWidget(content);
        block->setObjectName(QStringLiteral("fluffBlock"));
        QVBoxLayout* b = stack(block, 5);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(PageBits::title(QStringLiteral("\u201c%1\u201d").arg(f.phrase), 16, block));
        auto* kind = new Capsule(block);
        auto* kindRow = new QHBoxLayout(kind);
        kindRow->setContentsMargins(6, 2, 6, 2);
        kindRow->addWidget(PageBits::label(f.kind, 10, QFont::DemiBold, Tone::primary, false, kind));
        head->addWidget(kind);
        head->addWidget(PageBits::label(VocabPageText::fluffHead(f.count, f.perThousand), 12, QFont::Normal,
                                        Tone::secondary, false, block));
        head->addStretch(1);
        b->addLayout(head);
        if (f.said) {
            // The user's own words: escaped, with the phrase struck through in orange.
            const VocabPageText::Marked m = VocabPageText::marked(*f.said, f.phrase);
            // Built as rich text because one label has to carry several colours and the
            // strike-through.
            QString html =
                QStringLiteral("<span style='color:%1'>You said: </span>").arg(colour(TextLook::secondary(this)));
            int at = 0;
            for (const auto& [start, length] : m.ranges) {
                // Cut first and escaped afterwards: the ranges are positions in m.text, and
                // escaping first would shift them, as "&" grows to "&amp;".
                html += m.text.mid(at, start - at).toHtmlEscaped();
                html += QStringLiteral("<span style='color:#f28c28; text-decoration:line-through'>") +
                        m.text.mid(start, length).toHtmlEscaped() + QStringLiteral("</span>");
                at = start + length;
            }
            // The text after the last range, or the whole of it when no range was found.
            html += m.text.mid(at).toHtmlEscaped();
            QLabel* said = lines(PageBits::label(QString(), 12, QFont::Normal, Tone::primary, true, block), 3);
            said->setTextFormat(Qt::RichText);
            said->setText(html);
            said->setObjectName(QStringLiteral("said"));
            b->addWidget(said);
        }
        if (f.tryIt) {
            QLabel* tryIt = lines(PageBits::label(QString(), 12, QFont::Normal, Tone::primary, true, block), 3);
            tryIt->setTextFormat(Qt::RichText);
            // The suggestion goes into rich text as well, so it is escaped like the user's own
            // sentence; a "<" in it would otherwise be read as a tag.
            tryIt->setText(QStringLiteral("<span style='color:#34a853'><b>Try: </b>\u201c") + f.tryIt->toHtmlEscaped() +
                           QStringLiteral("\u201d</span>"));
            tryIt->setObjectName(QStringLiteral("tryIt"));
            b->addWidget(tryIt);
        }
        b->addWidget(PageBits::label(f.tip, 11, QFont::Normal, Tone::secondary, true, block));
        col->addWidget(block);
    }
    return section(QStringLiteral("Fluff tracker"), rate, content);
}

// Draws each weak word in one of three states: a broom while its request runs, an Ideas button
// while the store has no entry for it, or neither once it has one. The states are read once here;
// a later redraw() builds the card again with new ones.
QWidget* VocabularyPane::strongerCard() {
    const VocabStore::Saved saved = VocabStore::shared().data();
    // One request runs at a time from these buttons, so while `busy_` is set every Ideas button is
    // disabled, not just the one that was clicked. The model is not asked about in that case.
    const bool canAsk = !busy_ && WordSuggestions::canRun();
    auto* content = new QWidget;
    QVBoxLayout* col = stack(content, 0);
    bool first = true;
    for (const VocabAnalysis::Weak& weak : VocabAnalysis::shared().weak) {
        // The divider goes before each row but the first, so the card neither begins nor ends with
        // one.
        if (!first) divide(col, 10, content);
        first = false;
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("weak:") + weak.word);
        QVBoxLayout* r = stack(row, 6);
        auto* head = new QHBoxLayout;
        head->addWidget(PageBits::title(QStringLiteral("\u201c%1\u201d").arg(weak.word), 16, row));
        head->addWidget(PageBits::label(VocabPageText::weakHead(weak.count, weak.perThousand), 12, QFont::Normal,
                                        Tone::secondary, false, row));
        head->addStretch(1);
        // An empty `busy_` equals no word, so without a request no row shows the broom.
        if (busy_ == weak.word) {
            auto* broom = new SweepingBroom(14, row);
            broom->setObjectName(QStringLiteral("ideasBroom"));
            broom->setColor(Theme::accent().resolve());
            head->addWidget(broom);
        } else if (!saved.ideas.contains(weak.word)) {
            auto* ideas = new QPushButton(QStringLiteral("Ideas"), row);
            ideas->setObjectName(QStringLiteral("ideas"));
            ideas->setEnabled(canAsk);
            // Captures the weak word by value, since the loop variable is gone by the time of the
            // click and the analysis may have been refreshed.
            connect(ideas, &QPushButton::clicked, this, [this, weak] { askIdeas(weak); });
            head->addWidget(ideas);
        }
        r->addLayout(head);
        if (!weak.examples.isEmpty()) {
            // Only the last example is shown, although askIdeas() passes the whole list on to the
            // prompt.
            QLabel* said = lines(PageBits::label(QStringLiteral("You said: \u201c%1\u201d").arg(weak.examples.last()),
                                                 12, QFont::Normal, Tone::secondary, true, row),
                                 2);
            said->setObjectName(QStringLiteral("youSaid"));
            r->addWidget(said);
        }
        // value() gives an empty list for a word without an entry, so the row of suggestions is
        // left out both before an answer and after one that kept nothing.
        const QStringList stronger = saved.ideas.value(weak.word);
        if (!stronger.isEmpty()) {
            auto* tryRow = new QHBoxLayout;
            tryRow->setSpacing(6);
            tryRow->addWidget(PageBits::label(QStringLiteral("Try:"), 12, QFont::Normal, Tone::secondary, false, row));
            for (const QString& word : stronger) {
                auto* take = new QPushButton(word + QStringLiteral(" +"), row);
                take->setObjectName(QStringLiteral("stronger"));
                take->setToolTip(QStringLiteral("Add to the words you're learning"));
                // A copy for the click handler, which runs long after this loop has ended.
                const QString weakWord = weak.word;
                connect(take, &QPushButton::clicked, this, [this, word, weakWord] { learnStronger(word, weakWord); });
                tryRow->addWidget(take);
            }
            tryRow->addStretch(1);
            r->addLayout(tryRow);
        }
        col->addWidget(row);
    }
    return section(QStringLiteral("Say it stronger"), nullptr, content);
}

// Lists the practised words with their progress, under a heading that carries the switch for
// weaving them in. redraw() adds this card even when the list is empty, and the hint then takes
// the place of the rows.
QWidget* VocabularyPane::learningCard() {
    const QList<LearnWord> learning = VocabStore::shared().data().learning;
    auto* weave = new QCheckBox(QStringLiteral("Groom weaves them in"));
    weave->setObjectName(QStringLiteral("weave"));
    weave->setFont(TextLook::font(12));
    weave->setToolTip(
        QStringLiteral("When Groom tidies your words, it may swap a vaguer word for one you're learning, "
                       "where it fits exactly."));
    // Counts as switched on until the user has chosen otherwise.
    weave->setChecked(Settings::shared().boolean(QStringLiteral("weaveLearning"), true));
    // Connected after setChecked(), so that merely drawing the card does not write the setting.
    connect(weave, &QCheckBox::toggled, this,
            [](bool on) { Settings::shared().set(QStringLiteral("weaveLearning"), on); });

    auto* content = new QWidget;
    QVBoxLayout* col = stack(content, 0);
    if (learning.isEmpty()) {
        // Takes the number from kOwnAfter, the same constant that decides below when a word is
        // shown as the user's own, so the promise and the test cannot drift apart.
        QLabel* hint =
            PageBits::label(QStringLiteral("Pick a word above with Learn it. Say it %1 times in your captures "
                                           "and it's yours. Parlune also listens out for it so it's typed right.")
                                .arg(VocabStore::kOwnAfter),
                            13, QFont::Normal, Tone::secondary, true, content);
        hint->setObjectName(QStringLiteral("learningHint"));
        col->addWidget(hint);
    }
    bool first = true;
    for (const LearnWord& w : VocabPageText::newestFirst(learning)) {
        if (!first) divide(col, 8, content);
        first = false;
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("learning:") + w.word);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        QVBoxLayout* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(PageBits::title(w.word, 16, row));
        if (!w.meaning.isEmpty())
            words->addWidget(PageBits::label(w.meaning, 12, QFont::Normal, Tone::secondary, false, row));
        line->addLayout(words);
        line->addStretch(1);
        // One count feeds the dots, the label and its colour, so the three agree within a row.
        const int uses = VocabAnalysis::shared().uses(w);
        auto* dots =
            new ProgressDots(VocabPageText::progress(uses), Theme::accent().resolve(), Theme::line().resolve(), 4, row);
        dots->setObjectName(QStringLiteral("dots"));
        line->addWidget(dots);
        // Reaching kOwnAfter is enough: the use that makes the count equal to it already turns the
        // label to the accent colour.
        const bool yours = uses >= VocabStore::kOwnAfter;
        QLabel* label = PageBits::label(VocabPageText::progressLabel(uses), 12, QFont::DemiBold,
                                        yours ? Tone::accent : Tone::secondary, false, row);
        label->setObjectName(QStringLiteral("progress"));
        // The same width for every label, so the dots and the remove buttons line up from row to
        // row however long the text is.
        label->setFixedWidth(52);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(label);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("forget"));
        remove->setText(QStringLiteral("\u00d7"));
        remove->setAutoRaise(true);
        // The button shows only a cross, so a screen reader needs a name to read out.
        remove->setAccessibleName(QStringLiteral("Remove"));
        // `w` ends with the loop, so the handler keeps its own copy of the word.
        const QString word = w.word;
        connect(remove, &QToolButton::clicked, this, [this, word] { forgetWord(word); });
        line->addWidget(remove);
        col->addWidget(row);
    }
    return section(QStringLiteral("Words you're learning"), weave, content);
}

// Offers each spotted name as a button that teaches it through addSpotted(). Like the keywords, it
// is drawn only when the analysis has some.
QWidget* VocabularyPane::spottedCard() {
    auto* content = new QWidget;
    QVBoxLayout* col = stack(content, 8);
    col->addWidget(
        PageBits::label(QStringLiteral("Names and terms you say that Parlune isn't listening for yet. Adding "
                                       "them makes them type right every time."),
                        12, QFont::Normal, Tone::secondary, true, content));
    auto* chips = new QWidget(content);
    auto* flow = new Flow(8, chips);
    for (const VocabAnalysis::Spotted& s : VocabAnalysis::shared().spotted) {
        // The count is part of the button's text: "Uluru" heard three times reads "Uluru  3×  +".
        auto* chip = new QPushButton(
            s.word + QStringLiteral("  ") + QString::number(s.count) + QStringLiteral("\u00d7  +"), chips);
        chip->setObjectName(QStringLiteral("spotted"));
        // The bare name is kept for the click, as the button's text also holds the count and the
        // plus sign.
        const QString name = s.word;
        connect(chip, &QPushButton::clicked, this, [this, name] { addSpotted(name); });
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    return section(QStringLiteral("Add to Your words?"), nullptr, content);
}
