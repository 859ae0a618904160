/*
 * Runs the signing page: choose what to stamp, open a PDF, place marks on it, save a signed copy
 * or verify one. The chosen kind, the chosen ids, the path and the page number are the state, and
 * refresh derives the stamp and the buttons from them, so a change to any of these ends there.
 * PageView holds the marks, Signer writes and checks copies, and the store supplies signatures.
 * While the pane is hidden the document is closed, and it is loaded again on showing.
 */
#include "signing/ui/SignPane.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/Clock.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "look/PageBits.h"
#include "signing/PdfStamp.h"
#include "signing/SignStore.h"
#include "signing/SignatureArt.h"
#include "signing/Signer.h"
#include "signing/ui/PageView.h"
#include "signing/ui/SignaturePad.h"

namespace {
const QString kPdfFilter = QStringLiteral("PDF documents (*.pdf)");
const QString kNameKey = QStringLiteral("signName");
}  // namespace

SignPane::SignPane(QWidget* parent) : SignPane(SignStore::shared(), parent) {}

// The widgets must exist before reloadSignatures fills the row, so build comes first. The
// connection makes later changes to the store rebuild the row.
SignPane::SignPane(SignStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setAcceptDrops(true);
    build();
    connect(&store_, &SignStore::changed, this, &SignPane::reloadSignatures);
    reloadSignatures();
    ShotsNav& nav = ShotsNav::shared();
    auto take = [this, &nav] {
        if (const std::optional<QString> file = nav.signFile()) {
            // The request is cleared before the file is opened, so the same one is not taken
            // twice.
            nav.setSignFile(std::nullopt);
            openFile(*file);
        }
    };
    connect(&nav, &ShotsNav::parluneSignOpenFile, this, [take, &nav] {
        if (nav.signFile()) take();
    });
    // Picks up a file requested before this pane existed, since the connection above hears only
    // later signals.
    take();
}

void SignPane::build() {
    auto* inner = new QWidget;
    QVBoxLayout* column = PageBits::column(inner, QMargins(28, 24, 28, 28), 14);
    column->addWidget(PageBits::title(QStringLiteral("Sign"), 26));
    column->addWidget(PageBits::label(
        QStringLiteral(
            "Put your signature, initials and the date on any PDF and save a signed copy. Your signature never "
            "leaves this computer."),
        13, QFont::Normal, PageBits::Tone::secondary, true));

    auto* actions = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("Open a PDF…"));
    auto* verify = new QPushButton(QStringLiteral("Verify a signed copy…"));
    actions->addWidget(open);
    actions->addWidget(verify);
    actions->addStretch();
    column->addLayout(actions);
    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open a PDF"), QString(), kPdfFilter);
        if (!path.isEmpty()) openFile(path);
    });
    connect(verify, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("Verify a signed copy"), QString(), kPdfFilter);
        if (!path.isEmpty()) verifyFile(path);
    });

    auto* kinds = new QHBoxLayout;
    auto* kindGroup = new QButtonGroup(this);
    // The order must match the values of Stamp, because stampButton uses the value as an index
    // into the list of buttons made here.
    const QList<std::pair<Stamp, QString>> names = {{Stamp::signature, QStringLiteral("Signature")},
                                                    {Stamp::initials, QStringLiteral("Initials")},
                                                    {Stamp::name, QStringLiteral("Name")},
                                                    {Stamp::date, QStringLiteral("Date")}};
    for (const auto& [kind, text] : names) {
        auto* button = new QPushButton(text);
        button->setCheckable(true);
        button->setChecked(kind == stamp_);
        kindGroup->addButton(button);
        kinds->addWidget(button);
        stampButtons_ << button;
        connect(button, &QPushButton::clicked, this, [this, kind = kind] { choose(kind); });
    }
    kinds->addStretch();
    column->addLayout(kinds);

    auto* signatureRow = new QWidget;
    auto* signatureLayout = new QVBoxLayout(signatureRow);
    signatureLayout->setContentsMargins(0, 0, 0, 0);
    choiceTitle_ = PageBits::label(QStringLiteral("Your signatures"), 14, QFont::DemiBold);
    signatureLayout->addWidget(choiceTitle_);
    signatures_ = new QHBoxLayout;
    chips_ = new QButtonGroup(this);
    chips_->setExclusive(true);
    signatureLayout->addLayout(signatures_);
    // The saved name is set before textChanged is connected, so loading it does not write it back
    // to the settings.
    name_ = new QLineEdit(Settings::shared().value(kNameKey).toString());
    name_->setPlaceholderText(QStringLiteral("Your name"));
    name_->setAccessibleName(QStringLiteral("Your name"));
    signatureLayout->addWidget(name_);
    // Each edit is saved and also remakes the stamp for the next click. Names already on the page
    // keep the words they were placed with.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        Settings::shared().set(kNameKey, text.trimmed());
        refresh();
    });
    date_ = PageBits::label(QString(), 16);
    signatureLayout->addWidget(date_);
    signatureRow->setMinimumHeight(96);
    column->addWidget(PageBits::card(signatureRow, 14));

    status_ = PageBits::label(QStringLiteral("Drop in a PDF, or open one"), 13, QFont::Normal,
                              PageBits::Tone::secondary, true);
    column->addWidget(status_);

    auto* pages = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("‹"));
    next_ = new QPushButton(QStringLiteral("›"));
    pageLabel_ = PageBits::label(QString(), 13);
    pageLabel_->setMinimumWidth(110);
    pageLabel_->setAlignment(Qt::AlignCenter);
    previous_->setFixedWidth(36);
    next_->setFixedWidth(36);
    save_ = new QPushButton(QStringLiteral("Save signed copy"));
    remove_ = new QPushButton(QStringLiteral("Remove"));
    remove_->setToolTip(QStringLiteral("Take the selected mark off the page"));
    pages->addWidget(previous_);
    pages->addWidget(pageLabel_);
    pages->addWidget(next_);
    pages->addStretch();
    pages->addWidget(remove_);
    pages->addWidget(save_);
    column->addLayout(pages);
    // The buttons need no range check of their own, as showPage ignores a page outside the
    // document.
    connect(previous_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(save_, &QPushButton::clicked, this, [this] { signCopy(); });
    connect(remove_, &QPushButton::clicked, this, [this] {
        view_->removeSelected();
        refresh();
    });

    view_ = new PageView;
    view_->setMinimumSize(420, 540);
    column->addWidget(view_);
    // A mark placed, moved, selected or removed in the view can change whether Save and Remove are
    // available.
    connect(view_, &PageView::placed, this, &SignPane::refresh);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PageBits::scrolling(inner, this));
    // Runs last because it uses the view, the date label and the page buttons made above.
    refresh();
}

// Name and date also give the signature role, so this is useful only when a saved kind is chosen,
// as in reloadSignatures.
Signature::Role SignPane::role() const {
    return stamp_ == Stamp::initials ? Signature::Role::initials : Signature::Role::signature;
}

// Gives null when there is no button at that index, which is why callers test the result.
QPushButton* SignPane::stampButton(Stamp stamp) const { return stampButtons_.value(int(stamp)); }

void SignPane::choose(Stamp stamp) {
    stamp_ = stamp;
    if (QPushButton* button = stampButton(stamp)) button->setChecked(true);
    reloadSignatures();
}

// Rebuilds the row for the chosen kind from the store: first the old widgets go, then both
// remembered choices are checked, then chips are made for the role in use. Name and date get no
// chips, just their own field or label.
void SignPane::reloadSignatures() {
    while (QLayoutItem* item = signatures_->takeAt(0)) {
        // The click being handled may come from one of these very chips, so the widget is deleted
        // later, once its signal has returned. The layout item is no longer owned by the layout
        // after takeAt and can go at once.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The old chips live on until the event loop runs, and must not share the exclusive group with
    // the new ones.
    for (QAbstractButton* b : chips_->buttons()) chips_->removeButton(b);
    // Each role keeps its own choice: the newest of its kind until the user picks another.
    for (const Signature::Role r : {Signature::Role::signature, Signature::Role::initials}) {
        // A reference, so that resetting or replacing the choice changes the member itself. Both
        // roles are checked even when only one is shown.
        std::optional<QUuid>& chosen = r == Signature::Role::initials ? chosenInitials_ : chosen_;
        // A signature removed from the store must not stay chosen; the loop below then falls back
        // to the first one listed with that role, or leaves none.
        if (chosen && !store_.signature(*chosen)) chosen.reset();
        if (!chosen)
            for (const Signature& s : store_.signatures())
                if (s.role == r) {
                    chosen = s.id;
                    break;
                }
    }
    const bool saved = stamp_ == Stamp::signature || stamp_ == Stamp::initials;
    const bool initials = stamp_ == Stamp::initials;
    choiceTitle_->setText(stamp_ == Stamp::signature ? QStringLiteral("Your signatures")
                          : initials                 ? QStringLiteral("Your initials")
                          : stamp_ == Stamp::name    ? QStringLiteral("Your name")
                                                     : QStringLiteral("Today's date"));
    name_->setVisible(stamp_ == Stamp::name);
    date_->setVisible(stamp_ == Stamp::date);
    if (saved) {
        const std::optional<QUuid>& chosen = initials ? chosenInitials_ : chosen_;
        for (const Signature& s : store_.signatures()) {
            if (s.role != role()) continue;
            auto* chip = new QToolButton;
            chip->setCheckable(true);
            chip->setChecked(chosen == s.id);
            chip->setIcon(QPixmap::fromImage(SignatureArt::render(s, store_, 48)));
            chip->setIconSize(QSize(120, 40));
            chip->setToolTip(Signature::kindName(s.kind));
            // The handlers run long after this loop, so they hold a copy of the id instead of the
            // reference s.
            const QUuid id = s.id;
            connect(chip, &QToolButton::clicked, this, [this, id] { selectSignature(id); });
            chip->setContextMenuPolicy(Qt::ActionsContextMenu);
            auto* remove = new QAction(QStringLiteral("Remove"), chip);
            connect(remove, &QAction::triggered, this, [this, id] { store_.remove(id); });
            chip->addAction(remove);
            chips_->addButton(chip);
            signatures_->addWidget(chip);
        }
        auto* add = new QPushButton(initials ? QStringLiteral("New initials…") : QStringLiteral("New signature…"));
        const Signature::Role r = role();
        connect(add, &QPushButton::clicked, this, [this, r] {
            SignaturePad pad(store_, this, r);
            if (pad.exec() != QDialog::Accepted) return;
            // The pad hands back no id here, so the first entry of the role is taken as the one
            // just saved. This depends on the store listing the newest first.
            for (const Signature& s : store_.signatures())
                if (s.role == r) return selectSignature(s.id);
        });
        signatures_->addWidget(add);
    }
    // The stretch was taken out with the other items above, so it is added again to keep the row
    // to the left.
    signatures_->addStretch();
    refresh();
}

// Choosing a signature also switches the kind to its role, so the row and the checked button agree
// with it. An id the store does not have changes nothing.
void SignPane::selectSignature(const QUuid& id) {
    const std::optional<Signature> s = store_.signature(id);
    if (!s) return;
    (s->role == Signature::Role::initials ? chosenInitials_ : chosen_) = id;
    stamp_ = s->role == Signature::Role::initials ? Stamp::initials : Stamp::signature;
    if (QPushButton* button = stampButton(stamp_)) button->setChecked(true);
    reloadSignatures();
}

QString SignPane::words() const {
    // Runs of spaces become one, and a name of spaces alone becomes empty, which leaves no stamp
    // to place.
    if (stamp_ == Stamp::name) return name_->text().simplified();
    if (stamp_ == Stamp::date) return Signer::dateText(Clock::shared().now().toLocalTime().date());
    return {};
}

void SignPane::say(const QString& text) { status_->setText(text); }

bool SignPane::openFile(const QString& path) {
    // A file refused here returns before the document, path or marks are touched, so whatever was
    // open stays open.
    const PdfStamp::Info info = PdfStamp::inspect(path);
    if (info.result != PdfStamp::Result::ok) {
        say(PdfStamp::message(info.result));
        return false;
    }
    // Marks are placed by page number in the document shown but stamped by PdfStamp, so both must
    // count the same pages.
    if (doc_.load(path) != QPdfDocument::Error::None || doc_.pageCount() != info.pages.size()) {
        doc_.close();
        say(PdfStamp::message(PdfStamp::Result::damaged));
        return false;
    }
    // The path is set before showPage, which does nothing while it is empty. The old marks go
    // first too, so they are not painted on the new document.
    path_ = path;
    view_->clearMarks();
    say(QFileInfo(path).fileName() + QStringLiteral(" · click where your signature, initials, name or date go"));
    showPage(0);
    return true;
}

void SignPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A page nobody sees (its window closed) lets its document and rendered page go; the file, the page
    // shown and the marks stay, and the document is opened again when the page is shown. A window only
    // minimised or on another workspace keeps them.
    if (event->spontaneous() || path_.isEmpty() || doc_.status() != QPdfDocument::Status::Ready) return;
    // Read before closing, since a closed document has no pages to count; showEvent compares it
    // with the file it loads.
    closedPages_ = doc_.pageCount();
    doc_.close();
    view_->dropPicture();
}

void SignPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A document still in the ready state was not let go, as after a minimised window returns, so
    // its page needs no new rendering.
    if (path_.isEmpty() || doc_.status() == QPdfDocument::Status::Ready) return;
    // A file changed meanwhile is opened as a new document: marks placed on the old one would not fit.
    if (doc_.load(path_) != QPdfDocument::Error::None || doc_.pageCount() != closedPages_) {
        doc_.close();
        // The path is emptied first, so that if openFile refuses the file the pane is left with
        // none open. On success openFile sets it again.
        const QString path = std::exchange(path_, QString());
        if (!openFile(path)) {
            // Marks for a file that can no longer be opened have no page to belong to, and refresh
            // then turns off the page and save buttons.
            view_->clearMarks();
            refresh();
        }
        return;
    }
    // Rendering the page again also clears the selection, but the marks themselves come back where
    // they were.
    showPage(std::min(page_, doc_.pageCount() - 1));
}

void SignPane::showPage(int page) {
    if (path_.isEmpty() || page < 0 || page >= doc_.pageCount()) return;
    page_ = page;
    const QSizeF points = doc_.pagePointSize(page);
    // Rendered at twice the page's size in points, sharp enough on a high-density screen.
    view_->setPage(doc_.render(page, (points * 2).toSize()), points, page);
    refresh();
}

// Brings the view's stamp, the date, the page label and the buttons into line with the current
// state. It is cheap in consequences: it changes no mark and no choice, so it can be called after
// any change.
void SignPane::refresh() {
    Signer::Placed what;
    QImage art;
    if (stamp_ == Stamp::signature || stamp_ == Stamp::initials) {
        const std::optional<QUuid>& chosen = stamp_ == Stamp::initials ? chosenInitials_ : chosen_;
        // The signature is looked up again each time, so a choice the store has lost gives no art,
        // and a click on the paper then places nothing.
        what.signature = chosen ? store_.signature(*chosen) : std::nullopt;
        if (what.signature) art = SignatureArt::render(*what.signature, store_);
    } else {
        what.words = words();
        art = SignatureArt::words(what.words);
    }
    // This affects the next mark to be placed; those on the page keep their own picture and
    // contents.
    view_->setStamp(art, what);
    // Worked out afresh at each call, so a pane left open past midnight shows the new day after
    // its next refresh.
    date_->setText(Signer::dateText(Clock::shared().now().toLocalTime().date()));
    const bool open = !path_.isEmpty();
    pageLabel_->setText(open ? QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(doc_.pageCount()) : QString());
    previous_->setEnabled(open && page_ > 0);
    next_->setEnabled(open && page_ + 1 < doc_.pageCount());
    // A mark on any page is enough to save, while Remove needs a selected one, which can only be
    // on the page shown.
    save_->setEnabled(open && !view_->marks().isEmpty());
    remove_->setEnabled(open && view_->hasSelection());
}

// Checks the path and marks itself, so it does not depend on the Save button being disabled.
// Returns the copy's path, or none with the reason shown in the status line.
std::optional<QString> SignPane::signCopy() {
    if (path_.isEmpty() || view_->marks().isEmpty()) {
        say(QStringLiteral("Open a PDF, choose a signature and click where it goes"));
        return std::nullopt;
    }
    // Signs the file at the path, not the loaded document. The marks stay afterwards, so saving
    // again writes another copy, such as "plan (signed 2).pdf" after "plan (signed).pdf".
    const Signer::Outcome out = Signer::sign(store_, path_, view_->placements());
    say(out.message);
    // Signer fills in the path only after the copy is both written and logged, so an empty one
    // means failure.
    if (out.copy.isEmpty()) return std::nullopt;
    return out.copy;
}

// Works on the given file alone and leaves the open document and its marks as they are.
void SignPane::verifyFile(const QString& path) { say(Signer::verify(store_, path).message); }

// Accepting here is what lets the drop arrive. Any local file is accepted, whatever its type;
// openFile examines it later and tells the user if it cannot be used.
void SignPane::dragEnterEvent(QDragEnterEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) return event->acceptProposedAction();
}

void SignPane::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            // Only the first local file is opened, as the pane holds one document; web addresses
            // before it are passed over and files after it are ignored.
            openFile(url.toLocalFile());
            event->acceptProposedAction();
            return;
        }
}
