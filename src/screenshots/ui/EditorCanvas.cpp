/*
 * Turns mouse drags over the fitted picture into marks, a crop or a place for text, and paints the
 * outcome. Press, move and release go through dragTo, which converts view points to image points;
 * moves change only a local draft or crop rectangle, and the release hands the finished one to the
 * model. Painting puts the model's rendered picture first, then the draft and the crop over it in
 * view coordinates. Text goes another way: the release sets a place in the editor, and placeField
 * shows or hides the line edit to match.
 */
#include "screenshots/ui/EditorCanvas.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "core/RichCopy.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "screenshots/EditorModel.h"
#include "screenshots/MarkRenderer.h"
#include "screenshots/ui/ShotEditor.h"
#include "signing/Ink.h"

namespace {
// Takes the corners in either order, so a drag up or to the left still gives a positive size: (50,
// 40) and (10, 90) become a rectangle at (10, 40), 40 wide and 50 high.
QRectF spanned(const QPointF& a, const QPointF& b) {
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}
double distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }
}  // namespace

EditorCanvas::EditorCanvas(ShotEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setMouseTracking(false);
    setMinimumSize(200, 150);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("typing"));
    field_->setPlaceholderText(QStringLiteral("Type here"));
    field_->setFrame(false);
    field_->hide();
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        editor_.typing = text;
        // The two extra letters leave room for what is typed next, and the floor of 60 pixels
        // keeps an empty field visible.
        field_->resize(std::max(60, field_->fontMetrics().horizontalAdvance(text + QStringLiteral("MM"))),
                       field_->height());
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { editor_.commitText(); });
}

EditorFit EditorCanvas::fit() const {
    const QImage& base = editor_.model().base();
    return EditorFit::of(QSizeF(size()), base.isNull() ? QSizeF() : QSizeF(base.size()));
}

// Image pixels per unit of mark size; stroke widths and the text size are multiples of it.
double EditorCanvas::unit() const {
    const QImage& base = editor_.model().base();
    return base.isNull() ? 2.0 : MarkRenderer::unit(base.size());
}

void EditorCanvas::resizeEvent(QResizeEvent*) { placeField(); }

void EditorCanvas::placeField() {
    if (!editor_.textAt) {
        field_->hide();
        // Clearing a field that held text emits textChanged, so the editor's typing is emptied
        // along with it.
        field_->clear();
        return;
    }
    const EditorFit f = fit();
    QFont font;
    font.setBold(true);
    // The text size in image pixels brought to view pixels: a fit scale of 0.5, a unit of 2 and a
    // weight of 1 give 13. The floor of 6 keeps the size positive, as setPixelSize needs.
    font.setPixelSize(std::max(6, int(f.scale * unit() * 13 * editor_.weight())));
    field_->setFont(font);
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Text, editor_.colour());
    pal.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(pal);
    field_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px dashed %1; border-radius: 4px; padding: 0 3px; "
                                         "background: transparent; }")
                              .arg(Theme::accent().resolve().name()));
    // Only set when it differs, because setText moves the cursor to the end and drops the undo
    // history, and this also runs on every resize.
    if (field_->text() != editor_.typing) field_->setText(editor_.typing);
    field_->adjustSize();
    // The 3 pixels offset the style sheet's left padding, so the letters rather than the frame
    // start near the chosen place.
    const QPointF at = f.toView(*editor_.textAt) - QPointF(3, 0);
    field_->move(at.toPoint());
    field_->show();
}

void EditorCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Must be set before dragTo, which reads it without a test. It stays in view coordinates and
    // is converted on each call.
    start_ = event->position();
    dragTo(event->position(), false);
}

void EditorCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (start_) dragTo(event->position(), false);
}

void EditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !start_) return;
    dragTo(event->position(), true);
    start_.reset();
}

// Needs start_ to be set. With `end` false it only refreshes the preview; with `end` true it
// commits the drag and drops the draft.
void EditorCanvas::dragTo(const QPointF& view, bool end) {
    const EditorFit f = fit();
    const QPointF S = f.toImage(*start_), P = f.toImage(view);
    const EditTool tool = editor_.tool();
    auto fresh = [&](Mark::Kind kind) {
        Mark m;
        m.id = QUuid::createUuid();
        m.kind = kind;
        m.a = S;
        // A pen stroke is described by its points, so its b stays at the start; other marks use a
        // and b as their two ends or corners.
        m.b = tool == EditTool::pen ? S : P;
        m.color = editor_.colour();
        m.size = editor_.weight();
        return m;
    };
    if (!end) {
        switch (tool) {
            case EditTool::pen:
                // The press itself lands here with P equal to S, so a pen draft holds two points
                // from the beginning and grows by one with each move.
                if (!draft_) {
                    draft_ = fresh(Mark::Kind::pen);
                    draft_->points = {S};
                }
                draft_->points.append(P);
                break;
            case EditTool::crop:
                cropDrag_ = spanned(S, P);
                break;
            case EditTool::text:
                break;
            default:
                // The shape is rebuilt from both ends on each move. The mark added on release is a
                // copy of the last draft and keeps that draft's id.
                draft_ = fresh(*EditTools::kind(tool));
                break;
        }
        update();
        return;
    }
    switch (tool) {
        case EditTool::pen:
            if (draft_) {
                draft_->points.append(P);
                editor_.model().add(*draft_);
            } else {
                Mark m = fresh(Mark::Kind::pen);
                m.points = {S, P};
                editor_.model().add(m);
            }
            break;
        case EditTool::crop:
            // Both sides must exceed 8 image pixels: a drag of 100 by 8 is ignored and the model's
            // earlier crop stays.
            if (cropDrag_ && cropDrag_->width() > 8 && cropDrag_->height() > 8) editor_.model().setCrop(cropDrag_);
            cropDrag_.reset();
            break;
        case EditTool::text: {
            // Runs before textAt moves, so text still being typed is handled at its old place.
            editor_.commitText();
            // Raised by 0.6 of the text size so the click falls near the middle of the line. With
            // a unit of 2 and a weight of 1 that is 15.6 image pixels; a click at y 10 is held at
            // 0.
            editor_.textAt = QPointF(P.x(), std::max(0.0, P.y() - 0.6 * 13 * unit() * editor_.weight()));
            editor_.typing.clear();
            placeField();
            // Focus is given from the event loop, after the release has been handled; the timer is
            // dropped if the field is gone by then.
            QTimer::singleShot(0, field_, [this] { field_->setFocus(); });
            break;
        }
        default:
            // Too short a drag adds no mark: from (10, 10) to (14, 14) is about 5.7 image pixels
            // and is dropped.
            if (draft_ && distance(S, P) > 6) {
                Mark m = *draft_;
                m.a = S;
                m.b = P;
                editor_.model().add(m);
            }
            break;
    }
    draft_.reset();
    update();
}

void EditorCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Theme::canvas().resolve());
    const EditorFit f = fit();
    const QImage& rendered = editor_.model().rendered();
    if (!rendered.isNull()) {
        const QRectF shown = f.shown();
        QPainterPath shadow;
        shadow.addRoundedRect(shown.translated(0, 4).adjusted(-2, -2, 2, 2), 4, 4);
        p.fillPath(shadow, QColor(0, 0, 0, 30));
        // Scaled once per picture and size: a drag frame only draws this and the live mark.
        const QSize size = shown.size().toSize();
        // The cache key catches a changed picture, the size a resized view; either one alone would
        // leave an outdated copy on screen.
        if (scaledKey_ != rendered.cacheKey() || scaled_.size() != size) {
            scaled_ = rendered.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaledKey_ = rendered.cacheKey();
        }
        p.drawImage(shown.topLeft(), scaled_);
        p.setPen(QPen(Theme::line().resolve(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(shown, 2, 2);
    }
    if (draft_) {
        const Mark& m = *draft_;
        // Line width in view pixels, never under 1.5: a scale of 0.5 with a unit of 2 and a size
        // of 1 gives 1.6, while a scale of 0.25 gives 0.8 and is raised.
        const double L = std::max(f.scale * unit() * 1.6 * m.size, 1.5);
        const QRectF r = spanned(f.toView(m.a), f.toView(m.b));
        switch (m.kind) {
            case Mark::Kind::pen: {
                QList<QPointF> mapped;
                for (const QPointF& pt : m.points) mapped.append(f.toView(pt));
                p.setPen(QPen(m.color, L, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPath(Ink::smooth(mapped));
                break;
            }
            case Mark::Kind::arrow:
                p.setPen(QPen(m.color, L, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
                p.drawLine(f.toView(m.a), f.toView(m.b));
                break;
            case Mark::Kind::box:
                p.setPen(QPen(m.color, L));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(r, 1.5 * L, 1.5 * L);
                break;
            case Mark::Kind::highlight: {
                QColor c = m.color;
                c.setAlphaF(0.35);
                p.fillRect(r, c);
                break;
            }
            case Mark::Kind::blur:
                // The live preview is a plain half-clear grey; no pixels are blurred while
                // dragging.
                p.fillRect(r, QColor(128, 128, 128, int(0.55 * 255)));
                break;
            case Mark::Kind::text:
                break;
        }
    }
    // A crop being dragged hides the model's one until the release.
    const std::optional<QRectF> crop = cropDrag_ ? cropDrag_ : editor_.model().crop();
    if (crop) {
        QPainterPath outside;
        // With odd-even filling the crop, covered by both rectangles, stays clear and only the
        // area around it darkens.
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(f.shown());
        outside.addRect(f.toView(*crop));
        p.fillPath(outside, QColor(0, 0, 0, 128));
        QPen dash(Qt::white, 1.5, Qt::CustomDashLine);
        // Dash lengths count in pen widths, so dividing by 1.5 gives 6 pixels drawn and 4 left
        // out.
        dash.setDashPattern({6 / 1.5, 4 / 1.5});
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawRect(f.toView(*crop));
    }
    // The tool's hint at the foot.
    const ShotEditor::ToolRow& row = ShotEditor::row(editor_.tool());
    const QFont font = TextLook::font(11, QFont::Medium);
    p.setFont(font);
    const QFontMetrics fm(font);
    const int textWidth = fm.horizontalAdvance(row.hint);
    // Margin, icon, gap, words, margin: words 100 pixels wide make a pill of 140. The text below
    // starts at 30, which is 10 + 14 + 6.
    const int w = 10 + 14 + 6 + textWidth + 10, h = 4 + std::max(14, fm.height()) + 4;
    const QRectF pill((width() - w) / 2.0, height() - 8 - h, w, h);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, h / 2.0, h / 2.0);
    p.fillPath(capsule, Theme::card().resolve());
    p.setPen(QPen(Theme::line().resolve(), 1));
    p.drawPath(capsule);
    const QColor secondary = TextLook::secondary(this);
    Symbol::draw(p, row.icon, QRect(int(pill.left()) + 10, int(pill.center().y()) - 7, 14, 14), secondary);
    p.setPen(secondary);
    p.drawText(QRectF(pill.left() + 30, pill.top(), textWidth + 2, pill.height()), Qt::AlignVCenter, row.hint);
}

void EditorCanvas::enterEvent(QEnterEvent*) {
    setCursor(editor_.tool() == EditTool::text ? Qt::IBeamCursor : Qt::CrossCursor);
}

void EditorCanvas::leaveEvent(QEvent*) { setCursor(Qt::ArrowCursor); }

void EditorCanvas::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy picture"), this, [this] {
        // Text still in the field is committed first so the copy can include it; printing does the
        // same.
        editor_.commitText();
        editor_.copyPicture();
    });
    const QString words = editor_.model().shot().text;
    if (!words.isEmpty())
        menu.addAction(QStringLiteral("Copy the text in it"), this, [words] { RichCopy::copy(words); });
    menu.addAction(QStringLiteral("Save as JPEG or PNG…"), this, [this] { editor_.saveAs(); });
    menu.addAction(QStringLiteral("Print…"), this, [this] {
        editor_.commitText();
        editor_.model().printIt();
    });
    menu.exec(event->globalPos());
}

// Escape in the text field drops the unfinished text. The place and the words are cleared before
// placeField, which then hides the field, and returning true stops the key from going further.
bool EditorCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        editor_.textAt.reset();
        editor_.typing.clear();
        placeField();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
