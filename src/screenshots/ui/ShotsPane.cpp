/*
 * Builds the Screenshots page: the capture buttons, a banner when screen capture is not allowed,
 * and a gallery with search and filter chips. The list is not kept here; a change in the store,
 * the search text or the filter leads to refresh, which asks ShotFilter for the matching shots and
 * shows either the grid or a message. Captures go through run, which hides the window first and
 * brings it back when no shot was kept. Pictures chosen in a dialog or dropped on the page go to
 * the store. A shot named in ShotsNav is opened as soon as the page is visible.
 */
#include "screenshots/ui/ShotsPane.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Clock.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "look/ActionPaddle.h"
#include "look/Card.h"
#include "look/FocusRing.h"
#include "look/ParChip.h"
#include "look/SectionHead.h"
#include "look/SplitRow.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "platform/ScreenCaptureAccess.h"
#include "screenshots/ShotFilter.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotGrid.h"
#include "screenshots/ui/ShotHooks.h"
#include "screenshots/ui/ShotTaker.h"

namespace {
// Plain text, so that characters such as < are shown as they are and not taken as markup. The
// secondary colour is worked out from the label itself, so the label must exist first.
QLabel* label(const QString& text, int size, QFont::Weight weight, bool secondary, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(TextLook::font(size, weight));
    l->setWordWrap(true);
    if (secondary) TextLook::setColor(l, TextLook::secondary(l));
    return l;
}

QPushButton* plainButton(const QString& text, const QString& icon, QWidget* parent) {
    auto* b = new QPushButton(Symbol::icon(icon), text, parent);
    return b;
}
}  // namespace

ShotsPane::ShotsPane(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Tab moves between the page's controls, scrolling to each; the scroller itself shows no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the width of the viewport, so with the horizontal bar off its content adapts
    // to the width instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(36, 40, 36, 36);
    auto* columnWidget = new QWidget(page);
    // A page 1200 wide leaves 1128 between the margins, of which the column takes at most 1000.
    columnWidget->setMaximumWidth(1000);
    centre->addWidget(columnWidget, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    scroll->setWidget(page);

    auto* title = label(QStringLiteral("Screenshots"), 32, QFont::DemiBold, false, columnWidget);
    QFont serif = title->font();
    serif.setFamilies({QStringLiteral("serif")});
    serif.setStyleHint(QFont::Serif);
    title->setFont(serif);
    title->setContentsMargins(0, 8, 0, 0);
    column->addWidget(title);
    column->addWidget(label(QStringLiteral("Grab just the part you want, or just the words in it. Draw and write on "
                                           "it, then keep it here, searchable by the words inside. On this computer "
                                           "only."),
                            13, QFont::Normal, true, columnWidget));

    auto* paddles = new QHBoxLayout;
    paddles->setSpacing(12);
    paddles->addWidget(new ActionPaddle(
        QStringLiteral("Grab text"), QStringLiteral("edit-select-all-symbolic"), ShotHooks::toolKey("grab"),
        QStringLiteral("Drag over words anywhere: an image, a video, a locked PDF. They're copied, ready to paste."),
        [this] {
            run(0.15, [](std::function<void(bool)> done) {
                ShotTaker::shared().grabText([done] { done(false); });  // the window always comes back
            });
        },
        columnWidget));
    // Passes run's callback straight to ShotTaker, so the window comes back only when no shot was
    // kept.
    auto shot = [this](ShotTaker::Area area, double delay) {
        run(delay, [area](std::function<void(bool)> done) { ShotTaker::shared().screenshot(area, done); });
    };
    paddles->addWidget(new ActionPaddle(
        QStringLiteral("Screenshot"), QStringLiteral("selection-mode-symbolic"), ShotHooks::toolKey("shot"),
        QStringLiteral("Drag over just the part you want, then draw, write and point things out on it."),
        [shot] { shot(ShotTaker::Area::region, 0.15); }, columnWidget));
    column->addLayout(paddles);

    auto* buttons = new SplitRow(8);
    column->addLayout(buttons);
    auto* window = plainButton(QStringLiteral("A window"), QStringLiteral("window-new-symbolic"), columnWidget);
    connect(window, &QPushButton::clicked, this, [shot] { shot(ShotTaker::Area::window, 0.15); });
    auto* full = plainButton(QStringLiteral("Full screen"), QStringLiteral("video-display-symbolic"), columnWidget);
    connect(full, &QPushButton::clicked, this, [shot] { shot(ShotTaker::Area::screen, 0.4); });
    auto* import = plainButton(QStringLiteral("Import…"), QStringLiteral("document-open-symbolic"), columnWidget);
    connect(import, &QPushButton::clicked, this, &ShotsPane::importFiles);
    buttons->addLeading(window);
    buttons->addLeading(full);
    buttons->addLeading(import);
    auto* openAfter = new QCheckBox(QStringLiteral("Open each screenshot to draw on"), columnWidget);
    openAfter->setFont(TextLook::font(12));
    // Set before the signal is connected, so showing the saved choice doesn't write it again.
    openAfter->setChecked(Settings::shared().boolean(QStringLiteral("shotOpenEditor"), false));
    connect(openAfter, &QCheckBox::toggled, this,
            [](bool on) { Settings::shared().set(QStringLiteral("shotOpenEditor"), on); });
    buttons->addTrailing(openAfter);

    if (!ScreenCaptureAccess::shared().allowed()) {
        banner_ = new QWidget(columnWidget);
        banner_->setObjectName(QStringLiteral("banner"));
        banner_->setAutoFillBackground(true);
        QPalette pal = banner_->palette();
        pal.setColor(QPalette::Window, Theme::warn().resolve());
        banner_->setPalette(pal);
        auto* row = new QHBoxLayout(banner_);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        row->addWidget(label(QStringLiteral("Parlune needs Screen Recording permission to take screenshots."), 13,
                             QFont::Normal, false, banner_),
                       1);
        auto* allow = new QPushButton(QStringLiteral("Allow…"), banner_);
        connect(allow, &QPushButton::clicked, this, [] { ScreenCaptureAccess::shared().request(); });
        row->addWidget(allow);
        column->addWidget(banner_);
    }

    auto* gallery = new QVBoxLayout;
    gallery->setSpacing(10);
    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search the words in them"));
    search_->setAccessibleName(QStringLiteral("Search screenshots"));
    search_->setFixedWidth(220);
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, &ShotsPane::refresh);
    head_ = new SectionHead(QStringLiteral("Your screenshots"), 0, search_, columnWidget);
    gallery->addWidget(head_);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // Caption, icon and the filter value handed to ShotFilter::shown. The same value marks the
    // chip in chips_, so setFilter must be given one of these for a chip to light up.
    const QList<std::tuple<QString, std::optional<QString>, QString>> kinds = {
        {QStringLiteral("All"), std::nullopt, QStringLiteral("all")},
        {QStringLiteral("Screenshots"), QStringLiteral("image-x-generic-symbolic"), QStringLiteral("shot")},
        {QStringLiteral("Text grabs"), QStringLiteral("edit-select-all-symbolic"), QStringLiteral("text")},
        {QStringLiteral("Starred"), QStringLiteral("non-starred-symbolic"), QStringLiteral("starred")},
    };
    for (const auto& [text, icon, value] : kinds) {
        // A plain copy for the handler: it has to outlive the loop, and a lambda can't capture a
        // structured binding before C++20.
        const QString v = value;
        auto* chip = new ParChip(
            text, icon, v == filter_, QString(), [this, v] { setFilter(v); }, columnWidget);
        chips_.append({v, chip});
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    auto* reveal = plainButton(QStringLiteral("Show in file manager"), QStringLiteral("folder-symbolic"), columnWidget);
    reveal->setFlat(true);
    FocusRing::attach(*reveal, 6);
    reveal->setFont(TextLook::font(12));
    connect(reveal, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl::fromLocalFile(Paths::shots())); });
    chips->addWidget(reveal);
    gallery->addLayout(chips);
    grid_ = new ShotGrid(columnWidget);
    grid_->onOpen = [](const Shot& s) { ShotHooks::openEditor(s); };
    gallery->addWidget(grid_);
    message_ = label(QString(), 13, QFont::Normal, true, nullptr);
    message_->setAlignment(Qt::AlignCenter);
    // The label's own margin: a frame's contents margins go when it is polished while still smaller.
    message_->setMargin(20);
    messageCard_ = Card::wrap(message_, columnWidget);
    gallery->addWidget(messageCard_);
    column->addLayout(gallery);
    column->addStretch(1);

    connect(&ShotStore::shared(), &ShotStore::changed, this, &ShotsPane::refresh);
    // A request that comes while the page is hidden stays in ShotsNav until showEvent picks it up.
    connect(&ShotsNav::shared(), &ShotsNav::openShotChanged, this, [this] {
        if (isVisible()) openFromNav();
    });
    // Has to come last: it uses the heading, the grid and the message card made above.
    refresh();
}

QString ShotsPane::search() const { return search_->text(); }
// No refresh is needed here: a changed text emits textChanged, and the same text changes nothing.
void ShotsPane::setSearch(const QString& text) { search_->setText(text); }

// Works the chips as one choice: each is set again by comparing its value, so the one chosen
// before goes off.
void ShotsPane::setFilter(const QString& filter) {
    filter_ = filter;
    for (auto& [value, chip] : chips_) chip->setOn(value == filter_);
    refresh();
}

QList<Shot> ShotsPane::shown() const { return ShotFilter::shown(ShotStore::shared().shots(), search(), filter_); }

// The heading counts everything kept while the grid gets only what matches: with 40 shots and 3
// matches it says 40 above 3 tiles. The grid and the message card swap places, depending on
// whether the list is empty.
void ShotsPane::refresh() {
    const QList<Shot>& all = ShotStore::shared().shots();
    head_->setCount(int(all.size()));
    const QList<Shot> list = shown();
    grid_->setShots(list);
    grid_->setVisible(!list.isEmpty());
    messageCard_->setVisible(list.isEmpty());
    // An empty list has two causes: nothing is kept yet, where the text is given the shortcuts, or
    // nothing matches the search and filter.
    if (list.isEmpty())
        message_->setText(all.isEmpty() ? ShotFilter::emptyStore(ShotHooks::toolKey(QStringLiteral("shot")),
                                                                 ShotHooks::toolKey(QStringLiteral("grab")))
                                        : ShotFilter::nothingMatches(search()));
}

void ShotsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    openFromNav();
}

void ShotsPane::openFromNav() {
    ShotsNav& nav = ShotsNav::shared();
    const auto id = nav.openShot();
    if (!id) return;
    // Cleared before opening, so the request is served once and the next showEvent doesn't open
    // the editor again. An id no longer in the store is dropped without a word.
    nav.setOpenShot(std::nullopt);
    if (const auto shot = ShotStore::shared().find(*id)) ShotHooks::openEditor(*shot);
}

// Hides the window, waits, then starts op with a callback that op must call on every way out,
// cancelled and failed included; otherwise the window stays hidden. Passing true also leaves it
// hidden, as the shot was kept and the toast or the editor follows.
void ShotsPane::run(double delay, std::function<void(std::function<void(bool)>)> op) {
    // Guarded because the capture ends much later, when the window may have been destroyed. The
    // handlers hold only this pointer and op, not the pane.
    QPointer<QWidget> main = window();
    if (main) main->hide();  // not in the picture
    // Hiding only asks the window system; the delay gives it time to take the window off the
    // screen before the capture starts.
    Clock::shared().after(delay, [main, op] {
        op([main](bool kept) {
            if (!kept && main) {
                main->show();
                main->raise();
                main->activateWindow();
            }
        });
    });
}

void ShotsPane::importFiles() {
    // Offers what the installed Qt can read: the formats png and webp would give "Pictures (*.png
    // *.webp)". A cancelled dialog returns an empty list, so nothing is imported.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Import pictures"), QString(),
        QStringLiteral("Pictures (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
    for (const QString& file : files) ShotStore::shared().importImage(file);
}

// Takes a drag that carries URLs of whatever kind; whether they are local files is looked at only
// in dropEvent. A drag without them is left unaccepted and shows no frame.
void ShotsPane::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    dropping_ = true;
    update();
}

void ShotsPane::dragLeaveEvent(QDragLeaveEvent*) {
    dropping_ = false;
    update();
}

void ShotsPane::dropEvent(QDropEvent* event) {
    // No leave event follows a drop, so the frame has to be switched off here too.
    dropping_ = false;
    update();
    // Handled in every case, also when nothing can be imported.
    event->acceptProposedAction();
    // URLs that are not local files, such as a link dragged from a web page, are passed over.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) ShotStore::shared().importImage(url.toLocalFile());
}

void ShotsPane::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!dropping_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::accent().resolve(), 3, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths are in pen widths: 8/3 of a pen 3 wide gives dashes and gaps of 8 pixels.
    pen.setDashPattern({8.0 / 3, 8.0 / 3});
    p.setPen(pen);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 16, 16);
    p.drawPath(path);
}
