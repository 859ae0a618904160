/*
 * Builds the translation page and keeps it in step with its model, the capture store and two
 * settings. Edits, selections and clicks go to the model; its changes and the store's both end in
 * refresh(), which updates the fixed widgets and then has the chips, result cards and archive
 * rebuilt where their key strings differ. The editor and the typing switch carry traffic both
 * ways, so refresh() writes to them with their signals blocked. The text accessors at the end read
 * the widgets, not the model.
 */
#include "texttools/ui/TranslatePane.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/CaptureStore.h"
#include "core/RichCopy.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "look/Card.h"
#include "look/Dot.h"
#include "look/Flow.h"
#include "look/FocusRing.h"
#include "look/ParChip.h"
#include "look/SetSection.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "pill/ToolKeys.h"
#include "texttools/ArchiveText.h"
#include "texttools/TranslateModel.h"
#include "texttools/ui/ToolCards.h"
#include "texttools/ui/ToolLabels.h"
#include "texttools/ui/TranslateRows.h"

namespace {

// The two settings this page reads and writes: under liveKey a language name, empty for Off, and
// under typeKey a yes or no, which refresh() reads with false as the fallback.
const QString liveKey = QStringLiteral("translateTo");
const QString typeKey = QStringLiteral("pasteTranslation");

// Works on its own copy of the colour, so the caller's keeps its alpha; alpha runs from 0 to 1.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

QPushButton* button(const QString& text, const QString& symbol, QWidget* parent) {
    auto* b = new QPushButton(Symbol::icon(ToolLabels::iconName(symbol)), text, parent);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A prominent button tinted with the accent.
QPushButton* prominent(const QString& text, const QString& symbol, QWidget* parent) {
    QPushButton* b = button(text, symbol, parent);
    // The symbol in the button's white, as its words are.
    b->setIcon(Symbol::tinted(ToolLabels::iconName(symbol), Qt::white));
    // The colours go into the style sheet as text, so the button keeps those it was made with. The
    // disabled shade needs HexArgb to carry its alpha: an accent of #3366cc at 0.45 becomes
    // #733366cc.
    const QColor accent = Theme::accent().resolve();
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 4px 10px; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(accent.name(), withAlpha(accent, 0.45).name(QColor::HexArgb)));
    return b;
}

std::optional<QString> clipboardText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

// A row of the archive: the whole area opens and closes it.
class ClickRow final : public QWidget {
public:
    ClickRow(std::function<void()> click, QWidget* parent) : QWidget(parent), click_(std::move(click)) {
        setCursor(Qt::PointingHandCursor);
    }
    void click() {
        if (click_) click_();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and for the left button only. The row's push buttons take their own
        // mouse events, so a click on Copy or Delete does not also close the row.
        if (event->button() == Qt::LeftButton) click();
    }

private:
    std::function<void()> click_;
};

// A bar 3 wide and as high as its layout makes it. The corner radius of 1.5 is half the width,
// which rounds both ends fully.
class AccentBar final : public QWidget {
public:
    explicit AccentBar(QWidget* parent) : QWidget(parent) { setFixedWidth(3); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accent().resolve());
        p.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    }
};

}  // namespace

TranslatePane::TranslatePane(QWidget* parent)
    : TranslatePane(TranslateModel::shared(), CaptureStore::shared(), parent) {}

TranslatePane::TranslatePane(TranslateModel& model, CaptureStore& store, QWidget* parent)
    : QWidget(parent), model_(model), store_(store) {
    model_.pageShown();
    QVBoxLayout* col = ToolPage::column(this, QMargins(36, 36, 36, 36), 20, false);
    QWidget* column = col->parentWidget();

    QLabel* heading = ToolLabels::title(QStringLiteral("Translate"), 32, column);
    heading->setContentsMargins(0, 8, 0, 0);
    col->addWidget(heading);
    // Without a label for the shortcut the sentence still reads on: "press Translate on the pill,
    // or paste it here".
    const QString keys = ToolKeys::label(QStringLiteral("translate")).value_or(QStringLiteral("Translate on the pill"));
    col->addWidget(ToolLabels::label(QStringLiteral("Highlight a passage in any app and press ") + keys +
                                         QStringLiteral(", or paste it here and highlight the part you want. It's "
                                                        "translated on this computer into each language you tick."),
                                     13, QFont::Normal, ToolLabels::Tone::secondary, true, column));

    auto* chooser = new QVBoxLayout;
    chooser->setSpacing(8);
    auto* into = new QHBoxLayout;
    into->addWidget(ToolLabels::caps(QStringLiteral("INTO"), 11, QFont::DemiBold, 0.6, column));
    into->addWidget(ToolLabels::label(QStringLiteral("pick up to three"), 11, QFont::Normal,
                                      ToolLabels::Tone::secondary, false, column));
    into->addStretch(1);
    chooser->addLayout(into);
    chipBox_ = new QWidget(column);
    new Flow(6, chipBox_);
    chooser->addWidget(chipBox_);
    col->addLayout(chooser);

    auto* work = new QWidget;
    auto* workLayout = new QVBoxLayout(work);
    workLayout->setContentsMargins(16, 16, 16, 16);
    workLayout->setSpacing(10);
    from_ = ToolLabels::coloured(QString(), 12, QFont::DemiBold, Theme::accent().resolve(), false, work);
    workLayout->addWidget(from_);
    // The editor's canvas: rounded, outlined in the accent at 50 %.
    auto* canvas = new ToolCard(
        {[] { return Theme::canvas().resolve(); }, [] { return withAlpha(Theme::accent().resolve(), 0.5); }, 1, {}, 10},
        0, work);
    editor_ = ToolPage::editor(canvas);
    editor_->setAccessibleName(QStringLiteral("Text to translate"));
    editor_->setPlaceholderText(
        QStringLiteral("Paste or type here. Highlight any part of it to translate just that bit…"));
    canvas->setMinimumHeight(140);
    canvas->setMaximumHeight(260);
    workLayout->addWidget(canvas);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    translate_ = prominent(QStringLiteral("Translate"), QStringLiteral("globe"), work);
    connect(translate_, &QPushButton::clicked, this, [this] { model_.translate(); });
    auto* send = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(send, &QShortcut::activated, this, [this] { model_.translate(); });
    row->addWidget(translate_);
    paste_ = button(QStringLiteral("Paste"), QStringLiteral("doc.on.clipboard"), work);
    connect(paste_, &QPushButton::clicked, this, [this] { model_.paste(clipboardText()); });
    row->addWidget(paste_);
    clear_ = button(QStringLiteral("Clear"), QStringLiteral("xmark"), work);
    connect(clear_, &QPushButton::clicked, this, [this] { model_.clear(); });
    row->addWidget(clear_);
    row->addStretch(1);
    note_ = ToolLabels::coloured(QString(), 12, QFont::DemiBold, Theme::accent().resolve(), false, work);
    row->addWidget(note_);
    count_ = ToolLabels::label(QString(), 12, QFont::Normal, ToolLabels::Tone::secondary, false, work);
    row->addWidget(count_);
    workLayout->addLayout(row);
    col->addWidget(Card::wrap(work, column));

    cardsHost_ = new QVBoxLayout;
    cardsHost_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(cardsHost_);

    auto* liveSection = new SetSection(QStringLiteral("Translate as you speak"), column);
    live_ = new QComboBox;
    live_->setFixedWidth(200);
    // Each item carries the value to save as its data. Off carries an empty string, so picking it
    // stores that, and refresh() then disables the typing switch.
    live_->addItem(QStringLiteral("Off"), QString());
    for (const QString& lang : TranslateLangs::parluneLanguages()) live_->addItem(lang, lang);
    live_->setAccessibleName(QStringLiteral("Language"));
    liveSection->add(new SetRow(QStringLiteral("Language"),
                                QStringLiteral("Every dictation is also translated and kept beside your own words."),
                                live_));
    liveSection->add(ToolLabels::rule());
    typeTranslation_ = new QCheckBox;
    typeTranslation_->setAccessibleName(QStringLiteral("Type the translation"));
    liveSection->add(new SetRow(
        QStringLiteral("Type the translation"),
        QStringLiteral("On: the translation is typed into the app. Off: your own words are typed."), typeTranslation_));
    col->addWidget(liveSection);
    // activated fires for the user's choice alone, so setCurrentIndex() in refresh() saves
    // nothing. The page has no connection to Settings, so refresh() is called by hand to bring the
    // typing switch into line.
    connect(live_, &QComboBox::activated, this, [this](int index) {
        Settings::shared().set(liveKey, live_->itemData(index).toString());
        refresh();
    });
    // toggled fires for setChecked() as well, which is why refresh() blocks this box's signals
    // while it sets the saved value.
    connect(typeTranslation_, &QCheckBox::toggled, this, [](bool on) { Settings::shared().set(typeKey, on); });

    auto* archive = new QVBoxLayout;
    archive->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(colourDot(Theme::accent().resolve(), 7, column));
    head->addWidget(ToolLabels::caps(QStringLiteral("TRANSLATIONS"), 11, QFont::DemiBold, 0.6, column));
    archiveCount_ = ToolLabels::label(QString(), 11, QFont::Normal, ToolLabels::Tone::secondary, false, column);
    head->addWidget(archiveCount_);
    head->addStretch(1);
    archive->addLayout(head);
    auto* inner = new QWidget;
    auto* rowsColumn = new QVBoxLayout(inner);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    archiveEmpty_ = ToolLabels::label(QStringLiteral("Everything you translate is kept here, on this computer."), 13,
                                      QFont::Normal, ToolLabels::Tone::secondary, true, inner);
    archiveEmpty_->setAlignment(Qt::AlignCenter);
    // The label's own margin: a frame's contents margins go when it is polished while still smaller.
    archiveEmpty_->setMargin(20);
    rowsColumn->addWidget(archiveEmpty_);
    rows_ = new TranslateRows(inner);
    // The list numbers its rows by place, but the model remembers the open one by id, so the same
    // entry stays open when a new one shifts the rows.
    connect(rows_, &PaintedRows::chosen, this, [this](int row) { model_.toggleOpen(rows_->capture(row).id); });
    rowsColumn->addWidget(rows_);
    archive->addWidget(Card::wrap(inner, column));
    col->addLayout(archive);
    col->addStretch(1);

    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { model_.setInput(editor_->toPlainText()); });
    connect(editor_, &QPlainTextEdit::selectionChanged, this, [this] {
        // selectionStart() is never above selectionEnd(), whichever way the user dragged: from 9
        // back to 4 gives the range 4 to 9. A bare cursor becomes nullopt rather than an empty
        // range.
        const QTextCursor cursor = editor_->textCursor();
        if (!cursor.hasSelection())
            model_.setSelection(std::nullopt);
        else
            model_.setSelection(TranslateModel::Range{cursor.selectionStart(), cursor.selectionEnd()});
    });
    connect(&model_, &TranslateModel::changed, this, &TranslatePane::refresh);
    connect(&store_, &CaptureStore::changed, this, [this] {
        // A store change can leave the open row's id as it was, so this number is what makes
        // rebuildArchive() list again.
        ++storeRevision_;
        refresh();
    });
    connect(&ShotsNav::shared(), &ShotsNav::translateChanged, this, [this] { model_.handOver(); });
    // Picks up a text handed over before the page was made. It comes after the widgets and
    // connections, because a change in the model may run refresh() at once.
    model_.handOver();
    refresh();
}

void TranslatePane::refresh() {
    rebuildChips();
    from_->setText(model_.fromLabel());
    from_->setVisible(!model_.fromLabel().isEmpty());
    // Skipped when equal, as after typing, since setPlainText() would reset the cursor, the
    // selection and the undo history. The blocker keeps the model from being told of a text it
    // supplied itself.
    if (editor_->toPlainText() != model_.input()) {
        const QSignalBlocker quiet(editor_);
        editor_->setPlainText(model_.input());
    }
    // Covers a selection that the model has dropped by itself: the highlight goes as well, with
    // signals blocked so that selectionChanged does not answer back. The other way round nothing
    // happens here; a range held by the model is not drawn in the editor.
    if (!model_.selection() && editor_->textCursor().hasSelection()) {
        QTextCursor cursor = editor_->textCursor();
        cursor.clearSelection();
        const QSignalBlocker quiet(editor_);
        editor_->setTextCursor(cursor);
    }
    translate_->setText(model_.buttonLabel());
    translate_->setEnabled(model_.canTranslate());
    clear_->setVisible(!model_.input().isEmpty());
    note_->setText(model_.note().value_or(QString()));
    count_->setText(model_.countLabel());
    const QString live = Settings::shared().string(liveKey);
    // findData() gives -1 for a value that is not in the list, and the box then falls back to item
    // 0, Off.
    const int index = live_->findData(live);
    live_->setCurrentIndex(index < 0 ? 0 : index);
    {
        const QSignalBlocker quiet(typeTranslation_);
        typeTranslation_->setChecked(Settings::shared().boolean(typeKey, false));
    }
    typeTranslation_->setEnabled(!live.isEmpty());
    rebuildCards();
    rebuildArchive();
}

// Replaces the chips when the picks differ from those last shown. The key is the picked names
// joined in order, for instance "French|German". A chip's tick is set when it is made, so a
// changed pick means new chips.
void TranslatePane::rebuildChips() {
    const QString key = model_.chosen().join(u'|');
    if (key == chipsKey_) return;
    chipsKey_ = key;
    // A chip's own click may be what changed the picks: the old chips go once that click is over.
    for (ParChip* chip : chips_) {
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    for (const QString& lang : TranslateLangs::translateLanguages()) {
        const bool on = model_.chosen().contains(lang);
        auto* chip = new ParChip(
            lang, on ? std::optional<QString>(ToolLabels::iconName(QStringLiteral("checkmark"))) : std::nullopt, on,
            QString(), [this, lang] { model_.toggle(lang); }, chipBox_);
        chipBox_->layout()->addWidget(chip);
        chip->show();
        chips_ << chip;
    }
}

// Builds one card per result when the results or the back button's label change. In the key a
// result is its language, a tab, w or - for working or not, and its text: a finished French card
// adds "-Bonjour" after the tab. \x01 stands for no text at all, so a missing translation is not
// taken for an empty one.
void TranslatePane::rebuildCards() {
    QString key = model_.backLabel() + u'\n';
    for (const TranslateResult& r : model_.results())
        key += r.lang + u'\t' + (r.working ? u'w' : u'-') + r.text.value_or(QStringLiteral("\x01")) + u'\n';
    if (key == cardsKey_) return;
    cardsKey_ = key;
    if (cards_) {
        // Copy and the back button sit on these cards and their own click may lead here, hence
        // hiding now and deleting later. Taking the old cards out of the layout at once frees the
        // place for the new ones.
        cards_->hide();
        cardsHost_->removeWidget(cards_);
        cards_->deleteLater();
        cards_ = nullptr;
    }
    if (model_.results().isEmpty()) return;
    cards_ = new QWidget(this);
    auto* v = new QVBoxLayout(cards_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    const QString back = model_.backLabel();
    for (const TranslateResult& r : model_.results()) {
        auto* card = new ToolCard({{}, [] { return withAlpha(Theme::accent().resolve(), 0.45); }, 1, {}}, 16, cards_);
        // The language doubles as the card's object name, by which cardTexts() and cardButton()
        // tell the cards apart.
        card->setObjectName(r.lang);
        auto* layout = static_cast<QVBoxLayout*>(card->layout());
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(colourDot(Theme::accent().resolve(), 8, card));
        header->addWidget(ToolLabels::label(r.lang, 13, QFont::DemiBold, ToolLabels::Tone::primary, false, card));
        header->addStretch(1);
        if (r.working) {
            auto* spinner = new QProgressBar(card);
            // A range of 0 to 0 makes Qt draw a moving busy bar instead of a share of work done.
            spinner->setRange(0, 0);
            spinner->setFixedSize(40, 8);
            spinner->setTextVisible(false);
            header->addWidget(spinner);
            QLabel* working = ToolLabels::label(QStringLiteral("Translating…"), 12, QFont::Normal,
                                                ToolLabels::Tone::secondary, false, card);
            // The working line, the translation and the failure line share this name, so
            // cardTexts() can read a card's state without knowing which it is.
            working->setObjectName(QStringLiteral("state"));
            header->addWidget(working);
        }
        layout->addLayout(header);
        if (r.text) {
            QLabel* text = ToolLabels::label(*r.text, 14, QFont::Normal, ToolLabels::Tone::primary, true, card);
            text->setObjectName(QStringLiteral("state"));
            ToolLabels::selectable(text);
            layout->addWidget(text);
            auto* buttons = new QHBoxLayout;
            buttons->setSpacing(8);
            // The handlers run after the loop has ended, so they keep the text itself and not r.
            const QString translation = *r.text;
            QPushButton* copy = button(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), card);
            connect(copy, &QPushButton::clicked, this, [this, translation] { model_.copy(translation); });
            buttons->addWidget(copy);
            // An empty label from the model means no back button. With a field range the button's
            // symbol is a pair of opposite arrows, otherwise a returning one.
            if (!back.isEmpty()) {
                QPushButton* put = prominent(
                    back,
                    model_.fieldRange() ? QStringLiteral("arrow.left.arrow.right") : QStringLiteral("arrow.uturn.left"),
                    card);
                connect(put, &QPushButton::clicked, this, [this, translation] { model_.back(translation); });
                buttons->addWidget(put);
            }
            buttons->addStretch(1);
            layout->addLayout(buttons);
        } else if (!r.working) {
            // Neither working nor holding a text: this is how a failed translation is told from
            // one still under way.
            QLabel* failed = ToolLabels::coloured(
                QStringLiteral("Couldn't translate that. Check the local engine is ready in Settings."), 12,
                QFont::Normal, QColor(255, 149, 0), true, card);
            failed->setObjectName(QStringLiteral("state"));
            layout->addWidget(failed);
        }
        v->addWidget(card);
    }
    cardsHost_->addWidget(cards_);
    cards_->show();
}

// The count is set on every call, the rows only when the store's revision or the open id changes,
// so typing in the editor does not rebuild the open row.
void TranslatePane::rebuildArchive() {
    archiveCount_->setText(QString::number(model_.archiveCount()));
    const QString key =
        QString::number(storeRevision_) + u'\n' + (model_.openID() ? model_.openID()->toString() : QString());
    if (key == archiveKey_) return;
    archiveKey_ = key;
    const QList<Capture> entries = model_.entries();
    // -1 means that no row is open, also when the open id is not among the entries. With ids A, B,
    // C and B open the result is 1, and openRow() makes widgets for that entry alone.
    int open = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (model_.openID() == entries[i].id) open = i;
    rows_->setEntries(entries, open, open >= 0 ? openRow(entries[open]) : nullptr);
    rows_->setVisible(!entries.isEmpty());
    archiveEmpty_->setVisible(entries.isEmpty());
}

// The open row: the whole source, the translation, and its buttons; a click on it closes it.
QWidget* TranslatePane::openRow(const Capture& c) {
    // c refers to an entry of a list local to rebuildArchive(), so the handlers below capture the
    // id or a whole copy; a captured reference would dangle once that method returns.
    const QUuid id = c.id;
    auto* row = new ClickRow([this, id] { model_.toggleOpen(id); }, nullptr);
    row->setObjectName(QStringLiteral("row"));
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(14, 14, 14, 14);
    rowLayout->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(new AccentBar(row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* sourceLabel = ToolLabels::label(c.raw, 13, QFont::Normal, ToolLabels::Tone::primary, true, row);
    sourceLabel->setObjectName(QStringLiteral("source"));
    texts->addWidget(sourceLabel);
    texts->addWidget(ToolLabels::label(ArchiveText::when(c.at) + QStringLiteral(" · ") + c.app + QStringLiteral(" · ") +
                                           c.translationLang.value_or(QString()),
                                       11, QFont::Normal, ToolLabels::Tone::secondary, false, row));
    top->addLayout(texts, 1);
    top->addWidget(ToolLabels::symbol(QStringLiteral("chevron.up"), 11, TextLook::secondary(row), row), 0,
                   Qt::AlignTop);
    rowLayout->addLayout(top);
    auto* box = new ToolCard(
        {[] { return Theme::accentSoft().resolve(); }, [] { return QColor(Qt::transparent); }, 0, {}, 8}, 10, row);
    QLabel* translation = ToolLabels::label(c.text, 13, QFont::Normal, ToolLabels::Tone::primary, true, box);
    ToolLabels::selectable(translation);
    box->layout()->addWidget(translation);
    rowLayout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    QPushButton* copy = button(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), row);
    connect(copy, &QPushButton::clicked, this, [this, c] {
        RichCopy::copy(c.text);
        model_.flash(QStringLiteral("Copied"));
    });
    QPushButton* again = button(QStringLiteral("Translate again"), QStringLiteral("globe"), row);
    connect(again, &QPushButton::clicked, this, [this, c] { model_.translateAgain(c); });
    QPushButton* trash = button(QString(), QStringLiteral("trash"), row);
    trash->setFlat(true);
    FocusRing::attach(*trash, 6);
    trash->setToolTip(QStringLiteral("Delete"));
    // The button has no text, so this name is what assistive tools announce and what
    // archiveButton() matches for "Delete".
    trash->setAccessibleName(QStringLiteral("Delete"));
    connect(trash, &QPushButton::clicked, this, [this, id] { store_.remove(id); });
    buttons->addWidget(copy);
    buttons->addWidget(again);
    buttons->addStretch(1);
    buttons->addWidget(trash);
    rowLayout->addLayout(buttons);
    return row;
}

QString TranslatePane::noteText() const { return note_->text(); }
QString TranslatePane::countText() const { return count_->text(); }
// isVisibleTo() asks whether the label would show if the page did, so a label that refresh() has
// shown counts even before the page is on screen, when isVisible() would be false.
QString TranslatePane::fromText() const { return from_->isVisibleTo(this) ? from_->text() : QString(); }

// Sums up each card as language, state and further buttons, joined by bars; Copy is left out. A
// finished card without a back button gives "French|Bonjour", one still at work
// "French|Translating…".
QStringList TranslatePane::cardTexts() const {
    QStringList out;
    if (!cards_) return out;
    for (const ToolCard* card : cards_->findChildren<ToolCard*>()) {
        QString line = card->objectName();
        if (const auto* state = card->findChild<QLabel*>(QStringLiteral("state"))) line += u'|' + state->text();
        for (const QPushButton* b : card->findChildren<QPushButton*>())
            if (b->text() != QLatin1String("Copy")) line += u'|' + b->text();
        out << line;
    }
    return out;
}

QPushButton* TranslatePane::cardButton(const QString& lang, const QString& text) const {
    if (!cards_) return nullptr;
    for (const ToolCard* card : cards_->findChildren<ToolCard*>())
        if (card->objectName() == lang)
            for (QPushButton* b : card->findChildren<QPushButton*>())
                if (b->text() == text) return b;
    return nullptr;
}

QString TranslatePane::archiveCount() const { return archiveCount_->text(); }

QStringList TranslatePane::archiveRows() const {
    QStringList out;
    // The open row gives its whole source, a closed one the form that
    // TranslateRows::closedSource() makes of it.
    for (int i = 0; i < rows_->count(); ++i)
        out << (i == rows_->openIndex() ? rows_->capture(i).raw : TranslateRows::closedSource(rows_->capture(i)));
    return out;
}

// Buttons exist as widgets only in the open row, so an index other than the open one gives null.
// The accessible name is compared too, because the delete button has no text.
QPushButton* TranslatePane::archiveButton(int index, const QString& text) const {
    if (index != rows_->openIndex()) return nullptr;
    for (QPushButton* b : rows_->openRow()->findChildren<QPushButton*>())
        if (b->text() == text || b->accessibleName() == text) return b;
    return nullptr;
}

// Does what the list's chosen signal does, without a mouse. An index past the end is ignored;
// callers must not pass a negative one.
void TranslatePane::clickArchiveRow(int index) {
    if (index < rows_->count()) model_.toggleOpen(rows_->capture(index).id);
}
