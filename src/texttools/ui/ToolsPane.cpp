/*
 * Lays out the proofreading and crux page and mirrors one model in its widgets. Typing, the mode
 * cards, the buttons and the tone chips call the model; its changed signal then leads to
 * refresh(), which writes the new state back into the widgets. The dials and the result card are
 * built anew rather than updated, each guarded by a key string, so a refresh that does not concern
 * them leaves them alone.
 */
#include "texttools/ui/ToolsPane.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/CaptureStore.h"
#include "core/RichCopy.h"
#include "nav/ShotsNav.h"
#include "text/UnicodeText.h"
#include "fixbar/FixChooser.h"
#include "look/FocusRing.h"
#include "look/ParChip.h"
#include "look/SweepingBroom.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "texttools/CruxText.h"
#include "texttools/ToolsModel.h"
#include "texttools/ui/CruxBody.h"
#include "texttools/ui/ModeButton.h"
#include "texttools/ui/ToolCards.h"
#include "texttools/ui/ToolColors.h"
#include "texttools/ui/ToolLabels.h"
#include "texttools/ui/ToolsArchive.h"

namespace {

QPushButton* plainButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* b = new QPushButton(Symbol::icon(ToolLabels::iconName(symbol)), text, parent);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// No clipboard data, or data without text such as a bare image, gives nullopt, which the model can
// tell apart from an empty string.
std::optional<QString> clipboardText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

}  // namespace

// Uses the shared model and store. The other constructor takes them from the caller, who must keep
// both alive longer than the page, since it holds only references.
ToolsPane::ToolsPane(QWidget* parent) : ToolsPane(ToolsModel::shared(), CaptureStore::shared(), parent) {}

ToolsPane::ToolsPane(ToolsModel& model, CaptureStore& store, QWidget* parent)
    : QWidget(parent), model_(model), store_(store) {
    QVBoxLayout* col = ToolPage::column(this, QMargins(36, 40, 36, 36), 20, true);
    QWidget* columnHost = col->parentWidget();

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(ToolLabels::title(QStringLiteral("Proofread & Crux"), 32, columnHost));
    heading->addWidget(ToolLabels::label(
        QStringLiteral("Two tools for any text. Paste it here, or highlight it in any app and press the shortcut."), 13,
        QFont::Normal, ToolLabels::Tone::secondary, true, columnHost));
    col->addLayout(heading);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    for (const ToolMode mode : ToolModes::allCases()) {
        auto* card = new ModeCard(mode, columnHost);
        connect(card, &ModeCard::clicked, this, [this, mode] { model_.setMode(mode); });
        cards_ << card;
        cards->addWidget(card, 1);
    }
    col->addLayout(cards);

    work_ = new ToolCard({{}, {}, 1, [this] { return ToolColors::of(model_.mode()).resolve(); }}, 16, columnHost);
    // Relies on ToolCard laying itself out with a QVBoxLayout. The cast is unchecked, so another
    // layout type there would break this line and the two like it in rebuildResults().
    auto* workLayout = static_cast<QVBoxLayout*>(work_->layout());
    // The editor's canvas: rounded, edged in the mode colour at 60 %.
    auto* canvas = new ToolCard({[] { return Theme::canvas().resolve(); },
                                 [this] {
                                     QColor edge = ToolColors::of(model_.mode()).resolve();
                                     edge.setAlphaF(0.6f);
                                     return edge;
                                 },
                                 1.5,
                                 {},
                                 10},
                                0, work_);
    editorFrame_ = canvas;
    editor_ = ToolPage::editor(canvas);
    editor_->setAccessibleName(QStringLiteral("Text to proofread"));
    editor_->setMinimumHeight(170);
    workLayout->addWidget(editorFrame_);
    // An empty layout that holds the dials' place between the editor and the buttons, since
    // rebuildDials() puts in a new widget each time.
    dialsHost_ = new QVBoxLayout;
    workLayout->addLayout(dialsHost_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    run_ = new ModeButton(model_.mode(), QString(), QString(), work_);
    connect(run_, &QPushButton::clicked, this, [this] { model_.run(); });
    // A shortcut's default context is the window, so Ctrl+Return works with the focus in the
    // editor too. It calls the model itself and does not go through the button.
    auto* send = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(send, &QShortcut::activated, this, [this] { model_.run(); });
    buttons->addWidget(run_);
    paste_ = plainButton(QStringLiteral("Paste"), QStringLiteral("doc.on.clipboard"), work_);
    connect(paste_, &QPushButton::clicked, this, [this] { model_.paste(clipboardText()); });
    buttons->addWidget(paste_);
    clear_ = plainButton(QStringLiteral("Clear"), QStringLiteral("xmark"), work_);
    connect(clear_, &QPushButton::clicked, this, [this] { model_.clear(); });
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    broom_ = new SweepingBroom(16, work_);
    buttons->addWidget(broom_);
    status_ = ToolLabels::label(QString(), 12, QFont::Normal, ToolLabels::Tone::secondary, false, work_);
    buttons->addWidget(status_);
    words_ = ToolLabels::label(QString(), 11, QFont::Normal, ToolLabels::Tone::secondary, false, work_);
    buttons->addWidget(words_);
    workLayout->addLayout(buttons);
    missing_ = ToolLabels::label(QString(), 12, QFont::Normal, ToolLabels::Tone::secondary, true, work_);
    missing_->setObjectName(QStringLiteral("missing"));
    missing_->hide();
    workLayout->addWidget(missing_);
    col->addWidget(work_);

    resultsHost_ = new QVBoxLayout;
    resultsHost_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(resultsHost_);
    archive_ = new ToolsArchive(model_, store_, columnHost);
    col->addWidget(archive_);
    col->addStretch(1);

    // Typing goes to the model, whose change comes back through refresh(). As long as the model
    // keeps the text as typed, the editor already matches it there, nothing is written, and the
    // round ends.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { model_.setInput(editor_->toPlainText()); });
    // From here on a model change may run refresh() at any moment, so this connection comes after
    // the widgets it touches, archive_ included, have been made.
    connect(&model_, &ToolsModel::changed, this, &ToolsPane::refresh);
    connect(&ShotsNav::shared(), &ShotsNav::cruxChanged, this, [this] { model_.takeCrux(); });
    // Called once by hand for a crux handed over before this page existed, when no connection
    // could pass it on.
    model_.takeCrux();
    // When SNAP_PROOFED is set in the environment, its text is given to the model as a proofread
    // result before the first refresh.
    if (const QByteArray proofed = qgetenv("SNAP_PROOFED"); !proofed.isNull())
        model_.showProofed(QString::fromLocal8Bit(proofed));
    refresh();
}

QString ToolsPane::placeholder() const {
    return model_.mode() == ToolMode::crux ? QStringLiteral("Paste the text you want the crux of…")
                                           : QStringLiteral("Paste the text to proofread…");
}

void ToolsPane::refresh() {
    const ToolMode mode = model_.mode();
    const bool busy = model_.busy();
    for (ModeCard* card : cards_) card->setChosen(card->mode() == mode);
    // Writing only on a difference matters: setPlainText() drops the undo history and moves the
    // cursor to the start, which would spoil typing if done on each refresh. The blocker keeps
    // textChanged from sending the same text to the model again.
    if (editor_->toPlainText() != model_.input()) {
        const QSignalBlocker quiet(editor_);
        editor_->setPlainText(model_.input());
    }
    editor_->setPlaceholderText(placeholder());
    editor_->setAccessibleName(mode == ToolMode::crux ? QStringLiteral("Text to get the crux of")
                                                      : QStringLiteral("Text to proofread"));
    // Both cards were given colour functions that read the mode when called, so a mode switch sets
    // no property of theirs; the repaint has to be asked for.
    editorFrame_->update();
    work_->update();
    run_->setMode(mode);
    run_->setText(model_.runLabel());
    run_->setIconName(ToolModes::icon(mode));
    run_->setEnabled(model_.canRun());
    paste_->setEnabled(!busy);
    clear_->setVisible(!model_.input().isEmpty());
    clear_->setEnabled(!busy);
    broom_->setVisible(busy);
    missing_->setText(model_.missing().value_or(QString()));
    missing_->setVisible(model_.missing().has_value());
    // One label serves two purposes: the progress line in the secondary colour while busy, else
    // the model's note in the mode's colour and a heavier weight. Both branches set colour and
    // font, as either may follow the other.
    if (busy) {
        status_->setText(mode == ToolMode::crux ? QStringLiteral("Getting the crux…")
                                                : QStringLiteral("Proofreading…"));
        TextLook::setColor(status_, TextLook::secondary(status_));
        status_->setFont(TextLook::font(12));
    } else {
        status_->setText(model_.note().value_or(QString()));
        TextLook::setColor(status_, ToolColors::of(mode).resolve());
        status_->setFont(TextLook::font(12, QFont::Medium));
    }
    QPalette broomColours = broom_->palette();
    broomColours.setColor(QPalette::WindowText, ToolColors::of(mode).resolve());
    broom_->setPalette(broomColours);
    words_->setText(QString::number(UnicodeText::words(model_.input()).size()) + QStringLiteral(" words"));
    rebuildDials();
    rebuildResults();
    // The archive listens to the store but not to the model, so this call is what brings mode,
    // search and open-row changes to it.
    archive_->refresh();
}

// Makes the Massage rows again when mode, busy state or picked tones differ from those last shown.
// The key reads "on-" for proofreading with nothing picked, "onb" during a run, and gains each
// picked tone and a comma. Busy belongs in it because the chips are enabled or disabled only when
// they are made.
void ToolsPane::rebuildDials() {
    const bool show = model_.mode() == ToolMode::proofread;
    QString key = show ? QStringLiteral("on") : QStringLiteral("off");
    key += model_.busy() ? u'b' : u'-';
    for (const Tone tone : model_.blend()) key += tone.rawValue() + u',';
    if (key == dialsKey_) return;
    dialsKey_ = key;
    if (dials_) {
        // A click on a chip or on Clear may be what led here, so that widget must outlive its
        // click: the dials are hidden now and deleted once control is back in the event loop.
        dials_->hide();
        dials_->deleteLater();
        dials_ = nullptr;
    }
    // In crux mode the old dials are gone and dials_ stays null, which is what dials() then
    // returns.
    if (!show) return;
    dials_ = new QWidget(work_);
    auto* v = new QVBoxLayout(dials_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(ToolLabels::caps(QStringLiteral("MASSAGE TOO"), 10, QFont::DemiBold, 0.6, dials_));
    const QList<Tone> blend = model_.blend();
    if (blend.isEmpty()) {
        header->addWidget(ToolLabels::label(QStringLiteral("optional · pick from any row"), 11, QFont::Normal,
                                            ToolLabels::Tone::secondary, false, dials_));
    } else {
        header->addWidget(ToolLabels::coloured(FixChooser::name(blend), 11, QFont::Normal,
                                               ToolColors::green().resolve(), false, dials_));
        auto* clear = new QPushButton(QStringLiteral("Clear"), dials_);
        clear->setFlat(true);
        FocusRing::attach(*clear, 6);
        clear->setCursor(Qt::PointingHandCursor);
        clear->setFont(TextLook::font(11));
        connect(clear, &QPushButton::clicked, this, [this] { model_.clearBlend(); });
        header->addWidget(clear);
    }
    header->addStretch(1);
    v->addLayout(header);
    // The dial names make one column, as wide as the longest of them.
    QStringList names;
    for (const FixChooser::DialRow& row : FixChooser::dials()) names << row.label;
    const int nameWidth = TextLook::roomFor(TextLook::font(11, QFont::DemiBold), names, 54);
    for (const FixChooser::DialRow& row : FixChooser::dials()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        QLabel* label = ToolLabels::label(row.label, 11, QFont::DemiBold, ToolLabels::Tone::secondary, false, dials_);
        label->setFixedWidth(nameWidth);
        line->addWidget(label);
        for (const Tone tone : row.tones) {
            // Two tones get other names on their chips: concise reads Shorter and flourish reads
            // Longer, while the rest keep their own label. Only the wording differs; the blend
            // check, the example and the toggle use the tone itself.
            const QString text = tone == Tone::concise    ? QStringLiteral("Shorter")
                                 : tone == Tone::flourish ? QStringLiteral("Longer")
                                                          : tone.label();
            auto* chip = new ParChip(
                text, std::nullopt, blend.contains(tone), tone.example(), [this, tone] { model_.toggle(tone); },
                dials_);
            chip->setEnabled(!model_.busy());
            line->addWidget(chip);
        }
        line->addStretch(1);
        v->addLayout(line);
    }
    dialsHost_->addWidget(dials_);
    dials_->show();
}

// Swaps the result card when its content changes. The key holds the mode and, if that mode has a
// result, a tag ("p" or "c") with the text shown, so a refresh for a note or a keystroke keeps the
// card and the text selected in it. A proofread "Hi" labelled L gives the mode's raw name, p, Hi
// and L on separate lines.
void ToolsPane::rebuildResults() {
    const ToolMode mode = model_.mode();
    QString key = ToolModes::raw(mode) + u'\n';
    if (mode == ToolMode::proofread && model_.proofed())
        key += QStringLiteral("p\n") + *model_.proofed() + u'\n' + model_.resultLabel();
    if (mode == ToolMode::crux && model_.crux()) key += QStringLiteral("c\n") + CruxText::plain(*model_.crux());
    if (key == resultsKey_) return;
    resultsKey_ = key;
    if (results_) {
        results_->hide();
        results_->deleteLater();
        results_ = nullptr;
    }
    if (mode == ToolMode::proofread && model_.proofed()) {
        auto* card = new ToolCard({{}, [] { return ToolColors::green().resolve(); }, 2, {}}, 18, this);
        auto* v = static_cast<QVBoxLayout*>(card->layout());
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        const QColor green = ToolColors::green().resolve();
        header->addWidget(ToolLabels::symbol(QStringLiteral("checkmark.seal.fill"), 13, green, card));
        QLabel* label = ToolLabels::coloured(model_.resultLabel(), 13, QFont::DemiBold, green, false, card);
        // resultLabel(), resultText() and cruxText() find their widgets by the object names set in
        // this method, so a name changed here must change there too.
        label->setObjectName(QStringLiteral("resultLabel"));
        header->addWidget(label);
        header->addStretch(1);
        // The Copy handler keeps its own copy of the text on the card, while Use this and
        // Translate leave it to the model which text they act on.
        const QString shown = *model_.proofed();
        QPushButton* use = plainButton(QStringLiteral("Use this"), QStringLiteral("arrow.up"), card);
        connect(use, &QPushButton::clicked, this, [this] { model_.useThis(); });
        QPushButton* translate = plainButton(QStringLiteral("Translate"), QStringLiteral("globe"), card);
        connect(translate, &QPushButton::clicked, this, [this] { model_.translateShown(); });
        QPushButton* copy = plainButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), card);
        connect(copy, &QPushButton::clicked, this, [this, shown] {
            RichCopy::copy(shown);
            model_.flash(QStringLiteral("Copied"));
        });
        for (QPushButton* b : {use, translate, copy}) header->addWidget(b);
        v->addLayout(header);
        QLabel* text = ToolLabels::label(shown, 14, QFont::Normal, ToolLabels::Tone::primary, true, card);
        text->setObjectName(QStringLiteral("resultText"));
        ToolLabels::selectable(text);
        v->addWidget(text);
        results_ = card;
    } else if (mode == ToolMode::crux && model_.crux()) {
        const CruxNotes notes = *model_.crux();
        auto* card = new ToolCard(
            {[] { return ToolColors::ivory().resolve(); }, [] { return ToolColors::ivoryEdge().resolve(); }, 1.5, {}},
            18, this);
        auto* v = static_cast<QVBoxLayout*>(card->layout());
        auto* header = new QHBoxLayout;
        const QColor ink = ToolColors::ivoryInk().resolve();
        QLabel* title = ToolLabels::caps(QStringLiteral("THE CRUX"), 11, QFont::Bold, 0.8, card);
        TextLook::setColor(title, ink);
        header->addWidget(title);
        header->addStretch(1);
        QPushButton* copy = plainButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), card);
        connect(copy, &QPushButton::clicked, this, [this, notes] {
            RichCopy::copy(CruxText::plain(notes));
            model_.flash(QStringLiteral("Copied"));
        });
        header->addWidget(copy);
        v->addLayout(header);
        auto* body = new CruxBody(notes, ink, card);
        body->setObjectName(QStringLiteral("cruxBody"));
        v->addWidget(body);
        results_ = card;
    }
    // Without a result for the current mode results_ stays null, and the result accessors below
    // answer with an empty string or null.
    if (results_) {
        resultsHost_->addWidget(results_);
        results_->show();
    }
}

QString ToolsPane::noteText() const { return status_->text(); }
QString ToolsPane::wordCount() const { return words_->text(); }

// Looks only under results_, so a replaced card still waiting for its deletion is not searched. If
// no label of that name is there, the answer is an empty string.
QString ToolsPane::resultLabel() const {
    if (!results_) return {};
    const auto* label = results_->findChild<QLabel*>(QStringLiteral("resultLabel"));
    return label ? label->text() : QString();
}

QString ToolsPane::resultText() const {
    if (!results_) return {};
    const auto* label = results_->findChild<QLabel*>(QStringLiteral("resultText"));
    return label ? label->text() : QString();
}

QString ToolsPane::cruxText() const {
    if (!results_) return {};
    const auto* body = results_->findChild<CruxBody*>(QStringLiteral("cruxBody"));
    return body ? body->tldr()->text() : QString();
}

// Compares the button's wording exactly and takes the first hit on whichever card is showing; the
// proofread card and the crux card both have a Copy button.
QPushButton* ToolsPane::resultButton(const QString& text) const {
    if (!results_) return nullptr;
    for (QPushButton* b : results_->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
