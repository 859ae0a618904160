/*
 * Puts the Home page together in one scrolling column: greeting, permission banner, count tiles,
 * talk and steps cards, then the archive with its search field. The talk and steps cards update
 * themselves, so the pane keeps no pointer to them. For the rest, three refresh methods each
 * follow one signal: the store's for the tiles, the list's for the notices and LiveState's for the
 * banner. All parts are built before the connections and the first refreshes, because those use
 * them.
 */
#include "window/ui/HomePane.h"

#include <pwd.h>
#include <unistd.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/LiveState.h"
#include "core/WordStore.h"
#include "look/Card.h"
#include "look/PageBits.h"
#include "look/StatTile.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "window/HomeArchive.h"
#include "window/ui/ArchiveList.h"
#include "window/ui/HomeCards.h"

// The short constructor hands the shared store, words and live flags to the full one, which takes
// them as arguments and so also works with others.
HomePane::HomePane(QWidget* parent)
    : HomePane(CaptureStore::shared(), WordStore::shared(), LiveState::shared(), parent) {}

HomePane::HomePane(CaptureStore& store, WordStore& words, LiveState& live, QWidget* parent)
    : QWidget(parent), store_(store), live_(live) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    outer->addWidget(PageBits::scrolling(page, this));
    QVBoxLayout* col = PageBits::column(page, QMargins(36, 40, 36, 36), 22);

    greeting_ = PageBits::title(QStringLiteral("Welcome back, ") + HomeArchive::firstName(fullName()), 32, page);
    greeting_->setContentsMargins(0, 8, 0, 0);
    col->addWidget(greeting_);

    banner_ = new PermissionBanner(live_, page);
    col->addWidget(banner_);

    tileRow_ = new QWidget(page);
    auto* tiles = new QHBoxLayout(tileRow_);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(12);
    // The four tiles start blank and only reserve equal places in the row. The refreshCounts call
    // at the end of the constructor replaces them with filled ones.
    for (int i = 0; i < 4; ++i) {
        tiles_ << new StatTile(QString(), QString(), tileRow_);
        tiles->addWidget(tiles_.last(), 1);
    }
    col->addWidget(tileRow_);

    col->addWidget(Card::wrap(new TalkCard(live_), page));
    col->addWidget(Card::wrap(new StepsCard, page));

    auto* header = new QHBoxLayout;
    header->addWidget(PageBits::title(QStringLiteral("Archive"), 22, page));
    header->addStretch(1);
    auto* searchRow = new QWidget;
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(10, 7, 10, 7);
    searchLayout->setSpacing(6);
    auto* glass = PageBits::label(QStringLiteral("⌕"), 13, QFont::Normal, PageBits::Tone::secondary, false, searchRow);
    searchLayout->addWidget(glass);
    search_ = new QLineEdit(searchRow);
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("Search everything you've said"));
    search_->setAccessibleName(QStringLiteral("Search everything you've said"));
    // Together with the missing frame this lets the surrounding card show through, so the glass
    // symbol and the field look like one box.
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    searchLayout->addWidget(search_, 1);
    auto* searchBox = Card::wrap(searchRow, page);
    searchBox->setFixedWidth(280);
    header->addWidget(searchBox);
    col->addLayout(header);

    auto* emptyInner = new QWidget;
    auto* emptyCol = new QVBoxLayout(emptyInner);
    emptyCol->setContentsMargins(36, 36, 36, 36);
    emptyCol->setSpacing(8);
    // A symbol from the icon theme: a wavy-dash character is in none of the usual fonts.
    auto* wave = new QLabel(emptyInner);
    wave->setObjectName(QStringLiteral("emptySymbol"));
    wave->setPixmap(Symbol::tinted(QStringLiteral("audio-input-microphone-symbolic"), Theme::accent().resolve())
                        .pixmap(28, 28, QIcon::Normal));
    wave->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(wave);
    QLabel* emptyTitle = PageBits::label(QStringLiteral("Nothing here yet"), 15, QFont::DemiBold);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyTitle);
    QLabel* emptyLine = PageBits::label(
        QStringLiteral("Everything you say is kept here, so nothing gets lost, even if it went into the wrong box."),
        13, QFont::Normal, PageBits::Tone::secondary, true);
    emptyLine->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyLine);
    empty_ = Card::wrap(emptyInner, page);
    col->addWidget(empty_);
    noMatch_ = PageBits::label(QString(), 13, QFont::Normal, PageBits::Tone::secondary, true, page);
    noMatch_->setContentsMargins(0, 20, 0, 20);
    col->addWidget(noMatch_);

    archive_ = new ArchiveList(store_, words, live_, page);
    col->addWidget(archive_);
    col->addStretch(1);

    // Typing goes straight to the list. The notice follows from the list's own signal and not from
    // the text, since it depends on what the list then holds.
    connect(search_, &QLineEdit::textChanged, archive_, &ArchiveList::setQuery);
    connect(archive_, &ArchiveList::listChanged, this, &HomePane::refreshNotice);
    connect(&store_, &CaptureStore::changed, this, &HomePane::refreshCounts);
    connect(&live_, &LiveState::changed, this, &HomePane::refreshBanner);
    refreshCounts();
    refreshNotice();
    refreshBanner();
}

// getpwuid returns storage that a later call may overwrite, so the text is copied into a QString
// at once. An entry such as "First Last,Room 4" gives "First Last"; no entry or no field gives an
// empty string.
QString HomePane::fullName() {
    // The account's full name: the first field of its GECOS entry.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_gecos)
        return QString::fromLocal8Bit(entry->pw_gecos).section(u',', 0, 0);
    return {};
}

void HomePane::refreshCounts() {
    const QList<HomeArchive::Tile> values =
        HomeArchive::tiles(HomeArchive::counts(store_.captures(), Clock::shared().now()));
    auto* tiles = static_cast<QHBoxLayout*>(tileRow_->layout());
    // Runs over the tiles and indexes values alongside, so HomeArchive::tiles must give at least
    // as many entries as there are tiles, here four.
    for (int i = 0; i < tiles_.size(); ++i) {
        auto* fresh = new StatTile(values[i].value, values[i].label, tileRow_);
        delete tiles->replaceWidget(tiles_[i], fresh);  // the old layout item is the caller's
        // replaceWidget swaps the widget in the layout but does not delete the old one, so it is
        // deleted here, and tiles_ must then point to the new tile.
        delete tiles_[i];
        tiles_[i] = fresh;
    }
}

// At most one notice shows. An empty store shows the card even with a query typed in; five
// captures of which none is listed hide the card and show the no match line with the search text.
void HomePane::refreshNotice() {
    const bool none = store_.captures().isEmpty();
    empty_->setVisible(none);
    const bool noMatch = !none && archive_->listed().isEmpty();
    noMatch_->setVisible(noMatch);
    noMatch_->setText(noMatch ? HomeArchive::nothingMatches(search_->text()) : QString());
}

void HomePane::refreshBanner() { banner_->setVisible(PermissionBanner::wanted(live_)); }

// Asks isHidden, not isVisible: a child counts as not visible until its window is shown, while
// isHidden reflects what refreshNotice set. The answer is therefore right before the page is on
// screen.
QString HomePane::notice() const {
    if (!empty_->isHidden()) return QStringLiteral("Nothing here yet");
    if (!noMatch_->isHidden()) return noMatch_->text();
    return {};
}

// Reads the tiles as they stand, in the order of the row, without counting again.
QStringList HomePane::tileValues() const {
    QStringList out;
    for (const StatTile* tile : tiles_) out << tile->value();
    return out;
}
