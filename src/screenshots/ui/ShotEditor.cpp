/*
 * Builds the content of an editor window and keeps its controls in step with two sources of state:
 * the EditorModel, which holds the shot, its marks and its crop, and the shared Settings, which
 * hold the tool, colour and weight. Clicks change one or the other, and their change signals lead
 * back to refresh(), which sets every control again from the current values. Text being typed
 * lives outside the model until commitText() turns it into a mark, so steps that need it in the
 * picture commit first. Three tweens drive the text panel, the banner and the Copy button's
 * colour, and they are started through move().
 */
#include "screenshots/ui/ShotEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/Clock.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "desktop/FileReveal.h"
#include "look/Motion.h"
#include "look/Flow.h"
#include "look/ParChip.h"
#include "look/SplitRow.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "screenshots/EditorModel.h"
#include "screenshots/MarkRenderer.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/EditorCanvas.h"
#include "screenshots/ui/EditorTextSide.h"
#include "screenshots/ui/ShotExportDialog.h"
#include "screenshots/ui/ShotTile.h"
#include "text/LocalDates.h"

namespace {
// Holds the text panel at its right edge, clipped to the slot's width.
class SideSlot : public QWidget {
public:
    using QWidget::QWidget;
    // Null until the constructor has built the panel, because the panel needs the slot as its
    // parent first. Resizes before then do nothing.
    QWidget* panel = nullptr;

protected:
    // Keeps the panel at its own width while the slot changes, so its text is not laid out again
    // at each step of the slide. A 300 wide panel in a 100 wide slot stands at x = -200, and Qt
    // clips the rest to the slot.
    void resizeEvent(QResizeEvent*) override {
        if (panel) panel->setGeometry(width() - panel->width(), 0, panel->width(), height());
    }
};

// The settings handler in the constructor compares against these same keys. A further setting that
// the controls show has to be added there too, or a change to it will not reach refresh().
const QString kTool = QStringLiteral("shotTool"), kColour = QStringLiteral("shotColour"),
              kWeight = QStringLiteral("shotWeight");

// A plain QWidget paints its palette's Window colour only with autoFillBackground on. The colour
// is resolved once, when the rule is built.
QWidget* vrule(QWidget* parent) {
    auto* r = new QWidget(parent);
    r->setFixedSize(1, 20);
    r->setAutoFillBackground(true);
    QPalette pal = r->palette();
    pal.setColor(QPalette::Window, Theme::line().resolve());
    r->setPalette(pal);
    return r;
}

// QColor::name() gives "#rrggbb", so any alpha in the accent is dropped here.
QString greenButtonStyle() {
    const QColor green = Theme::accent().resolve();
    return QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 4px 12px; }")
        .arg(green.name());
}
}  // namespace

// The settings store a position in this table, so reordering or inserting rows changes which
// colour a saved choice means. Position 0 is the default.
const QList<ShotEditor::Colour>& ShotEditor::colours() {
    static const QList<Colour> table = {
        {QStringLiteral("Red"), QColor(255, 59, 48)},    {QStringLiteral("Orange"), QColor(255, 149, 0)},
        {QStringLiteral("Yellow"), QColor(255, 204, 0)}, {QStringLiteral("Green"), QColor::fromRgbF(0.06, 0.55, 0.45)},
        {QStringLiteral("Blue"), QColor(0, 122, 255)},   {QStringLiteral("Purple"), QColor(175, 82, 222)},
        {QStringLiteral("Black"), QColor(0, 0, 0)},      {QStringLiteral("White"), QColor(255, 255, 255)},
    };
    return table;
}

// Unlike the colours, the factor itself is stored, not its position. It becomes the size of a text
// mark, and weight() falls back to 1.0, which is the Medium row.
const QList<std::pair<QString, double>>& ShotEditor::weights() {
    static const QList<std::pair<QString, double>> table = {
        {QStringLiteral("Thin"), 0.6}, {QStringLiteral("Medium"), 1.0}, {QStringLiteral("Thick"), 1.8}};
    return table;
}

// The order here is the order of the chips, and the first row is also what row() falls back to.
// The saved setting holds a tool's raw name, so it does not depend on the order.
const QList<ShotEditor::ToolRow>& ShotEditor::tools() {
    static const QList<ToolRow> table = {
        {EditTool::pen, QStringLiteral("Draw"), QStringLiteral("document-edit-symbolic"),
         QStringLiteral("Draw anything: circle it, underline it, squiggle, write by hand")},
        {EditTool::arrow, QStringLiteral("Arrow"), QStringLiteral("go-next-symbolic"),
         QStringLiteral("Drag from where the arrow starts to what it points at")},
        {EditTool::box, QStringLiteral("Box"), QStringLiteral("checkbox-symbolic"),
         QStringLiteral("Drag a box around something")},
        {EditTool::highlight, QStringLiteral("Highlight"), QStringLiteral("edit-select-symbolic"),
         QStringLiteral("Drag over what should stand out")},
        {EditTool::text, QStringLiteral("Text"), QStringLiteral("insert-text-symbolic"),
         QStringLiteral("Click anywhere, type, then press Return")},
        {EditTool::blur, QStringLiteral("Blur"), QStringLiteral("view-conceal-symbolic"),
         QStringLiteral("Drag over private details (account numbers, names) to hide them")},
        {EditTool::crop, QStringLiteral("Crop"), QStringLiteral("view-fullscreen-symbolic"),
         QStringLiteral("Drag the part to keep. Saved when you press Done")},
    };
    return table;
}

// Returns a reference into the static table, so it stays valid after the call. A tool with no row
// gets the first one, the pen's.
const ShotEditor::ToolRow& ShotEditor::row(EditTool tool) {
    for (const ToolRow& r : tools())
        if (r.tool == tool) return r;
    return tools().front();
}

// The model is kept by reference and must outlive the editor. An empty `close` is allowed: done()
// and deleteShot() check it before calling.
ShotEditor::ShotEditor(EditorModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_(model), close_(std::move(close)) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::canvas().resolve());
    setPalette(pal);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setAutoFillBackground(true);
    QPalette side = toolbar->palette();
    side.setColor(QPalette::Window, Theme::sidebar().resolve());
    toolbar->setPalette(side);
    auto* bar = new QVBoxLayout(toolbar);
    bar->setContentsMargins(14, 10, 14, 10);
    bar->setSpacing(8);

    // The controls stand at the row's right end, or under the title when the window is too narrow for both.
    auto* titleRow = new SplitRow(10);
    auto* title = new QLabel(QStringLiteral("Mark up"), toolbar);
    QFont serif = TextLook::font(20, QFont::DemiBold);
    serif.setFamilies({QStringLiteral("serif")});
    serif.setStyleHint(QFont::Serif);
    title->setFont(serif);
    titleRow->addLeading(title);
    const QString when = LocalDates::abbreviated(m_.shot().at);
    auto* subtitle = new QLabel(m_.shot().app.isEmpty() ? when : m_.shot().app + QStringLiteral(" · ") + when, toolbar);
    // QLabel guesses the format by default, so an app name with markup in it could be read as rich
    // text. Plain text shows it as it is.
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setFont(TextLook::font(12));
    TextLook::setColor(subtitle, TextLook::secondary(subtitle));
    titleRow->addLeading(subtitle);

    undo_ = new QPushButton(Symbol::icon(QStringLiteral("edit-undo-symbolic")), QString(), toolbar);
    undo_->setToolTip(QStringLiteral("Undo (Ctrl+Z)"));
    // The shortcut belongs to the button, so when refresh() disables the button with nothing to
    // undo, the keys are off as well.
    undo_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    connect(undo_, &QPushButton::clicked, this, [this] { m_.undo(); });
    redo_ = new QPushButton(Symbol::icon(QStringLiteral("edit-redo-symbolic")), QString(), toolbar);
    redo_->setToolTip(QStringLiteral("Redo (Shift+Ctrl+Z)"));
    redo_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    connect(redo_, &QPushButton::clicked, this, [this] { m_.redo(); });
    textChip_ = new ParChip(
        QStringLiteral("Text in it"), QStringLiteral("edit-select-all-symbolic"), false,
        QStringLiteral("The words Parlune read in this picture"), [this] { setShowText(!showText_); }, toolbar);
    auto* more = new QToolButton(toolbar);
    more->setIcon(Symbol::icon(QStringLiteral("view-more-symbolic")));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setFixedWidth(30);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    menu_ = new QMenu(more);
    more->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &ShotEditor::buildMenu);
    copy_ = new QPushButton(Symbol::icon(QStringLiteral("edit-copy-symbolic")), QStringLiteral("Copy"), toolbar);
    copy_->setToolTip(QStringLiteral("Copy the picture with your marks (Ctrl+C)"));
    copy_->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    connect(copy_, &QPushButton::clicked, this, [this] {
        // Text still in the field is not yet a mark, so it has to be committed before the picture
        // is copied or it would be left out.
        commitText();
        copyPicture();
    });
    auto* doneButton =
        new QPushButton(Symbol::icon(QStringLiteral("object-select-symbolic")), QStringLiteral("Done"), toolbar);
    doneButton->setObjectName(QStringLiteral("done"));
    doneButton->setStyleSheet(greenButtonStyle());
    doneButton->setToolTip(QStringLiteral("Save and close (Ctrl+Return)"));
    doneButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    connect(doneButton, &QPushButton::clicked, this, &ShotEditor::done);
    for (QWidget* w : std::initializer_list<QWidget*>{undo_, redo_, textChip_, more, copy_, doneButton})
        titleRow->addTrailing(w);
    bar->addLayout(titleRow);
    // Printing has no toolbar button to carry its keys, and the menu is filled only when it opens,
    // so the shortcut stands by itself.
    auto* print = new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this);
    connect(print, &QShortcut::activated, this, [this] { m_.printIt(); });

    // The chips: tools, colours and weights on one line when they fit, else tools above the rest.
    chipArea_ = new QWidget(toolbar);
    toolRowWidget_ = new QWidget(chipArea_);
    for (const ToolRow& r : tools()) {
        const EditTool t = r.tool;
        auto* chip = new ParChip(
            r.label, r.icon, false, r.hint,
            [this, t] {
                // Words still being typed become a mark before the tool changes, with the colour
                // and weight chosen at that moment.
                commitText();
                setTool(t);
            },
            toolRowWidget_);
        toolChips_.append({t, chip});
    }
    colourRow_ = new QWidget(chipArea_);
    auto* dots = new QHBoxLayout(colourRow_);
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(5);
    for (int i = 0; i < colours().size(); ++i) {
        auto* dot = new QToolButton(colourRow_);
        dot->setFixedSize(25, 25);
        dot->setAutoRaise(true);
        dot->setToolTip(colours()[i].name);
        // refresh() reads this back to find the dot's colour and to tell whether it is the chosen
        // one.
        dot->setProperty("index", i);
        dot->installEventFilter(this);
        connect(dot, &QToolButton::clicked, this, [this, i] { setColourIndex(i); });
        dots_.append(dot);
        dots->addWidget(dot);
    }
    weightRow_ = new QWidget(chipArea_);
    auto* weightsRow = new QHBoxLayout(weightRow_);
    weightsRow->setContentsMargins(0, 0, 0, 0);
    weightsRow->setSpacing(6);
    for (const auto& [name, factor] : weights()) {
        // `factor` is a structured binding, which a C++17 lambda cannot capture, so a plain copy
        // goes into the handler.
        const double f = factor;
        auto* chip = new ParChip(
            name, std::nullopt, false, QString(), [this, f] { setWeight(f); }, weightRow_);
        weightChips_.append({f, chip});
        weightsRow->addWidget(chip);
    }
    ruleA_ = vrule(chipArea_);
    ruleB_ = vrule(chipArea_);
    bar->addWidget(chipArea_);
    outer->addWidget(toolbar);

    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette lp = line->palette();
    lp.setColor(QPalette::Window, Theme::line().resolve());
    line->setPalette(lp);
    outer->addWidget(line);

    auto* work = new QHBoxLayout;
    work->setSpacing(0);
    canvas_ = new EditorCanvas(*this, this);
    // The canvas takes all the stretch, so it gives up width as the slot beside it widens.
    work->addWidget(canvas_, 1);
    // The text panel slides in from the trailing edge: its slot widens and the panel stands at the slot's
    // right, so its left part shows first.
    sideSlot_ = new SideSlot(this);
    side_ = new EditorTextSide(m_, sideSlot_);
    // The member is a plain QWidget because SideSlot is known only in this source file, hence the
    // cast.
    static_cast<SideSlot*>(sideSlot_)->panel = side_;
    sideSlot_->setFixedWidth(0);
    sideSlot_->setVisible(false);
    work->addWidget(sideSlot_);
    sideIn_.setCurve(180, Motion::easeInOut());
    // The tween runs from 0 to 1 and the slot gets that share of the panel's width: 0.5 of a 300
    // wide panel gives 150. The clamp keeps the slot between nothing and the full panel, and at 0
    // it is hidden altogether.
    connect(&sideIn_, &Tween::moved, this, [this](double at) {
        sideSlot_->setFixedWidth(int(std::lround(side_->width() * std::clamp(at, 0.0, 1.0))));
        sideSlot_->setVisible(at > 0);
    });
    copyTint_.setCurve(150, Motion::easeOut());
    connect(&copyTint_, &Tween::moved, this, &ShotEditor::tintCopy);
    outer->addLayout(work, 1);

    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("banner"));
    banner_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 16px; "
                                          "padding: 9px 16px; font-weight: 600; }")
                               .arg(Theme::accent().resolve().name()));
    banner_->setFont(TextLook::font(13, QFont::DemiBold));
    banner_->installEventFilter(this);
    banner_->hide();
    bannerFade_ = new MotionEffect({0.5, 0.5}, banner_);
    banner_->setGraphicsEffect(bannerFade_);
    connect(&bannerIn_, &Tween::moved, this, [this](double at) {
        bannerFade_->set(at);
        placeBanner();
        // The way in also starts at 0, so the position alone is not enough to hide the banner: the
        // target must be 0 too, or it would vanish on its first step.
        if (at <= 0 && bannerIn_.target() <= 0 && !bannerIn_.moving()) banner_->hide();
    });
    // The last step can arrive while the tween still counts as moving, and the handler above then
    // leaves the banner up. This one hides it once the run has ended.
    connect(&bannerIn_, &QAbstractAnimation::finished, this, [this] {
        if (bannerIn_.at() <= 0) banner_->hide();
    });

    connect(&m_, &EditorModel::modelChanged, this, &ShotEditor::refresh);
    // The settings are shared, so a tool picked in one editor window updates the others through
    // this handler too. Other keys are ignored.
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == kTool || key == kColour || key == kWeight) refresh();
    });
    // Must stay last: refresh() uses the chips, buttons, panel and canvas without null checks.
    refresh();
}

EditTool ShotEditor::tool() const {
    return EditTools::fromRaw(Settings::shared().string(kTool, QStringLiteral("pen"))).value_or(EditTool::pen);
}
void ShotEditor::setTool(EditTool t) { Settings::shared().set(kTool, EditTools::raw(t)); }
int ShotEditor::colourIndex() const { return Settings::shared().integer(kColour, 0); }
void ShotEditor::setColourIndex(int i) { Settings::shared().set(kColour, i); }
// A stored index outside the table is pulled to the nearest end: 12 gives 7, White, and -1 gives
// 0, Red. The cast is there because std::clamp needs all its arguments to have one type.
QColor ShotEditor::colour() const { return colours()[std::clamp(colourIndex(), 0, int(colours().size()) - 1)].colour; }
double ShotEditor::weight() const { return Settings::shared().number(kWeight, 1.0); }
void ShotEditor::setWeight(double w) { Settings::shared().set(kWeight, w); }

// Sets everything from the current state instead of tracking what changed, so it can be called at
// any time and as often as needed. It writes neither the model nor the settings, so it cannot set
// itself off again through their signals. stateChanged goes out last, when the controls already
// agree.
void ShotEditor::refresh() {
    const EditTool current = tool();
    for (auto& [t, chip] : toolChips_) chip->setOn(t == current);
    // Compared with a tolerance because the weight is a stored double. The factors lie at least
    // 0.4 apart, so no two chips can light up together.
    for (auto& [f, chip] : weightChips_) chip->setOn(std::abs(weight() - f) < 0.01);
    const bool colourful = current != EditTool::blur && current != EditTool::crop;
    for (QToolButton* dot : dots_) {
        const int i = dot->property("index").toInt();
        const QColor c = colours()[i].colour;
        const bool chosen = i == colourIndex();
        // The 18 pixel disc sits 3.5 in from each side. The ring's line is 2.5 thick around a 22.5
        // circle, so its outer edge reaches from 0 to 25 and just fits the pixmap.
        QPixmap face(25, 25);
        face.fill(Qt::transparent);
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        // The opacity stays on for the rest of the painting, so the ring of the chosen colour
        // fades with its disc.
        if (!colourful) p.setOpacity(0.3);
        p.setPen(QPen(Theme::line().resolve(), 1));
        p.setBrush(c);
        p.drawEllipse(QRectF(3.5, 3.5, 18, 18));
        if (chosen) {
            p.setPen(QPen(Theme::accent().resolve(), 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(1.25, 1.25, 22.5, 22.5));
        }
        // The painter has to let go of the pixmap before an icon is made from it.
        p.end();
        dot->setIcon(QIcon(face));
        dot->setIconSize(face.size());
        dot->setProperty("chosen", chosen);
    }
    colourRow_->setEnabled(colourful);
    // The weights are dimmed with the colours but stay clickable.
    for (auto& [f, chip] : weightChips_) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(chip->graphicsEffect());
        // The effect is made on the first refresh and reused after that. The chip owns it.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(chip);
            chip->setGraphicsEffect(effect);
        }
        effect->setOpacity(colourful ? 1.0 : 0.3);
    }
    weightRow_->setProperty("dimmed", !colourful);
    undo_->setEnabled(m_.changed());
    redo_->setEnabled(!m_.undone().isEmpty());
    textChip_->setOn(showText_);
    copy_->setText(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    // refresh() runs for many unrelated changes, so the tween is started only when its target
    // really differs. Otherwise each call would start it again.
    if (copyTint_.target() != (copied_ ? 1 : 0)) move(copyTint_, copied_ ? 1 : 0);
    // Needed even when the tween stands still, because the symbol depends on copied_ as well as on
    // the tint.
    tintCopy(copyTint_.at());
    side_->refresh();
    canvas_->update();
    emit stateChanged();
}

// Adds up the size hints to choose between one line and two, then rebuilds the layouts only if
// that choice has changed. Resizing and showing both call it.
void ShotEditor::layoutChips() {
    // One line when everything fits the toolbar's width, else the tools above the rest, themselves
    // on as many lines as the width takes.
    const int width = chipArea_->width() > 0 ? chipArea_->width() : this->width() - 28;
    // Starts at -6 because n chips have n - 1 gaps: seven chips of 60 give -6 + 7 × 66 = 456,
    // which is 420 for the chips and 36 for six gaps.
    int tools = -6;
    for (const auto& [t, chip] : toolChips_) tools += 6 + chip->sizeHint().width();
    const int needed = tools + 18 + colourRow_->sizeHint().width() + 18 + weightRow_->sizeHint().width();
    const int lines = needed <= width ? 1 : 2;
    if (chipArea_->layout() && chipArea_->property("lines").toInt() == lines) return;
    // A widget accepts no second layout while it has one, so the old ones go first. Deleting a
    // layout leaves its widgets alive, and they are placed again below.
    delete chipArea_->layout();
    delete toolRowWidget_->layout();
    QLayout* toolRow = nullptr;
    if (lines == 1) {
        auto* row = new QHBoxLayout(toolRowWidget_);
        row->setSpacing(6);
        toolRow = row;
    } else {
        toolRow = new Flow(6, toolRowWidget_);
    }
    toolRow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [t, chip] : toolChips_) toolRow->addWidget(chip);
    if (lines == 1) {
        auto* one = new QHBoxLayout(chipArea_);
        one->setContentsMargins(0, 0, 0, 0);
        one->setSpacing(6);
        one->addWidget(toolRowWidget_);
        one->addSpacing(6);
        one->addWidget(ruleA_);
        one->addSpacing(6);
        one->addWidget(colourRow_);
        one->addSpacing(6);
        one->addWidget(ruleB_);
        one->addSpacing(6);
        one->addWidget(weightRow_);
        one->addStretch(1);
        ruleB_->show();
    } else {
        auto* two = new QVBoxLayout(chipArea_);
        two->setContentsMargins(0, 0, 0, 0);
        two->setSpacing(8);
        two->addWidget(toolRowWidget_);
        auto* second = new QHBoxLayout;
        second->setSpacing(6);
        second->addWidget(colourRow_);
        second->addSpacing(6);
        second->addWidget(ruleA_);
        second->addSpacing(6);
        second->addWidget(weightRow_);
        second->addStretch(1);
        two->addLayout(second);
        // The two-line form has no place for the second rule. Left visible, it would stay wherever
        // the last layout had put it.
        ruleB_->hide();
    }
    chipArea_->setProperty("lines", lines);
}

void ShotEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChips();
    placeBanner();
}

// Ends the typing in any case: text is added as a mark if something is left after trimming, then
// the field is cleared and placed again. Only spaces and tabs are trimmed, so "  hi " becomes "hi"
// and a field of blanks adds nothing. With no text open it adds no mark, so callers need not check
// first.
void ShotEditor::commitText() {
    if (textAt) {
        QString trimmed = typing;
        while (!trimmed.isEmpty() && (trimmed.front() == QLatin1Char(' ') || trimmed.front() == QLatin1Char('\t')))
            trimmed.remove(0, 1);
        while (!trimmed.isEmpty() && (trimmed.back() == QLatin1Char(' ') || trimmed.back() == QLatin1Char('\t')))
            trimmed.chop(1);
        if (!trimmed.isEmpty()) {
            // A text mark has a single point, so both ends get the same position. Colour and
            // weight are read now, not when typing began.
            Mark mark;
            mark.id = QUuid::createUuid();
            mark.kind = Mark::Kind::text;
            mark.a = mark.b = *textAt;
            mark.color = colour();
            mark.text = trimmed;
            mark.size = weight();
            m_.add(mark);
        }
    }
    textAt.reset();
    typing.clear();
    canvas_->placeField();
}

void ShotEditor::copyPicture() {
    m_.copyImage();
    copied_ = true;
    refresh();
    // The editor may be closed before the 1.6 seconds are over. The QPointer turns null when it is
    // destroyed, so the late call does nothing.
    QPointer<ShotEditor> self(this);
    Clock::shared().after(1.6, [self] {
        if (!self) return;
        self->copied_ = false;
        self->refresh();
    });
}

// Draws the marks and crop into a separate picture for export and does not save the model. With no
// base picture, or when rendering gives nothing, no export starts.
void ShotEditor::saveAs() {
    if (m_.base().isNull()) return;
    const QImage out = MarkRenderer::render(m_.base(), m_.marks(), m_.crop());
    if (out.isNull()) return;
    ShotExport::save(out, m_.shot().at);
}

void ShotEditor::done() {
    // Comes before changed() is asked, so that words still in the field count as a change and get
    // saved.
    commitText();
    if (m_.changed() && !m_.save()) return;  // a failed save keeps the window and its marks
    // Kept last, so nothing here touches the editor after the owner has been told to close it.
    if (close_) close_();
}

// Marks and crop are emptied before closing, so the closing code finds no edits left in the model
// for a shot that has been removed. Text still in the field is not committed.
void ShotEditor::deleteShot() {
    ShotStore::shared().remove(m_.shot());
    m_.setMarks({});
    m_.setCrop(std::nullopt);
    if (close_) close_();
}

// Runs each time the menu is about to open, so the entries match the shot at that moment: Star or
// Unstar, clearing only with changes, and the way back only when the shot has an original.
void ShotEditor::buildMenu() {
    menu_->clear();
    menu_->addAction(QStringLiteral("Save as JPEG or PNG…"), this, &ShotEditor::saveAs);
    menu_->addAction(QStringLiteral("Print…"), this, [this] { m_.printIt(); });
    menu_->addAction(QStringLiteral("Show in file manager"), this, [this] {
        if (const auto path = m_.pathOf(m_.shot().file)) FileReveal::show(*path);
    });
    QAction* clear = menu_->addAction(QStringLiteral("Clear my marks"), this, [this] { m_.clear(); });
    clear->setEnabled(m_.changed());
    if (m_.shot().original) menu_->addAction(QStringLiteral("Go back to the original"), this, [this] { m_.revert(); });
    menu_->addAction(m_.shot().starred ? QStringLiteral("Unstar") : QStringLiteral("Star"), this,
                     [this] { m_.setStarred(!m_.shot().starred); });
    menu_->addSeparator();
    QAction* del = menu_->addAction(QStringLiteral("Delete screenshot"), this, &ShotEditor::deleteShot);
    del->setObjectName(QStringLiteral("destructive"));
}

void ShotEditor::setShowText(bool show) {
    showText_ = show;
    move(sideIn_, show ? 1 : 0);
    refresh();
}

QWidget* ShotEditor::textSide() const { return side_; }

// This name hides QWidget::move inside the class, so moving the editor itself would need
// QWidget::move written out. Calls on banner_ still reach the label's own.
void ShotEditor::move(Tween& t, double target) {
    if (isVisible())
        t.to(target);
    else
        t.jump(target);
}

// The starting colour comes from the editor's palette, not the button's, because each step
// overwrites the button's own text colour. The symbol follows copied_ and switches at once, while
// the colour fades.
void ShotEditor::tintCopy(double at) {
    // The label and its symbol turn from the button's text colour to the tool green and back.
    const QColor colour = Motion::mix(palette().color(QPalette::ButtonText), Theme::accent().resolve(), at);
    QPalette pal = copy_->palette();
    pal.setColor(QPalette::ButtonText, colour);
    copy_->setPalette(pal);
    copy_->setIcon(Symbol::tinted(
        copied_ ? QStringLiteral("object-select-symbolic") : QStringLiteral("edit-copy-symbolic"), colour));
}

// autoCopied() turns false as soon as the banner starts to leave. The label itself is hidden
// later, by the bannerIn_ handlers in the constructor.
void ShotEditor::bannerGoes(int ms, const QEasingCurve& curve) {
    autoCopied_ = false;
    bannerIn_.setCurve(ms, curve);
    move(bannerIn_, 0);
}

void ShotEditor::placeBanner() {
    // The size has to be settled first, since both the height and the centring below use it.
    banner_->adjustSize();
    // It comes down from above the top edge to its place below the toolbar.
    const double at = std::clamp(bannerIn_.at(), 0.0, 1.0);
    // A 36 high banner stands at y = -36 when `at` is 0, just out of sight, at 28 when it is
    // halfway, and at 92 when fully in.
    const int y = int(std::lround(-banner_->height() + (92 + banner_->height()) * at));
    banner_->move((width() - banner_->width()) / 2, y);
    banner_->raise();
}

// Handles the same three tweens that moving() asks about, so a new one belongs in both places.
void ShotEditor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    sideIn_.settle();
    bannerIn_.settle();
    copyTint_.settle();
}

void ShotEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layoutChips();
    // A widget can be shown many times. The text panel's opening and the banner belong to the
    // first time only.
    if (shownOnce_) return;
    shownOnce_ = true;
    const Shot& shot = m_.shot();
    const bool text = shot.kind == QLatin1String("text");
    // Qt already counts the widget as visible during its show event, so move() lets the panel
    // slide in here instead of setting it in place.
    if (text && !shot.text.isEmpty()) setShowText(true);
    ShotsNav& nav = ShotsNav::shared();
    if (nav.justCopied() == shot.id || qEnvironmentVariableIsSet("SNAP_COPIED")) {
        // Cleared as soon as it is used, so another editor opened on the same shot does not show
        // the banner again.
        nav.setJustCopied(std::nullopt);
        banner_->setText(text ? QStringLiteral("✓ Text automatically copied · paste it anywhere with Ctrl+V")
                              : QStringLiteral("✓ Automatically copied · paste it anywhere with Ctrl+V"));
        autoCopied_ = true;
        bannerIn_.setSpring(0.35, 1);
        // Put at 0 before show(): a step at 0 with target 0 hides the banner, so the jump must not
        // come after it. Only then is it sent towards 1.
        bannerIn_.jump(0);
        banner_->show();
        move(bannerIn_, 1);
        QPointer<ShotEditor> self(this);
        // A click may have sent the banner away earlier. This call then aims at the same target,
        // 0, so it does not come back.
        Clock::shared().after(5, [self] {
            if (self) self->bannerGoes(300, Motion::easeOut());
        });
    }
}

// A click on the banner dismisses it ahead of its five seconds. Returning true ends the event
// here, and everything else goes on to the base class.
bool ShotEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == banner_ && event->type() == QEvent::MouseButtonRelease) {
        bannerGoes(Motion::defaultMs, Motion::easeInOut());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
