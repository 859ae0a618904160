#include "signing/ui/SignPane.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/ShotsNav.h"
#include "signing/PdfStamp.h"
#include "signing/SignStore.h"
#include "signing/SignatureArt.h"
#include "signing/Signer.h"
#include "signing/ui/PageView.h"
#include "signing/ui/SignaturePad.h"
#include "window/ui/PageBits.h"

namespace {
const QString kPdfFilter = QStringLiteral("PDF documents (*.pdf)");
}

SignPane::SignPane(QWidget* parent) : SignPane(SignStore::shared(), parent) {}

SignPane::SignPane(SignStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setAcceptDrops(true);
    build();
    connect(&store_, &SignStore::changed, this, &SignPane::reloadSignatures);
    reloadSignatures();
    ShotsNav& nav = ShotsNav::shared();
    auto take = [this, &nav] {
        if (const std::optional<QString> file = nav.signFile()) {
            nav.setSignFile(std::nullopt);
            openFile(*file);
        }
    };
    connect(&nav, &ShotsNav::parluneSignOpenFile, this, [take, &nav] {
        if (nav.signFile()) take();
    });
    take();
}

void SignPane::build() {
    auto* inner = new QWidget;
    QVBoxLayout* column = PageBits::column(inner, QMargins(28, 24, 28, 28), 14);
    column->addWidget(PageBits::title(QStringLiteral("Sign"), 26));
    column->addWidget(PageBits::label(
        QStringLiteral(
            "Put your signature on any PDF and save a signed copy. Your signature never leaves this computer."),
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

    auto* signatureRow = new QWidget;
    auto* signatureLayout = new QVBoxLayout(signatureRow);
    signatureLayout->setContentsMargins(0, 0, 0, 0);
    signatureLayout->addWidget(PageBits::label(QStringLiteral("Your signatures"), 14, QFont::DemiBold));
    signatures_ = new QHBoxLayout;
    chips_ = new QButtonGroup(this);
    chips_->setExclusive(true);
    signatureLayout->addLayout(signatures_);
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
    pages->addWidget(previous_);
    pages->addWidget(pageLabel_);
    pages->addWidget(next_);
    pages->addStretch();
    pages->addWidget(save_);
    column->addLayout(pages);
    connect(previous_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(save_, &QPushButton::clicked, this, [this] { signCopy(); });

    view_ = new PageView;
    view_->setMinimumSize(420, 540);
    column->addWidget(view_);
    connect(view_, &PageView::placed, this, &SignPane::refresh);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PageBits::scrolling(inner, this));
    refresh();
}

void SignPane::reloadSignatures() {
    while (QLayoutItem* item = signatures_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (QAbstractButton* b : chips_->buttons()) chips_->removeButton(b);
    if (chosen_ && !store_.signature(*chosen_)) chosen_.reset();
    if (!chosen_ && !store_.signatures().isEmpty()) chosen_ = store_.signatures().first().id;
    for (const Signature& s : store_.signatures()) {
        auto* chip = new QToolButton;
        chip->setCheckable(true);
        chip->setChecked(chosen_ == s.id);
        chip->setIcon(QPixmap::fromImage(SignatureArt::render(s, store_, 48)));
        chip->setIconSize(QSize(120, 40));
        chip->setToolTip(Signature::kindName(s.kind));
        const QUuid id = s.id;
        connect(chip, &QToolButton::clicked, this, [this, id] { selectSignature(id); });
        chip->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* remove = new QAction(QStringLiteral("Remove"), chip);
        connect(remove, &QAction::triggered, this, [this, id] { store_.remove(id); });
        chip->addAction(remove);
        chips_->addButton(chip);
        signatures_->addWidget(chip);
    }
    auto* add = new QPushButton(QStringLiteral("New signature…"));
    connect(add, &QPushButton::clicked, this, [this] {
        SignaturePad pad(store_, this);
        if (pad.exec() == QDialog::Accepted && !store_.signatures().isEmpty())
            selectSignature(store_.signatures().first().id);
    });
    signatures_->addWidget(add);
    signatures_->addStretch();
    refresh();
}

void SignPane::selectSignature(const QUuid& id) {
    if (!store_.signature(id)) return;
    chosen_ = id;
    reloadSignatures();
}

void SignPane::say(const QString& text) { status_->setText(text); }

bool SignPane::openFile(const QString& path) {
    const PdfStamp::Info info = PdfStamp::inspect(path);
    if (info.result != PdfStamp::Result::ok) {
        say(PdfStamp::message(info.result));
        return false;
    }
    if (doc_.load(path) != QPdfDocument::Error::None || doc_.pageCount() != info.pages.size()) {
        doc_.close();
        say(PdfStamp::message(PdfStamp::Result::damaged));
        return false;
    }
    path_ = path;
    say(QFileInfo(path).fileName() + QStringLiteral(" · click where your signature goes"));
    showPage(0);
    return true;
}

void SignPane::showPage(int page) {
    if (path_.isEmpty() || page < 0 || page >= doc_.pageCount()) return;
    page_ = page;
    const QSizeF points = doc_.pagePointSize(page);
    // Rendered at twice the page's size in points, sharp enough on a high-density screen.
    view_->setPage(doc_.render(page, (points * 2).toSize()), points);
    refresh();
}

void SignPane::refresh() {
    const std::optional<Signature> signature = chosen_ ? store_.signature(*chosen_) : std::nullopt;
    view_->setStamp(signature ? SignatureArt::render(*signature, store_) : QImage());
    const bool open = !path_.isEmpty();
    pageLabel_->setText(open ? QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(doc_.pageCount()) : QString());
    previous_->setEnabled(open && page_ > 0);
    next_->setEnabled(open && page_ + 1 < doc_.pageCount());
    save_->setEnabled(open && signature && view_->place());
}

std::optional<QString> SignPane::signCopy() {
    const std::optional<Signature> signature = chosen_ ? store_.signature(*chosen_) : std::nullopt;
    if (path_.isEmpty() || !signature || !view_->place()) {
        say(QStringLiteral("Open a PDF, choose a signature and click where it goes"));
        return std::nullopt;
    }
    const Signer::Outcome out = Signer::sign(store_, path_, page_, *view_->place(), *signature);
    say(out.message);
    if (out.copy.isEmpty()) return std::nullopt;
    return out.copy;
}

void SignPane::verifyFile(const QString& path) { say(Signer::verify(store_, path).message); }

void SignPane::dragEnterEvent(QDragEnterEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) return event->acceptProposedAction();
}

void SignPane::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            openFile(url.toLocalFile());
            event->acceptProposedAction();
            return;
        }
}
