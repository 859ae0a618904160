/*
 * Shows the state of a Crux request under a fixed header and follows the model through its
 * signals. Each change throws away the part below the header and builds it anew from the model, so
 * no old label or button has to be updated to match. The owner asks for the fitting size after a
 * change and sets the geometry itself. Closing goes through the callback, and the view does not
 * hide itself.
 */
#include "texttools/ui/CruxView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "cleanup/ModelGate.h"
#include "core/RichCopy.h"
#include "input/ui/PanelWindow.h"
#include "input/ui/VisualEffect.h"
#include "look/Dot.h"
#include "look/SweepingBroom.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "texttools/CruxText.h"
#include "texttools/ui/ToolLabels.h"

namespace {
// Used both for the fixed width and for working out the height; the two must agree or wrapped text
// would be measured for the wrong width.
constexpr int panelWidth = 400;

QWidget* bulletRow(QWidget* mark, int markTop, const QString& text, QWidget* parent) {
    return ToolLabels::bulletRow(mark, markTop,
                                 ToolLabels::label(text, 13, QFont::Normal, ToolLabels::Tone::primary, true), parent);
}
}  // namespace

QString CruxView::plain(const CruxNotes& notes) { return CruxText::plain(notes); }

CruxView::CruxView(CruxModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_(model), close_(std::move(close)) {
    setFixedWidth(panelWidth);
    // Stands outside the layout: it is put behind the rest here and sized in `resizeEvent`.
    background_ = new VisualEffect(16, this);
    background_->lower();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(18, 18, 18, 18);
    column_->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(ToolLabels::symbol(QStringLiteral("scope"), 16, Theme::accent().resolve(), this));
    QLabel* title = ToolLabels::title(QStringLiteral("Crux"), 18, this);
    title->setWordWrap(false);
    header->addWidget(title);
    count_ = ToolLabels::label(QString(), 11, QFont::Normal, ToolLabels::Tone::secondary, false, this);
    header->addWidget(count_);
    header->addStretch(1);
    closeButton_ = new QPushButton(this);
    closeButton_->setFlat(true);
    closeButton_->setIcon(Symbol::icon(ToolLabels::iconName(QStringLiteral("xmark"))));
    closeButton_->setIconSize(QSize(11, 11));
    closeButton_->setAccessibleName(QStringLiteral("Close"));
    closeButton_->setShortcut(Qt::Key_Escape);
    // Clicking it must not pull the focus into a panel that is meant never to take it.
    closeButton_->setFocusPolicy(Qt::NoFocus);
    connect(closeButton_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });
    header->addWidget(closeButton_);
    column_->addLayout(header);

    // Both signals rebuild, but only a change of the working state forgets that the crux was
    // copied; after any other change the button still reads "Copied".
    connect(&m_, &CruxModel::changed, this, &CruxView::rebuild);
    connect(&m_, &CruxModel::workingChanged, this, [this] {
        copied_ = false;
        rebuild();
    });
    // Must follow the header, as it writes to `count_` and appends to `column_`.
    rebuild();
}

void CruxView::rebuild() {
    count_->setText(QStringLiteral("· ") + QString::number(m_.words()) + QStringLiteral(" words"));
    // Deleting the old part also deletes its children and takes it out of the column. The label
    // and button pointers would then dangle, so they are cleared at once, and each branch sets
    // those it creates. On the first call there is nothing to delete.
    delete state_;
    state_ = new QWidget(this);
    stateLabel_ = nullptr;
    copy_ = nullptr;
    auto* v = new QVBoxLayout(state_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    // Working is tested first, so notes still held by the model are not shown while a new request
    // runs. With neither work nor notes, the last branch gives the failure line.
    if (m_.working()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* broom = new SweepingBroom(16, state_);
        QPalette pal = broom->palette();
        pal.setColor(QPalette::WindowText, Theme::accent().resolve());
        broom->setPalette(pal);
        row->addWidget(broom);
        stateLabel_ = ToolLabels::label(QStringLiteral("Getting to the crux…"), 13, QFont::Normal,
                                        ToolLabels::Tone::secondary, false, state_);
        row->addWidget(stateLabel_);
        row->addStretch(1);
        v->addLayout(row);
    } else if (const auto& notes = m_.notes()) {
        stateLabel_ = ToolLabels::label(notes->tldr, 15, QFont::DemiBold, ToolLabels::Tone::primary, true, state_);
        ToolLabels::selectable(stateLabel_);
        v->addWidget(stateLabel_);
        // An empty list adds no layout at all, as an empty one would still cost the column's
        // spacing of 12.
        if (!notes->points.isEmpty()) {
            auto* points = new QVBoxLayout;
            points->setSpacing(6);
            for (const QString& point : notes->points)
                points->addWidget(bulletRow(colourDot(Theme::accent().resolve(), 5), 6, point, state_));
            v->addLayout(points);
        }
        if (!notes->actions.isEmpty()) {
            auto* actions = new QVBoxLayout;
            actions->setSpacing(6);
            actions->addWidget(ToolLabels::caps(QStringLiteral("TO DO"), 10, QFont::Bold, 0.6, state_));
            for (const QString& action : notes->actions)
                actions->addWidget(
                    bulletRow(ToolLabels::symbol(QStringLiteral("square"), 11, Theme::accent().resolve(), state_), 3,
                              action, state_));
            v->addLayout(actions);
        }
        auto* footer = new QHBoxLayout;
        copy_ = new QPushButton(Symbol::icon(ToolLabels::iconName(QStringLiteral("doc.on.doc"))),
                                copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy"), state_);
        copy_->setFocusPolicy(Qt::NoFocus);
        // The button keeps its own copy, so it copies the crux it stands under whatever the model
        // holds by then.
        const CruxNotes shown = *notes;
        connect(copy_, &QPushButton::clicked, this, [this, shown] {
            RichCopy::copy(plain(shown));
            // The flag outlives the button, so a rebuild of the same crux can label the new one
            // rightly; the text of the present button is changed directly, without a rebuild.
            copied_ = true;
            if (copy_) copy_->setText(QStringLiteral("Copied"));
        });
        footer->addWidget(copy_);
        footer->addStretch(1);
        footer->addWidget(ToolLabels::label(QStringLiteral("On this computer only"), 10, QFont::Normal,
                                            ToolLabels::Tone::secondary, false, state_));
        v->addLayout(footer);
    } else {
        // Two failures are told apart: the model was there but gave no crux, or there was no model
        // to ask.
        stateLabel_ = ToolLabels::label(m_.modelThere()
                                            ? QStringLiteral("Couldn't get the crux of that. Try a shorter selection.")
                                            : Cleaner::needsModel(QStringLiteral("Getting the crux")),
                                        13, QFont::Normal, ToolLabels::Tone::secondary, true, state_);
        v->addWidget(stateLabel_);
    }
    column_->addWidget(state_);
    // Counted at once by the next fitting, not only once the event loop shows it.
    state_->show();
}

QSize CruxView::fitting() {
    // Brings the layout up to date after a rebuild, before its size is read.
    column_->activate();
    const int height =
        column_->hasHeightForWidth() ? column_->totalHeightForWidth(panelWidth) : column_->totalSizeHint().height();
    return QSize(panelWidth, height);
}

// Only the main line: points and actions are left out.
QString CruxView::stateText() const { return stateLabel_ ? stateLabel_->text() : QString(); }
QString CruxView::headerText() const { return count_->text(); }

void CruxView::resizeEvent(QResizeEvent*) {
    background_->setGeometry(rect());
    // Without a compositor the window cannot be see-through at its corners, so it is cut to the
    // background's shape, again at each new size.
    if (!PanelWindow::compositing()) PanelWindow::shape(this, background_->shape());
}

// The panel moves with a drag anywhere on its background.
void CruxView::mousePressEvent(QMouseEvent* event) {
    // Remembers where in the window the pointer took hold. With the window at (1496, 24) and a
    // press at (1600, 60) that is (104, 36); moving to (1590, 70) then puts the window at (1486,
    // 34). Global positions are used because the window moves under the pointer during the drag.
    if (event->button() == Qt::LeftButton) dragFrom_ = event->globalPosition().toPoint() - window()->pos();
}

void CruxView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) window()->move(event->globalPosition().toPoint() - dragFrom_);
}
