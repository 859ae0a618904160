/*
 * Runs a card that takes one question at a time. The constructor builds every widget once, and
 * refresh() then decides what is shown and enabled from the store, busy_ and result_. go() marks
 * the card busy and hands the question to asker_; the callback stores the result, has showAnswer()
 * rebuild the answer panel and refreshes again. The callback touches widgets, so an Asker has to
 * call it on the event loop's thread. Whatever changes busy_ or result_ must be followed by
 * refresh(), or the card shows the old state.
 */
#include "meetings/ui/AskMeetingsBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimeZone>
#include <QVBoxLayout>

#include "core/RichCopy.h"
#include "core/Workers.h"
#include "look/Symbol.h"
#include "look/Theme.h"
#include "meetings/MeetingExport.h"
#include "meetings/MeetingStore.h"

namespace {

// Questions, answers and counts are shown as they are: an answer that starts with a tag is not markup.
QLabel* label(const QString& text, double points, bool secondary, QFont::Weight weight = QFont::Normal) {
    // Made without a parent: the layout it is added to passes it to the card or panel, which then
    // deletes it.
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    l->setFont(font);
    if (secondary) l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

QLabel* symbol(const QString& name) {
    auto* l = new QLabel;
    l->setPixmap(Symbol::icon(name).pixmap(16, 16));
    return l;
}

// The answer panel's fill: the soft accent at half strength, rounded.
class SoftPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint, so a repaint picks up the theme's present value.
        QColor fill = Theme::accentSoft().resolve();
        fill.setAlphaF(0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), 10, 10);
    }
};

AskMeetingsBox::Asker backgroundAsker() {
    return [](const QString& question, const QList<Meeting>& meetings, const std::optional<QUuid>& scope,
              std::function<void(AskResult)> done) {
        // The result is posted to the application object rather than to the card, because the card
        // may be gone by the time the worker finishes. go() checks for that when the callback
        // runs.
        QObject* loop = QCoreApplication::instance();
        // The job has its own copies of the question, the meetings and the scope, so it never
        // reaches into the card or the store from the worker thread.
        Workers::start([question, meetings, scope, done = std::move(done), loop] {
            AskResult result = MeetingAsk::ask(question, meetings, scope, QDateTime::currentDateTimeUtc());
            QMetaObject::invokeMethod(
                loop, [done, result] { done(result); }, Qt::QueuedConnection);
        });
    };
}

}  // namespace

// An empty `asker` means the questions are answered in this process. answersHere_ is declared
// before asker_ and so set first, while `asker` still holds the caller's value; the other way
// round it would test a function already moved from.
AskMeetingsBox::AskMeetingsBox(MeetingStore& store, std::optional<QUuid> scope, Open open,
                               std::optional<AskResult> preset, QWidget* parent, Asker asker)
    : QWidget(parent),
      store_(store),
      scope_(scope),
      open_(std::move(open)),
      preset_(std::move(preset)),
      answersHere_(!asker),
      asker_(asker ? std::move(asker) : backgroundAsker()) {
    const bool scoped = scope_.has_value();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(symbol(QStringLiteral("system-search")));
    header->addWidget(label(scoped ? QStringLiteral("Ask this meeting") : QStringLiteral("Ask your meetings"), 14,
                            false, QFont::DemiBold));
    header->addStretch();
    header->addWidget(label(QStringLiteral("Answered on this computer"), 11, true));
    column->addLayout(header);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    field_ = new QLineEdit;
    field_->setAccessibleName(scoped ? QStringLiteral("Ask this meeting") : QStringLiteral("Ask your meetings"));
    field_->setPlaceholderText(scoped ? QStringLiteral("e.g. What did we decide about the price?")
                                      : QStringLiteral("e.g. What did I promise Sam about the website?"));
    ask_ = new QPushButton(QStringLiteral("Ask"));
    ask_->setMinimumWidth(40);
    ask_->setDefault(true);
    row->addWidget(field_, 1);
    row->addWidget(ask_);
    column->addLayout(row);
    // Return also fires on a blank field, when the Ask button is disabled, so go() makes its own
    // checks instead of relying on the button's state.
    connect(field_, &QLineEdit::returnPressed, this, &AskMeetingsBox::go);
    connect(ask_, &QPushButton::clicked, this, &AskMeetingsBox::go);
    // Keeps the Ask button in step with the text as it is typed or set by a chip.
    connect(field_, &QLineEdit::textChanged, this, &AskMeetingsBox::refresh);

    nothing_ = label(scoped ? QStringLiteral("This meeting has no transcript yet.")
                            : QStringLiteral("Once you have a meeting with a transcript, ask it anything here."),
                     12, true);
    column->addWidget(nothing_);

    // The chips sit in a widget of their own, as the progress row does, so that refresh() can show
    // or hide the whole row in one call.
    chips_ = new QWidget;
    auto* chipRow = new QHBoxLayout(chips_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    for (const QString& example : examples(scoped)) {
        auto* chip = new QPushButton(example);
        chip->setFlat(true);
        // The colour is put into the style sheet as text, so it is the one in force when the card
        // is built.
        chip->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 10px; border-radius: 11px; background: %1; }")
                                .arg(Theme::accentSoft().resolve().name()));
        // The text goes into the field first because go() reads the question from there. The user
        // also sees what was asked.
        connect(chip, &QPushButton::clicked, this, [this, example] {
            field_->setText(example);
            go();
        });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    column->addWidget(chips_);

    progress_ = new QWidget;
    auto* busyRow = new QHBoxLayout(progress_);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(8);
    auto* spinner = new QProgressBar;
    // A range of 0 to 0 makes the bar run without end, as there is no measure of how far an answer
    // has come.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(60);
    spinner->setTextVisible(false);
    busyRow->addWidget(spinner);
    busyRow->addWidget(label(QStringLiteral("Reading your meetings…"), 13, true));
    busyRow->addStretch();
    column->addWidget(progress_);

    // Stays empty and hidden until showAnswer() fills it through answerLayout_.
    answer_ = new SoftPanel;
    answerLayout_ = new QVBoxLayout(answer_);
    answerLayout_->setContentsMargins(14, 14, 14, 14);
    answerLayout_->setSpacing(10);
    column->addWidget(answer_);
    column->addStretch();

    // A transcript that arrives while the card is open enables the field without the card being
    // built again.
    connect(&store_, &MeetingStore::changed, this, &AskMeetingsBox::refresh);
    // Sets the first visible state. It has to come last, since refresh() uses every widget made
    // above.
    refresh();
}

QStringList AskMeetingsBox::examples(bool scoped) {
    if (scoped)
        return {QStringLiteral("What did I agree to do?"), QStringLiteral("What did they want?"),
                QStringLiteral("Any dates or numbers?")};
    return {QStringLiteral("What did I agree to do this week?"), QStringLiteral("What was decided last week?"),
            QStringLiteral("Who's waiting on me?")};
}

// With one meeting the title and day would be the same on every source, so only the place is
// given. A source without a segment came from the notes and has no time to show.
QString AskMeetingsBox::sourceLabel(const AskSource& source, bool scoped) {
    if (scoped)
        return source.segmentID ? QStringLiteral("At ") + MeetingNotes::clock(source.at) : QStringLiteral("The notes");
    // The day is the user's own, not the stored one: 3 March 20:00 UTC reads "4 Mar" in a zone ten
    // hours ahead. The fixed locale keeps the month in English, like the rest of the card.
    const QString day =
        QLocale(QLocale::English, QLocale::Australia)
            .toString(source.date.toTimeZone(QTimeZone::systemTimeZone()).date(), QStringLiteral("d MMM"));
    return source.title + QStringLiteral(" · ") + day + QStringLiteral(" · ") +
           (source.segmentID ? MeetingNotes::clock(source.at) : QStringLiteral("notes"));
}

bool AskMeetingsBox::hasAny() const {
    // A preset answer counts as something to ask about whatever the store holds, so the card that
    // shows it stays usable.
    if (preset_) return true;
    if (scope_) {
        // A meeting no longer in the store is treated like one without a transcript.
        const std::optional<Meeting> m = store_.get(*scope_);
        return m && !m->segments.isEmpty();
    }
    // Kept in a local so that both iterators below come from the same list. One meeting with a
    // transcript is enough, and the search stops there.
    const QList<Meeting> all = store_.meetings();
    return std::any_of(all.begin(), all.end(), [](const Meeting& m) { return !m.segments.isEmpty(); });
}

void AskMeetingsBox::refresh() {
    const bool any = hasAny();
    const bool blank = field_->text().trimmed().isEmpty() &&
                       !field_->text().contains(QLatin1Char('\n'));  // only spaces and tabs count as blank here
    field_->setEnabled(any && !busy_);
    ask_->setEnabled(any && !busy_ && !blank);
    nothing_->setVisible(!any);
    // At most one of the chips, the progress row and the answer is visible. The examples give way
    // as soon as a question starts and return only when the result is cleared.
    chips_->setVisible(any && !result_ && !busy_);
    progress_->setVisible(busy_);
    // A second question can be asked with an answer still showing. result_ keeps the old one
    // meanwhile, so the busy test is what hides it.
    answer_->setVisible(result_ && !busy_);
}

void AskMeetingsBox::go() {
    const QString question = field_->text().trimmed();
    // One question at a time: a second Return while one is running does nothing, so answers can't
    // arrive out of order.
    if (question.isEmpty() || busy_) return;
    // Set before the asker is called, because an asker may answer at once. Set afterwards, it
    // would leave the card busy for good.
    busy_ = true;
    refresh();
    QPointer<AskMeetingsBox> self(this);
    asker_(question, store_.meetings(), scope_, [self](AskResult result) {
        if (!self) return;  // the card went away meanwhile: the answer has nowhere to go
        self->result_ = std::move(result);
        self->busy_ = false;
        // The panel is filled before refresh() makes it visible, so it doesn't appear with the
        // previous answer in it.
        self->showAnswer();
        self->refresh();
    });
}

// The old answer's widgets stay in the hidden panel until the next showAnswer() clears them. This
// also means the button that was just clicked isn't removed during its own click.
void AskMeetingsBox::askAnother() {
    result_.reset();
    field_->clear();
    field_->setFocus();
    // Needed even though clearing the field can refresh by itself: a field that was already empty
    // sends no change, and the old answer would stay on screen.
    refresh();
}

void AskMeetingsBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The meetings' passages are made while the user thinks of a question: the first one then reads
    // them ready rather than cutting a year of transcripts while the user waits.
    if (answersHere_) {
        // Runs at each showing of the card, with a copy of the list as it is then. A card with an
        // asker passed in skips this, as its questions don't go to this engine.
        const QList<Meeting> meetings = store_.meetings();
        Workers::start([meetings] {
            // Lowered so that preparing doesn't compete with the interface, then put back in case
            // the thread goes on to other work.
            QThread::currentThread()->setPriority(QThread::LowPriority);
            MeetingAsk::prepare(meetings);
            QThread::currentThread()->setPriority(QThread::NormalPriority);
        });
    }
    // The preset appears only when there is no result yet, so showing the card again doesn't
    // replace a newer answer.
    if (preset_ && !result_) {
        result_ = preset_;
        showAnswer();
        refresh();
    }
}

void AskMeetingsBox::showAnswer() {
    // Empties the panel before it is filled again. Taking an item out of a layout makes it ours to
    // delete. Widgets go through deleteLater(), so one still handling an event isn't destroyed
    // under it.
    while (QLayoutItem* item = answerLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        // The row of buttons is a nested layout whose widgets belong to the panel, so deleting the
        // layout alone would leave them behind. The source list needs no such step: it is one
        // widget that takes its children with it.
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (inner->widget()) inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    if (!result_) return;
    answerLayout_->addWidget(label(result_->question, 12, true, QFont::DemiBold));
    QLabel* text = label(result_->answer, 15, false);
    text->setObjectName(QStringLiteral("answer"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    answerLayout_->addWidget(text);
    // Without sources the whole block is left out, heading included.
    if (!result_->sources.isEmpty()) {
        auto* from = new QWidget;
        auto* list = new QVBoxLayout(from);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        list->addWidget(label(QStringLiteral("FROM"), 10, true, QFont::Bold));
        for (const AskSource& source : result_->sources) {
            // The icon tells the two kinds apart: play for a moment in the recording, a page for
            // the notes.
            auto* button =
                new QPushButton(Symbol::icon(source.segmentID ? QStringLiteral("media-playback-start")
                                                              : QStringLiteral("text-x-generic")),
                                sourceLabel(source, scope_.has_value()) + QStringLiteral("  ") + source.quote);
            button->setFlat(true);
            button->setObjectName(QStringLiteral("source"));
            button->setToolTip(source.segmentID ? QStringLiteral("Open the meeting at this moment")
                                                : QStringLiteral("Open the meeting notes"));
            // The source is captured by value, so the button doesn't depend on result_, which the
            // next question replaces.
            connect(button, &QPushButton::clicked, this, [this, source] {
                // An empty segment is passed on as it is and stands for the notes. Without an open
                // handler the click does nothing.
                if (open_) open_(source.meetingID, source.segmentID);
            });
            list->addWidget(button);
        }
        answerLayout_->addWidget(from);
    }
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    auto* copy = new QPushButton(QStringLiteral("Copy answer"));
    copy->setFlat(true);
    const QString answer = result_->answer;
    connect(copy, &QPushButton::clicked, this, [answer] { RichCopy::copy(answer); });
    auto* another = new QPushButton(QStringLiteral("Ask another"));
    another->setFlat(true);
    connect(another, &QPushButton::clicked, this, &AskMeetingsBox::askAnother);
    bottom->addWidget(copy);
    bottom->addWidget(another);
    bottom->addStretch();
    // Only a search over all meetings has a count worth showing. The plural is left off for
    // exactly one: "1 meeting", but "0 meetings".
    if (!scope_) {
        QLabel* count = label(QStringLiteral("Looked through %1 meeting%2")
                                  .arg(result_->searched)
                                  .arg(result_->searched == 1 ? QString() : QStringLiteral("s")),
                              11, true);
        count->setObjectName(QStringLiteral("searched"));
        bottom->addWidget(count);
    }
    // Adding the row to the panel's layout is what gives its buttons and count a parent.
    answerLayout_->addLayout(bottom);
}
