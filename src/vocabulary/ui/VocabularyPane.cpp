/*
 * Builds the whole page anew from the analysis and the stores on each redraw(); no card is updated
 * in place. rebuild() refreshes the analysis before it redraws, while a change in the vocabulary
 * store only redraws. Requests to the model run on a worker through inBackground() and end on the
 * application's event loop. `busy_` names the request a click started, "week" or the weak word,
 * and must be set and cleared around a redraw for the buttons to follow.
 */
#include "vocabulary/ui/VocabularyPane.h"

#include <QChartView>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/WordStore.h"
#include "core/Workers.h"
#include "look/PageBits.h"
#include "look/StatTile.h"
#include "look/SweepingBroom.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "vocabulary/VocabPageText.h"
#include "vocabulary/WordSuggestions.h"
#include "vocabulary/ui/VocabCharts.h"

using PageBits::Tone;

VocabularyPane::VocabularyPane(bool embedded, QWidget* parent) : QWidget(parent), embedded_(embedded) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    // `this` as the context ends both connections with the pane, so the lambdas never run on a
    // destroyed one.
    connect(&VocabStore::shared(), &VocabStore::changed, this, [this] { redraw(); });
    connect(&CaptureStore::shared(), &CaptureStore::changed, this, [this] {
        // Only a capture more or fewer changes what the analysis reads; edits wait for the next showing.
        if (isVisible() && captureCount_ >= 0 && CaptureStore::shared().captures().size() != captureCount_) rebuild();
    });
    // Shows what the analysis already holds; the refresh waits until the page comes into view.
    redraw();
}

// Brings the page up to date when it appears and then asks for the week's picks in the background.
void VocabularyPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // the window was restored, the page did not come into view
    // Must come before the lists below are read, so that the request is made from fresh keywords.
    rebuild();
    QStringList keywords;
    for (const auto& [word, count] : VocabAnalysis::shared().keywords) keywords << word;
    // The worker gets copies, because this thread may refresh the shared analysis while the model
    // is still answering.
    const QStringList everyWord = VocabAnalysis::shared().everyWord;
    // Runs at each showing, but without force suggestForWeek() returns early when this week's
    // picks are saved. It leaves `busy_` alone, so no broom appears.
    inBackground(
        [keywords, everyWord] { WordSuggestions::suggestForWeek(VocabStore::shared(), keywords, everyWord, false); },
        [this] { rebuild(); });
}

void VocabularyPane::rebuild() {
    VocabAnalysis::shared().refresh();
    // Remembered for the capture store's signal, which compares the new number with it to tell an
    // added or removed capture from an edit.
    captureCount_ = CaptureStore::shared().captures().size();
    ++tick_;
    redraw();
}

// Runs `work` on a worker thread and then `then` on the application's thread. `work` must not
// touch the pane, which may be destroyed meanwhile; `then` may, because it is called only if the
// pane still exists.
void VocabularyPane::inBackground(std::function<void()> work, std::function<void()> then) {
    QPointer<VocabularyPane> page(this);
    Workers::start([work = std::move(work), then = std::move(then), page] {
        work();
        // Queued after any change the work posted to the store, so the page redraws with it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [then, page] {
                if (!page) return;
                then();
                // Sent whether or not the model gave an answer, and after `then`, so a listener
                // finds the page already redrawn.
                emit page->requestDone();
            },
            Qt::QueuedConnection);
    });
}

// Asks for new words even when this week's are saved. The redraw before the request shows the
// broom and disables the buttons at once.
void VocabularyPane::newPicks() {
    if (busy_) return;
    busy_ = QStringLiteral("week");
    QStringList keywords;
    for (const auto& [word, count] : VocabAnalysis::shared().keywords) keywords << word;
    const QStringList everyWord = VocabAnalysis::shared().everyWord;
    redraw();
    inBackground(
        [keywords, everyWord] { WordSuggestions::suggestForWeek(VocabStore::shared(), keywords, everyWord, true); },
        [this] {
            // Cleared before rebuilding, since the new page takes its broom and buttons from
            // `busy_`.
            busy_.reset();
            rebuild();
        });
}

// `pick` belongs to the handler of the clicked button. It stays valid through the redraws caused
// here because redraw() only schedules the old page for deletion.
void VocabularyPane::learnPick(const TopicWord& pick) {
    VocabStore::shared().learn(pick.word, pick.meaning, pick.example);
    rebuild();
}

// Refuses a second request while one runs, as the single `busy_` can name only one.
void VocabularyPane::askIdeas(const VocabAnalysis::Weak& weak) {
    if (busy_) return;
    busy_ = weak.word;
    redraw();
    // Copied here so that the worker's lambda holds the values and not a reference into the
    // button's handler.
    const QString word = weak.word;
    const QStringList examples = weak.examples;
    inBackground([word, examples] { WordSuggestions::ideas(VocabStore::shared(), word, examples); },
                 [this] {
                     busy_.reset();
                     // The new ideas lie in the store and no capture has changed, so drawing again
                     // is enough and the analysis is not run.
                     redraw();
                 });
}

// Records the origin in place of a meaning, so the learning card shows for instance: instead of
// “really”. There is no example sentence to keep.
void VocabularyPane::learnStronger(const QString& stronger, const QString& weak) {
    VocabStore::shared().learn(stronger, QStringLiteral("instead of \u201c%1\u201d").arg(weak), QString());
}

void VocabularyPane::forgetWord(const QString& word) {
    VocabStore::shared().forget(word);
    rebuild();
}

// The name goes to the word store, whose changes this pane does not listen to, so the rebuild here
// is what updates the page.
void VocabularyPane::addSpotted(const QString& name) {
    WordStore::shared().teach(name, std::nullopt);
    rebuild();
}

void VocabularyPane::redraw() {
    // Read before the pages are swapped, because the new one would otherwise start at the top and
    // each click would throw the reader back.
    const int scrolled = scroll_->verticalScrollBar()->value();
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    QVBoxLayout* col = PageBits::column(page, QMargins(36, embedded_ ? 18 : 40, 36, 36), 18);
    if (!embedded_) {
        QLabel* title = PageBits::title(QStringLiteral("Vocabulary"), 32, page);
        title->setContentsMargins(0, 8, 0, 0);
        col->addWidget(title);
    }
    col->addWidget(PageBits::label(QStringLiteral("What you say most, where you could say it sharper, and new words to "
                                                  "grow into. Worked out on this computer from your own captures."),
                                   13, QFont::Normal, Tone::secondary, true, page));
    const VocabAnalysis& a = VocabAnalysis::shared();
    // The notice is added above the other cards and does not replace them.
    if (a.totalWords < VocabPageText::enoughWords) {
        QLabel* notice = PageBits::label(QStringLiteral("Talk a bit more and this fills in. It needs a few hundred "
                                                        "words to see your patterns."),
                                         13, QFont::Normal, Tone::primary, true);
        notice->setObjectName(QStringLiteral("notice"));
        QWidget* card = PageBits::card(notice, 16, page);
        card->setObjectName(QStringLiteral("noticeCard"));
        col->addWidget(card);
    }
    col->addWidget(thisWeek());
    col->addWidget(breakdown());
    // A card whose list is empty is left out. The learning card below is the exception, as it has
    // a hint for that case.
    if (!a.keywords.isEmpty()) col->addWidget(keywordsCard());
    if (!a.fluff.isEmpty()) col->addWidget(fluffCard());
    if (!a.weak.isEmpty()) col->addWidget(strongerCard());
    col->addWidget(learningCard());
    if (!a.spotted.isEmpty()) col->addWidget(spottedCard());
    col->addStretch(1);

    // The old cards may be the sender of the click that got here: let them go once it has returned.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    // The old page has to be taken out first, as above: setWidget() deletes a widget the area
    // still holds at once, and with it the button whose click is being handled.
    scroll_->setWidget(page);
    body_ = page;
    scroll_->verticalScrollBar()->setValue(scrolled);
}

// Wraps a heading row and the content in a card. The layouts give `trailing` and `content` their
// parent, so callers hand over unparented widgets; `trailing` may be null. The card itself is
// returned without one for the caller to place.
QWidget* VocabularyPane::section(const QString& title, QWidget* trailing, QWidget* content) {
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* head = new QHBoxLayout;
    QLabel* name = PageBits::label(title.toUpper(), 11, QFont::DemiBold, Tone::secondary, false, inner);
    name->setFont(TextLook::caps(11, QFont::DemiBold));
    name->setObjectName(QStringLiteral("cardTitle"));
    head->addWidget(name);
    head->addStretch(1);
    if (trailing) head->addWidget(trailing);
    col->addLayout(head);
    col->addWidget(content);
    QWidget* card = PageBits::card(inner, 16);
    // The object name keeps the title as it was passed, while the heading shows it in capitals.
    card->setObjectName(title);
    return card;
}

// Shows the saved picks with the button for new ones. The week they were saved for is not looked
// at, so older picks stay until an answer replaces them.
QWidget* VocabularyPane::thisWeek() {
    const VocabStore::Saved saved = VocabStore::shared().data();
    const VocabAnalysis& a = VocabAnalysis::shared();
    // Read once, so the button and the line about a missing model cannot disagree.
    const bool canRun = WordSuggestions::canRun();

    auto* trailing = new QWidget;
    auto* tr = new QHBoxLayout(trailing);
    tr->setContentsMargins(0, 0, 0, 0);
    if (busy_ == QStringLiteral("week")) {
        auto* broom = new SweepingBroom(14, trailing);
        broom->setObjectName(QStringLiteral("weekBroom"));
        broom->setColor(Theme::accent().resolve());
        tr->addWidget(broom);
    }
    auto* picks =
        new QPushButton(Symbol::icon(QStringLiteral("view-refresh-symbolic")), QStringLiteral("New picks"), trailing);
    picks->setObjectName(QStringLiteral("newPicks"));
    picks->setFlat(true);
    // Without keywords suggestForWeek() would return without asking, so the button is disabled
    // then too.
    picks->setEnabled(!busy_ && !a.keywords.isEmpty() && canRun);
    connect(picks, &QPushButton::clicked, this, [this] { newPicks(); });
    tr->addWidget(picks);

    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    if (saved.suggestions.isEmpty()) {
        // No on-device model here: without a local engine the picks cannot run.
        QLabel* line = PageBits::label(canRun ? QStringLiteral("Picks appear once Parlune knows your topics.")
                                              : QStringLiteral("Needs a local model switched on in Settings."),
                                       13, QFont::Normal, Tone::secondary, true, content);
        line->setObjectName(QStringLiteral("picksLine"));
        col->addWidget(line);
    }
    for (const TopicWord& pick : saved.suggestions) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* words = new QVBoxLayout;
        words->setSpacing(3);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        QLabel* word = PageBits::title(pick.word, 17, content);
        word->setObjectName(QStringLiteral("pick"));
        top->addWidget(word);
        top->addWidget(PageBits::label(pick.meaning, 12, QFont::Normal, Tone::secondary, false, content));
        top->addStretch(1);
        words->addLayout(top);
        QLabel* example = PageBits::label(QStringLiteral("\u201c%1\u201d").arg(pick.example), 13, QFont::Normal,
                                          Tone::secondary, true, content);
        QFont italic = example->font();
        italic.setItalic(true);
        example->setFont(italic);
        words->addWidget(example);
        // The stretch gives the texts the spare width and leaves the button at its natural size.
        row->addLayout(words, 1);
        // Decides both the button's text and whether it can be clicked, so a word already being
        // learned is not added again from here.
        const bool learning = VocabPageText::isLearning(saved.learning, pick.word);
        auto* learn = new QPushButton(learning ? QStringLiteral("Learning") : QStringLiteral("Learn it"), content);
        learn->setObjectName(QStringLiteral("learnPick"));
        learn->setEnabled(!learning);
        connect(learn, &QPushButton::clicked, this, [this, pick] { learnPick(pick); });
        row->addWidget(learn, 0, Qt::AlignTop);
        col->addLayout(row);
    }
    const QString added = VocabPageText::addedLine(saved.learning, a, Clock::shared().now());
    if (!added.isEmpty()) {
        QLabel* line = PageBits::label(added, 12, QFont::Medium, Tone::accent, true, content);
        line->setObjectName(QStringLiteral("addedLine"));
        col->addWidget(line);
    }
    return section(QStringLiteral("Words to use this week"), trailing, content);
}

// Shows the figures over all captures and the two weekly charts. Unlike the other parts it returns
// a plain box, since the tiles and charts inside are framed on their own.
QWidget* VocabularyPane::breakdown() {
    const VocabAnalysis& a = VocabAnalysis::shared();
    const QList<LearnWord> learning = VocabStore::shared().data().learning;
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    const QLocale locale;
    // The locale groups the digits of the large numbers, so 12345 reads 12,345 in English. The
    // last figure sets the learned words against the whole list, such as 2/5, or 0/0 while the
    // list is empty.
    const QList<std::pair<QString, QString>> figures = {
        {locale.toString(a.totalWords), QStringLiteral("words spoken")},
        {locale.toString(a.differentWords), QStringLiteral("different words")},
        {VocabPageText::wholeVariety(a.variety), QStringLiteral("variety (per 100 words)")},
        {QString::number(a.newThisWeek.size()), QStringLiteral("new words this week")},
        {QStringLiteral("%1/%2").arg(VocabPageText::learned(learning, a)).arg(learning.size()),
         QStringLiteral("words learned")}};
    for (const auto& [value, label] : figures) tiles->addWidget(new StatTile(value, label, box));
    col->addLayout(tiles);
    auto* charts = new QHBoxLayout;
    charts->setSpacing(12);
    // Equal stretch gives both charts half of the width each.
    charts->addWidget(section(QStringLiteral("New words a week"), nullptr, VocabCharts::newWords(a.weeks)), 1,
                      Qt::AlignTop);
    charts->addWidget(section(QStringLiteral("Variety"), nullptr, VocabCharts::variety(a.weeks)), 1, Qt::AlignTop);
    col->addLayout(charts);
    const QString first = VocabPageText::firstTime(a.newThisWeek);
    if (!first.isEmpty()) {
        QLabel* line = PageBits::label(first, 12, QFont::Normal, Tone::secondary, true, box);
        line->setObjectName(QStringLiteral("firstTime"));
        col->addWidget(line);
    }
    return box;
}
