/*
 * Lays out, paints and handles the mouse for a tray that unfolds upward from the bottom-right
 * corner of its widget. Painting, hit tests, tooltips and the window's shape all take their
 * positions from layout(), so they agree without stored rectangles. The Arsenal model holds the
 * state: mouse handlers call it, and its changed signal brings the new look back. TrayMotion is
 * told which parts are there and answers how far each has come in, plus ghosts of the parts that
 * are leaving. Those are drawn from frame_, the last painted picture, so it has to be handed over
 * before the next paint.
 */
#include "pill/ui/ArsenalView.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "input/ui/PanelWindow.h"
#include "look/Motion.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "pill/Arsenal.h"
#include "pill/ArsenalLayout.h"
#include "pill/HowTos.h"
#include "pill/PillTools.h"
#include "pill/ui/PillIcons.h"

namespace {
constexpr int margin = 8, inner = 340, gap = 6;

QFont sized(const QFont& base, double px, QFont::Weight weight) {
    QFont f = base;
    // setPixelSize takes whole pixels, so 9.5 becomes 10 and 11.5 becomes 12.
    f.setPixelSize(int(px + 0.5));
    f.setWeight(weight);
    return f;
}

void bun(QPainter& p, const QRect& r) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, ArsenalLayout::blue());
    g.setColorAt(1, ArsenalLayout::deep());
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255, 128), 1));
    // Half a pixel inward keeps the 1 px outline within r. The radius is half the height: 17 for
    // the open base of 34 px, 3 for the closed one of 6.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0, r.height() / 2.0);
}
}  // namespace

// Has to be set before a view is built, as the constructor asks for it once. Without a card widget
// paintTray() draws a plain card.
std::function<QWidget*(Arsenal&, QWidget*)> ArsenalView::makeTodayCard;

ArsenalView::ArsenalView(Arsenal& m) : m_(m) {
    resize(ArsenalLayout::panelWidth, 300);
    if (makeTodayCard) today_ = makeTodayCard(m_, this);
    if (today_) {
        todayMotion_ = new MotionEffect({1, 1}, today_);  // about its bottom-right corner, as the bands
        // Qt hands the effect to the widget, so both go together. todayMotion_ exists whenever
        // today_ does, which placeToday() relies on.
        today_->setGraphicsEffect(todayMotion_);
    }
    connect(&m_, &Arsenal::changed, this, [this] {
        if (isVisible()) {
            // frame_ still shows the tray as it was before this change, the only place where a
            // part that has just left can be found. Repainting first would lose it.
            motion_.follow(parts(layout()), frame_, frame_.devicePixelRatio());
            motion_.highlight(m_.hovered());
        }
        reshape();
        update();
    });
    connect(&motion_, &TrayMotion::frame, this, [this] {
        // A part that has finished going leaves the window's shape.
        if (motion_.ghosts().size() != ghostsShaped_) reshape();
        // The card is a child widget, so update() on the tray would not move it along with the
        // animation.
        placeToday(layout());
        update();
    });
}

QHash<QString, QRect> ArsenalView::parts(const Layout& l) const {
    QHash<QString, QRect> out;
    const auto groups = ArsenalLayout::grouped(m_.tools());
    // The key has to match the one paintTray() builds, or the band would not find its progress.
    // The top and the base are left out because they are drawn without motion.
    for (const Band& b : l.bands) out.insert(QStringLiteral("band:") + groups[b.group].name, b.rect);
    if (!l.today.isEmpty()) out.insert(QStringLiteral("today"), l.today);
    if (!l.caption.isEmpty()) out.insert(QStringLiteral("caption"), l.caption);
    return out;
}

void ArsenalView::hideEvent(QHideEvent*) {
    motion_.stop();
    motion_.follow({}, {}, 1);
    placeToday(layout());
}

void ArsenalView::showEvent(QShowEvent*) {
    // What is there when the tray appears comes in with it.
    motion_.follow(parts(layout()), {}, 1);
    placeToday(layout());
}

// The first match wins: a caption set on the model, the line from the highlighted tool's guide,
// then the suggestion. A highlighted tool without a guide falls through to the suggestion.
std::optional<QString> ArsenalView::captionText(const Arsenal& m) {
    if (m.caption()) return m.caption();
    if (m.hovered())
        if (const auto guide = HowTos::get(*m.hovered())) return guide->line;
    if (!m.suggestion().isEmpty()) return m.suggestion();
    return std::nullopt;
}

ArsenalView::Layout ArsenalView::layout() const {
    Layout out;
    const auto groups = ArsenalLayout::grouped(m_.tools());
    const int n = int(groups.size());
    const int step = m_.currentStep();
    const bool open = step >= 1;
    const int right = width() - margin;
    // The edge the next part stands on. Each part moves it up by its own height and the spacing,
    // so the parts have to be placed from the lowest to the highest.
    int bottom = height() - margin;
    const int spacing = open ? 8 : 0;

    const QSize baseSize = open ? QSize(inner, 34) : QSize(60, 6);
    out.base = QRect(right - baseSize.width(), bottom - baseSize.height(), baseSize.width(), baseSize.height());
    bottom = out.base.top() - spacing;
    for (int o = n - 1; o >= 0; --o) {
        // The lowest group comes first. With three groups, group 2 shows from step 2, group 1 from
        // step 3 and group 0 from step 4.
        if (step < n - o + 1) continue;
        const int count = int(groups[o].tools.size());
        const int rows = (count + 1) / 2;
        // 22 for the title, 42 a row, 6 between rows and 8 of padding above and below. Three tools
        // make two rows: 22 + 84 + 6 + 16 = 128.
        const int h = 22 + 42 * rows + gap * std::max(rows - 1, 0) + 16;
        const QRect band(right - inner, bottom - h, inner, h);
        // The loop runs upward, so prepending leaves the bands in top-to-bottom order.
        out.bands.prepend({o, band});
        // (340 - 16 - 6) / 2 gives two columns of 159 px.
        const int cell = (inner - 16 - gap) / 2;
        for (int i = 0; i < count; ++i) {
            const int row = i / 2, col = i % 2;
            out.tiles.append({groups[o].tools[i].id, QRect(band.left() + 8 + col * (cell + gap),
                                                           band.top() + 8 + 22 + row * (42 + gap), cell, 42)});
        }
        bottom = band.top() - spacing;
    }
    // The card comes at the same step as the topmost group, the caption one step later. A card
    // that is switched off takes no space, so the top edge moves down.
    if (step >= n + 1 && PillTools::isOn(QStringLiteral("today"))) {
        out.today = QRect(right - inner, bottom - 44, inner, 44);
        bottom = out.today.top() - spacing;
    }
    const QSize topSize = open ? QSize(inner, 10) : QSize(60, 6);
    out.top = QRect(right - topSize.width(), bottom - topSize.height(), topSize.width(), topSize.height());
    bottom = out.top.top() - spacing;
    if (step >= n + 2)
        if (const auto text = captionText(m_)) {
            const QFont f = sized(font(), 11, QFont::DemiBold);
            const QRect bound =
                QFontMetrics(f).boundingRect(QRect(0, 0, 316 - 20 - 16, 200), Qt::TextWordWrap | Qt::AlignLeft, *text);
            // The text was wrapped at 280 px; 36 more hold the icon and the side padding, 316 at
            // most. The height stops at three lines of 15 px plus 10, which is 55.
            const int w = std::min(316, bound.width() + 20 + 16), h = std::min(bound.height(), 3 * 15) + 10;
            out.caption = QRect(right - w, bottom - h, w, h);
        }
    return out;
}

void ArsenalView::placeToday(const Layout& l) {
    if (!today_) return;
    const QString key = QStringLiteral("today");
    QRect at = l.today;
    double amount = motion_.in(key);
    // The card may have left the layout and still be fading: then its ghost gives the place and
    // the amount. Without a ghost it is hidden.
    if (at.isEmpty())
        for (const TrayMotion::Ghost& g : motion_.ghosts())
            if (g.key == key) {
                at = g.rect;
                amount = g.amount;
            }
    if (!at.isEmpty()) today_->setGeometry(at);
    today_->setVisible(!at.isEmpty());
    todayMotion_->set(amount, TrayMotion::kFrom + (1 - TrayMotion::kFrom) * amount);
}

void ArsenalView::reshape() {
    const Layout l = layout();
    placeToday(l);
    QPainterPath path;
    // Parts can overlap: in the closed tray the top sits directly on the base and both are widened
    // by 1 px. Under the odd-even rule the overlap would become a hole.
    path.setFillRule(Qt::WindingFill);
    for (const QRect& r : {l.base, l.top, l.today, l.caption})
        if (!r.isEmpty()) path.addRoundedRect(QRectF(r).adjusted(-1, -1, 1, 1), 6, 6);
    for (const Band& b : l.bands) path.addRoundedRect(QRectF(b.rect).adjusted(-1, -1, 1, 1), 14, 14);
    const QList<TrayMotion::Ghost> ghosts = motion_.ghosts();
    for (const TrayMotion::Ghost& g : ghosts) path.addRoundedRect(QRectF(g.rect).adjusted(-1, -7, 1, 7), 14, 14);
    // Remembered so that the frame handler rebuilds the shape only when the number of ghosts
    // changes, not on every frame.
    ghostsShaped_ = int(ghosts.size());
    PanelWindow::shape(this, path);
}

void ArsenalView::paintEvent(QPaintEvent*) {
    // Drawn into a frame of its own first: a part that goes is drawn from it while it fades.
    const double ratio = devicePixelRatioF();
    // The size is in device pixels: at ratio 2 a view 300 px high gets 600 rows. Setting the ratio
    // on the image lets paintTray() keep to widget coordinates.
    if (frame_.size() != size() * ratio) frame_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(ratio);
    frame_.fill(Qt::transparent);
    {
        QPainter p(&frame_);
        paintTray(p);
    }
    QPainter out(this);
    out.drawImage(QPoint(0, 0), frame_);
    // Ghosts go onto the widget and not into frame_, so a fading picture never ends up in the one
    // later ghosts are drawn from.
    for (const TrayMotion::Ghost& g : motion_.ghosts()) {
        out.save();
        TrayMotion::place(out, g.key, g.rect, g.amount);
        out.drawImage(g.rect.topLeft(), g.picture);
        out.restore();
    }
}

void ArsenalView::paintTray(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const Layout l = layout();
    const auto groups = ArsenalLayout::grouped(m_.tools());
    const QColor blue = ArsenalLayout::blue(), deep = ArsenalLayout::deep();
    const QColor text = palette().color(QPalette::WindowText);

    if (!l.caption.isEmpty()) {
        p.save();
        TrayMotion::place(p, QStringLiteral("caption"), l.caption, motion_.in(QStringLiteral("caption")));
        QLinearGradient g(l.caption.topLeft(), l.caption.topRight());
        g.setColorAt(0, deep);
        g.setColorAt(1, blue);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(l.caption, l.caption.height() / 2.0, l.caption.height() / 2.0);
        const bool pointing = !m_.caption() && m_.hovered();
        Symbol::draw(
            p, PillIcons::themeName(pointing ? QStringLiteral("hand.point.up.left.fill") : QStringLiteral("sparkles")),
            QRect(l.caption.left() + 10, l.caption.top() + 5, 10, 10), Qt::white);
        p.setPen(Qt::white);
        p.setFont(sized(font(), 11, QFont::DemiBold));
        // The 26 px on the left clear the icon, which spans 10 to 20; with 10 on the right they
        // make up the 36 that layout() added.
        p.drawText(l.caption.adjusted(26, 5, -10, -5), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                   captionText(m_).value_or(QString()));
        p.restore();
    }
    bun(p, l.top);
    if (!l.today.isEmpty() && !today_) {
        p.save();
        TrayMotion::place(p, QStringLiteral("today"), l.today, motion_.in(QStringLiteral("today")));
        p.setPen(QPen(blue, 1.5));
        p.setBrush(palette().color(QPalette::Window));
        p.drawRoundedRect(QRectF(l.today).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        Symbol::draw(p, PillIcons::themeName(QStringLiteral("checklist")),
                     QRect(l.today.left() + 12, l.today.center().y() - 8, 16, 16), deep);
        p.setPen(text);
        p.setFont(sized(font(), 12, QFont::DemiBold));
        p.drawText(l.today.adjusted(36, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Today"));
        p.restore();
    }
    auto drawTile = [&](const Tile& tile) {
        const auto it =
            std::find_if(m_.tools().begin(), m_.tools().end(), [&](const ArsenalTool& t) { return t.id == tile.id; });
        if (it == m_.tools().end()) return;
        const ArsenalTool& t = *it;
        const bool hovered = m_.hovered() == t.id, suggested = m_.suggested() == t.id;
        p.save();
        if (!t.enabled) p.setOpacity(0.45);
        // At a grown value of 1 a 159 px tile gains about 4.8 px on the left, less than the 6 px
        // gap to its neighbour or the 8 px of band padding.
        QRectF r = tile.rect;
        // The highlighted tile grows from its right edge.
        if (hovered) r.setLeft(r.right() - r.width() * (1 + 0.03 * motion_.grown(t.id)));
        if (hovered) {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, blue);
            g.setColorAt(1, deep);
            p.setBrush(g);
        } else {
            QColor faint = text;
            faint.setAlphaF(0.05f);
            p.setBrush(faint);
        }
        p.setPen(suggested && !hovered ? QPen(blue, 1.5) : Qt::NoPen);
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
        const QRectF circle(r.left() + 7, r.center().y() - 13, 26, 26);
        QLinearGradient cg(circle.topLeft(), circle.bottomLeft());
        cg.setColorAt(0, blue);
        cg.setColorAt(1, deep);
        p.setBrush(cg);
        p.setPen(QPen(QColor(255, 255, 255, 153), 1));
        p.drawEllipse(circle);
        Symbol::draw(p, PillIcons::themeName(t.icon), circle.adjusted(7, 7, -7, -7).toRect(), Qt::white);
        // Starts 7 px after the circle and ends 7 px before the tile's edge, 112 px in a tile of
        // 159. Its 30 px of height are halved between name and hint.
        const QRectF label(circle.right() + 7, r.top() + 6, r.right() - circle.right() - 14, r.height() - 12);
        const auto [nameFont, name] =
            TextLook::oneLine(sized(font(), 11.5, QFont::DemiBold), t.name, int(label.width()));
        p.setFont(nameFont);
        p.setPen(hovered ? QColor(Qt::white) : text);
        p.drawText(label.adjusted(0, 0, 0, -label.height() / 2), Qt::AlignLeft | Qt::AlignVCenter, name);
        QColor second = hovered ? QColor(255, 255, 255, 217) : palette().color(QPalette::PlaceholderText);
        p.setPen(second);
        const auto [hintFont, hint] = TextLook::oneLine(sized(font(), 9, QFont::Medium),
                                                        t.hint.isEmpty() ? t.detail : t.hint, int(label.width()));
        p.setFont(hintFont);
        p.drawText(label.adjusted(0, label.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, hint);
        if (m_.touring() && hovered)
            Symbol::draw(p, PillIcons::themeName(QStringLiteral("cursorarrow.click.2")),
                         QRect(int(r.right()) - 16, int(r.bottom()) - 16, 15, 15), Qt::white);
        p.restore();
    };
    for (const Band& b : l.bands) {
        p.save();
        const QString key = QStringLiteral("band:") + groups[b.group].name;
        // The tiles are drawn before the matching restore, so whatever place() does to the painter
        // applies to them as well.
        TrayMotion::place(p, key, b.rect, motion_.in(key));
        p.setPen(QPen(blue, 1.5));
        p.setBrush(palette().color(QPalette::Window));
        p.drawRoundedRect(QRectF(b.rect).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
        const auto& g = groups[b.group];
        Symbol::draw(p, PillIcons::themeName(g.icon), QRect(b.rect.left() + 8, b.rect.top() + 8, 10, 10), deep);
        QFont title = sized(font(), 9.5, QFont::Black);
        title.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        p.setFont(title);
        p.setPen(deep);
        p.drawText(QRect(b.rect.left() + 23, b.rect.top() + 6, inner - 40, 14), Qt::AlignVCenter | Qt::AlignLeft,
                   g.name.toUpper());
        // Tiles carry no group of their own; since the bands do not overlap, containment puts each
        // tile in exactly one of them.
        for (const Tile& tile : l.tiles)
            if (b.rect.contains(tile.rect)) drawTile(tile);
        p.restore();
    }
    bun(p, l.base);
    // The closed base is only 6 px high and has no room for words.
    if (m_.currentStep() >= 1) {
        const QRect label = l.base.adjusted(12, 0, -12, 0);
        QColor white(255, 255, 255, int(0.92 * 255));
        Symbol::draw(p, PillIcons::themeName(QStringLiteral("line.3.horizontal")),
                     QRect(label.left(), label.center().y() - 5, 10, 10), white);
        const QFont mono = [&] {
            QFont f = sized(font(), 9, QFont::Bold);
            f.setStyleHint(QFont::Monospace);
            f.setFamily(QStringLiteral("monospace"));
            return f;
        }();
        const int capWidth = QFontMetrics(mono).horizontalAdvance(QStringLiteral("esc")) + 8;
        const QRect cap(label.right() - capWidth, label.center().y() - 7, capWidth, 14);
        p.setPen(QPen(QColor(255, 255, 255, 128), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(cap).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setFont(mono);
        p.setPen(white);
        p.drawText(cap, Qt::AlignCenter, QStringLiteral("esc"));
        const QFont f = sized(font(), 10.5, QFont::DemiBold);
        p.setFont(f);
        // Begins after the icon and stops 6 px short of the "esc" cap: 22 = 16 + 6.
        const QRect words(label.left() + 16, label.top(), cap.left() - label.left() - 22, label.height());
        const QString context = m_.context().isEmpty() ? QStringLiteral("Parlune") : m_.context();
        p.drawText(words, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(context, Qt::ElideRight, words.width()));
    }
}

std::optional<QString> ArsenalView::tileAt(QPoint at) const {
    // Tests the laid-out rectangle and not the grown one, so highlighting a tile does not change
    // what the pointer hits.
    for (const Tile& t : layout().tiles)
        if (t.rect.contains(at)) return t.id;
    return std::nullopt;
}

void ArsenalView::mouseMoveEvent(QMouseEvent* event) {
    if (m_.touring()) return;
    const auto now = tileAt(event->position().toPoint());
    // Moves within one tile end here, so a highlight the model got in another way stays until the
    // pointer reaches a different tile or leaves this one.
    if (now == under_) return;
    // Leaving first, then entering: the new tile's highlight is never cleared by the old one's leave.
    if (under_) m_.leave(*under_);
    under_ = now;
    if (now) m_.setHovered(now);
}

void ArsenalView::leaveEvent(QEvent*) {
    if (m_.touring() || !under_) return;
    m_.leave(*under_);
    under_.reset();
}

void ArsenalView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const Layout l = layout();
    // The edges take 7 px more above and below.
    if (l.top.adjusted(0, -7, 0, 7).contains(at) || l.base.contains(at)) {
        m_.hide();
        return;
    }
    // Stands after the edge test, so the tray can be closed during a tour while nothing in it can
    // be opened.
    if (m_.touring()) return;
    if (l.today.contains(at)) {
        m_.openToday();
        return;
    }
    // The id of a dimmed tile is passed on too; enabled is not tested here.
    if (const auto id = tileAt(at)) m_.pick(*id);
}

bool ArsenalView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Layout l = layout();
        QString tip;
        // The same areas in the same order as in mousePressEvent(), so outside a tour the tip
        // describes what a click there acts on.
        if (l.top.adjusted(0, -7, 0, 7).contains(help->pos()) || l.base.contains(help->pos()))
            tip = QStringLiteral("Close the pill");
        else if (l.today.contains(help->pos()))
            tip = QStringLiteral("Open your to-do list");
        else if (const auto id = tileAt(help->pos()))
            for (const ArsenalTool& t : m_.tools())
                if (t.id == *id) tip = t.hint.isEmpty() ? t.detail : t.detail + QStringLiteral(" · ") + t.hint;
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
