#include "window/ui/ArchiveList.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimeZone>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CaptureStore.h"
#include "core/LiveState.h"
#include "core/RichCopy.h"
#include "nav/ShotsNav.h"
#include "look/Card.h"
#include "look/PageBits.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "vocabulary/VocabStore.h"
#include "window/CaptureFacts.h"
#include "window/HomeArchive.h"
#include "window/ui/CaptureRow.h"

namespace {

using namespace CaptureRowLook;

constexpr int groupGap = 22, labelGap = 8, chevronWidth = 12, copyWidth = 16, bodyLinesMax = 3;
const QColor misheardRed(0xE5, 0x48, 0x4D);

QFont bodyFont() { return TextLook::font(14); }
QFont timeFont() { return TextLook::font(12); }
QFont factFont() { return TextLook::font(11); }
QFont labelFont() { return TextLook::caps(11, QFont::DemiBold); }

int bodyWidth(int rowWidth) { return std::max(40, rowWidth - 2 * padX - timeWidth - 2 * spacing - chevronWidth); }

// Ranges of `text` holding one of `words`, in any letter case: the possibly misheard words.
QList<QTextLayout::FormatRange> marks(const QString& text, const QStringList& words) {
    QList<QTextLayout::FormatRange> out;
    QTextCharFormat format;
    format.setForeground(misheardRed);
    QColor back = misheardRed;
    back.setAlphaF(0.12);
    format.setBackground(back);
    format.setFontUnderline(true);
    format.setUnderlineColor(misheardRed);
    for (const QString& word : words) {
        if (word.isEmpty()) continue;
        for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive))
            out << QTextLayout::FormatRange{int(at), int(word.size()), format};
    }
    return out;
}

// Ranges of the practised words, on their use count's colour in bold black.
QList<QTextLayout::FormatRange> marks(const QList<WordMark>& practised) {
    QList<QTextLayout::FormatRange> out;
    QTextCharFormat format;
    format.setForeground(Qt::black);
    format.setFont(TextLook::font(14, QFont::Bold));
    for (const WordMark& mark : practised) {
        const auto [red, green, blue] = VocabStore::markColour(mark.nth);
        format.setBackground(QColor::fromRgbF(red, green, blue));
        out << QTextLayout::FormatRange{int(mark.from), int(mark.length), format};
    }
    return out;
}

// The rest of `shown` from `start` as one line of `width` with its marks, cut with an ellipsis where it
// does not fit.
void drawCutLine(QPainter& p, const QString& shown, const QList<QTextLayout::FormatRange>& formats, int start,
                 const QPointF& at, int width) {
    const QString rest = shown.mid(start).replace(QChar::LineSeparator, u' ');
    auto laidOut = [&](QTextLayout& layout, int length) {
        QList<QTextLayout::FormatRange> own;
        for (QTextLayout::FormatRange f : formats) {
            const int from = std::max(f.start - start, 0), to = std::min(f.start + f.length - start, length);
            if (to <= from) continue;
            f.start = from;
            f.length = to - from;
            own << f;
        }
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setFormats(own);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        return line;
    };
    QTextLayout whole(rest, bodyFont());
    const QTextLine line = laidOut(whole, int(rest.size()));
    if (line.naturalTextWidth() <= width) {
        whole.draw(&p, at);
        return;
    }
    const QString ellipsis(QChar(0x2026));
    const double room = width - QFontMetricsF(bodyFont()).horizontalAdvance(ellipsis);
    // Where the ellipsis goes: the last character boundary that still leaves it room.
    int cut = line.xToCursor(room, QTextLine::CursorBetweenCharacters);
    while (cut > 0 && line.cursorToX(cut) > room) cut = whole.previousCursorPosition(cut);
    QTextLayout shortened(rest.left(cut) + ellipsis, bodyFont());
    laidOut(shortened, cut);
    shortened.draw(&p, at);
}

// The body laid out in at most `lines` lines of `width`, the last one cut with an ellipsis. The
// misheard marks go over the practised ones.
void drawBody(QPainter& p, const QString& text, const QList<WordMark>& practised, const QStringList& unsure,
              const QRect& box, int lines, const QColor& colour) {
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, bodyFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(marks(practised) + marks(shown, unsure));
    layout.beginLayout();
    double y = 0;
    int made = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (++made == lines) break;
    }
    layout.endLayout();
    p.save();
    p.setPen(colour);
    p.setClipRect(box);
    const int count = layout.lineCount();
    for (int i = 0; i < count; ++i) {
        QTextLine line = layout.lineAt(i);
        const bool cut = i == count - 1 && line.textStart() + line.textLength() < shown.size();
        if (!cut) {
            line.draw(&p, box.topLeft());
            continue;
        }
        drawCutLine(p, shown, layout.formats(), line.textStart(), QPointF(box.left(), box.top() + line.y()),
                    box.width());
    }
    p.restore();
}

// The part of a group's card one row covers: the top corners round on the first row, the bottom ones
// on the last.
QPainterPath cardPiece(const QRectF& rect, bool first, bool last) {
    const double r = Card::radius;
    const QRectF whole = rect.adjusted(0, first ? 0 : -2 * r, 0, last ? 0 : 2 * r);
    QPainterPath path;
    path.addRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    return path;
}

}  // namespace

ArchiveList::ArchiveList(CaptureStore& store, WordStore& words, LiveState& live, QWidget* parent)
    : QWidget(parent), store_(store), words_(words), live_(live) {
    const QFontMetrics body(bodyFont());
    // Prose averages a little wider than the font's average character.
    metrics_ = {body.averageCharWidth() * 1.1, body.lineSpacing(), QFontMetrics(factFont()).height(),
                QFontMetrics(timeFont()).height(), QFontMetrics(labelFont()).height()};
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (!store_.captures().isEmpty()) firstId_ = store_.captures().first().id;
    connect(&store_, &CaptureStore::changed, this, &ArchiveList::storeChanged);
    connect(&VocabStore::shared(), &VocabStore::changed, this, [this] {
        dropMarks();
        update();
    });
    rebuild();
}

void ArchiveList::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    rebuild();
}

void ArchiveList::storeChanged() {
    days_.reset();  // a capture more or less, or a changed time
    dropMarks();  // a capture more or less changes the use counts
    // A new capture at the front (or the first one gone) opens the new first row, unless a write-up is
    // still running.
    const std::optional<QUuid> first =
        store_.captures().isEmpty() ? std::nullopt : std::optional<QUuid>(store_.captures().first().id);
    if (first != firstId_) {
        firstId_ = first;
        if (!live_.processing()) expanded_ = first;
    }
    rebuild();
}

void ArchiveList::dropMarks() {
    uses_.reset();
    practised_.clear();
}

void ArchiveList::toggle(const QUuid& id) {
    expanded_ = expanded_ == id ? std::nullopt : std::optional<QUuid>(id);
    rebuild();
}

void ArchiveList::rebuild() {
    const QList<Capture>& all = store_.captures();
    const QList<qsizetype> rows = HomeArchive::filtered(all, query_);
    // The days are worked out once for the archive as it stands, not at every key typed into the search.
    const QDateTime now = Clock::shared().now();
    if (!days_ || days_->label.size() != all.size() ||
        days_->today != HomeArchive::dayOf(now, QTimeZone::systemTimeZone()))
        days_ = HomeArchive::days(all, now);
    const QList<HomeArchive::DayGroup> groups = HomeArchive::groups(*days_, rows);
    items_.clear();
    for (const HomeArchive::DayGroup& group : groups) {
        items_.append(Item{Item::heading, group.label});
        for (qsizetype i = 0; i < group.rows.size(); ++i) {
            Item row{Item::row, {}};
            row.capture = group.rows[i];
            row.first = i == 0;
            row.last = i == group.rows.size() - 1;
            const Capture& c = all[row.capture];
            const QString& body = c.text.isEmpty() ? c.raw : c.text;
            row.chars = int(std::min<qsizetype>(body.size(), 600));
            row.breaks = int(QStringView(body).left(600).count(u'\n'));
            items_.append(row);
        }
    }
    // The open row's widget lives while its capture is listed and open.
    bool openListed = false;
    if (expanded_)
        for (const Item& item : std::as_const(items_))
            if (item.kind == Item::row && all[item.capture].id == *expanded_) {
                openListed = true;
                if (open_ && open_->id() == *expanded_)
                    open_->refresh(all[item.capture]);
                else {
                    if (open_) open_->deleteLater();
                    const QUuid id = *expanded_;
                    open_ = new CaptureRow(
                        store_, words_, all[item.capture], [this, id] { toggle(id); }, this);
                    open_->installEventFilter(this);
                    open_->show();
                }
                break;
            }
    if (!openListed && open_) {
        open_->hide();
        open_->deleteLater();
        open_ = nullptr;
    }
    hover_ = -1;
    laidOutWidth_ = -1;
    relayout();
    emit listChanged();
}

int ArchiveList::rowHeight(const Item& item, int width) const {
    // The body's lines are judged from its length at the font's average character width, not measured:
    // measuring 10,000 texts would cost more than the whole page may take. The painter keeps to these
    // lines and cuts the last one with an ellipsis.
    const double perLine = std::max(1.0, double(bodyWidth(width)) / metrics_.averageWidth);
    int lines = std::clamp(int(std::ceil(double(item.chars) / perLine)), 1, bodyLinesMax);
    lines = std::min(bodyLinesMax, lines + item.breaks);
    const int column = lines * metrics_.bodyLine + 4 + metrics_.factHeight + 4;
    return 2 * padY + std::max(metrics_.timeHeight + 1, column);
}

void ArchiveList::relayout() {
    const int w = width();
    laidOutWidth_ = w;
    int y = 0;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.kind == Item::heading) {
            if (i > 0) y += groupGap;
            item.y = y;
            item.h = metrics_.labelHeight + labelGap;
        } else {
            item.y = y;
            const Capture& c = store_.captures()[item.capture];
            if (open_ && c.id == open_->id())
                item.h = open_->hasHeightForWidth() ? open_->heightForWidth(w) : open_->sizeHint().height();
            else
                item.h = rowHeight(item, w) + (item.first ? 0 : 1);  // the rule above every row but the first
        }
        y += item.h;
    }
    if (height_ != y) {
        height_ = y;
        updateGeometry();
    }
    placeOpenRow();
    update();
}

void ArchiveList::placeOpenRow() {
    if (!open_) return;
    for (const Item& item : std::as_const(items_))
        if (item.kind == Item::row && store_.captures()[item.capture].id == open_->id()) {
            const int rule = item.first ? 0 : 1;
            open_->setGeometry(0, item.y + rule, width(), item.h - rule);
            return;
        }
}

int ArchiveList::heightForWidth(int width) const {
    if (width == laidOutWidth_) return height_;
    int y = 0;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (item.kind == Item::heading)
            y += (i > 0 ? groupGap : 0) + metrics_.labelHeight + labelGap;
        else {
            const Capture& c = store_.captures()[item.capture];
            if (open_ && c.id == open_->id())
                y += open_->heightForWidth(width);
            else
                y += rowHeight(item, width) + (item.first ? 0 : 1);
        }
    }
    return y;
}

QSize ArchiveList::sizeHint() const { return QSize(600, height_); }

void ArchiveList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() != laidOutWidth_) relayout();
}

bool ArchiveList::eventFilter(QObject* watched, QEvent* event) {
    // The open row grew or shrank (a card came or went): the rows below move.
    if (watched == open_ && event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::eventFilter(watched, event);
}

int ArchiveList::itemAt(int y) const {
    auto it = std::upper_bound(items_.cbegin(), items_.cend(), y, [](int v, const Item& item) { return v < item.y; });
    if (it == items_.cbegin()) return -1;
    const int index = int(std::distance(items_.cbegin(), it)) - 1;
    const Item& item = items_[index];
    return y < item.y + item.h ? index : -1;
}

void ArchiveList::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    int start = itemAt(exposed.top());
    if (start < 0) {
        auto it = std::upper_bound(items_.cbegin(), items_.cend(), exposed.top(),
                                   [](int v, const Item& item) { return v < item.y; });
        start = std::max(0, int(std::distance(items_.cbegin(), it)) - 1);
    }
    const QList<Capture>& all = store_.captures();
    for (int i = start; i < items_.size() && items_[i].y <= exposed.bottom(); ++i) {
        const Item& item = items_[i];
        const QRect rect(0, item.y, width(), item.h);
        if (item.kind == Item::heading) {
            p.setFont(labelFont());
            p.setPen(TextLook::secondary(this));
            p.drawText(rect.adjusted(0, 0, 0, -labelGap), Qt::AlignLeft | Qt::AlignVCenter, item.text.toUpper());
            continue;
        }
        const QPainterPath piece = cardPiece(rect, item.first, item.last);
        p.save();
        p.setClipRect(rect);
        p.fillPath(piece, Theme::card().resolve());
        p.setPen(QPen(Theme::line().resolve(), 1));
        p.drawPath(piece);
        p.restore();
        if (!item.first) p.fillRect(QRect(0, item.y, width(), 1), Theme::line().resolve());
        if (open_ && all[item.capture].id == open_->id()) continue;
        paintRow(p, item, rect.adjusted(0, item.first ? 0 : 1, 0, 0), i == hover_);
    }
}

void ArchiveList::paintRow(QPainter& p, const Item& item, const QRect& rect, bool hovered) const {
    const Capture& c = store_.captures()[item.capture];
    if (hovered) {
        QColor tint = Theme::canvas().resolve();
        tint.setAlphaF(0.6);
        p.save();
        p.setClipRect(rect);
        p.fillPath(cardPiece(rect, item.first, item.last), tint);
        p.restore();
    }
    const QColor primary = TextLook::primary(this), secondary = TextLook::secondary(this);
    const int left = rect.left() + padX, top = rect.top() + padY;
    p.setFont(timeFont());
    p.setPen(secondary);
    p.drawText(QRect(left, top + 1, timeWidth, QFontMetrics(timeFont()).height()), Qt::AlignLeft, time(c));

    const int bodyLeft = left + timeWidth + spacing;
    const int bw = bodyWidth(rect.width()) - (hovered ? copyWidth + spacing : 0);
    const QFontMetrics body(bodyFont());
    const int bodyHeight = rect.height() - 2 * padY - 8 - QFontMetrics(factFont()).height();
    const int lines = std::clamp(bodyHeight / body.lineSpacing(), 1, bodyLinesMax);
    const QString& text = CaptureFacts::body(c);
    auto marked = practised_.constFind(c.id);
    if (marked == practised_.cend()) {
        if (!uses_) uses_.emplace(VocabStore::shared().data().learning, store_.captures());
        marked = practised_.insert(c.id, uses_->highlighted(c, text));
    }
    drawBody(p, text, *marked, c.unsure.value_or(QStringList()), QRect(bodyLeft, top, bw, lines * body.lineSpacing()),
             lines, primary);

    const int factTop = top + lines * body.lineSpacing() + 4;
    p.setFont(factFont());
    p.setPen(secondary);
    const QFontMetrics fact(factFont());
    int x = bodyLeft;
    for (const QString& piece : facts(c)) {
        p.drawText(QPoint(x, factTop + fact.ascent()), piece);
        x += fact.horizontalAdvance(piece) + 6;
    }
    if (const auto badge = CaptureFacts::badge(c)) {
        const QString text = QStringLiteral("⚠ ") + *badge;
        const QRect box(x, factTop - 1, fact.horizontalAdvance(text) + 12, fact.height() + 2);
        p.setPen(QPen(misheardRed, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(box).adjusted(0.6, 0.6, -0.6, -0.6), box.height() / 2.0, box.height() / 2.0);
        p.drawText(box, Qt::AlignCenter, text);
    }
    if (hovered) Symbol::draw(p, QStringLiteral("edit-copy"), copyButtonRect(c.id), secondary);
    p.setPen(TextLook::tertiary(this));
    p.setFont(factFont());
    p.drawText(QRect(rect.right() - padX - chevronWidth, top + 2, chevronWidth, fact.height()), Qt::AlignCenter,
               QStringLiteral("⌄"));
}

QRect ArchiveList::rowRect(const QUuid& id) const {
    for (const Item& item : items_)
        if (item.kind == Item::row && store_.captures()[item.capture].id == id)
            return QRect(0, item.y, width(), item.h);
    return {};
}

QRect ArchiveList::copyButtonRect(const QUuid& id) const {
    const QRect row = rowRect(id);
    if (row.isEmpty()) return {};
    return QRect(row.right() - padX - chevronWidth - spacing - copyWidth, row.top() + padY, copyWidth, copyWidth);
}

void ArchiveList::mouseMoveEvent(QMouseEvent* event) {
    int index = itemAt(int(event->position().y()));
    if (index >= 0 &&
        (items_[index].kind != Item::row || (open_ && store_.captures()[items_[index].capture].id == open_->id())))
        index = -1;
    if (index != hover_) {
        hover_ = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ArchiveList::leaveEvent(QEvent* event) {
    hover_ = -1;
    update();
    QWidget::leaveEvent(event);
}

bool ArchiveList::onShownCopy(int index, const QPoint& at) const {
    // The button is drawn only on the hovered row.
    return index >= 0 && index == hover_ && copyButtonRect(store_.captures()[items_[index].capture].id).contains(at);
}

std::optional<QUuid> ArchiveList::closedRowAt(int index) const {
    if (index < 0 || items_[index].kind != Item::row) return std::nullopt;
    const QUuid id = store_.captures()[items_[index].capture].id;
    if (open_ && open_->id() == id) return std::nullopt;  // the open row's own widgets take its clicks
    return id;
}

void ArchiveList::mousePressEvent(QMouseEvent* event) {
    pressed_.reset();
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    const int index = itemAt(at.y());
    if (const auto id = closedRowAt(index)) pressed_ = Press{*id, onShownCopy(index, at)};
}

void ArchiveList::mouseReleaseEvent(QMouseEvent* event) {
    // A tap is a press and a release on the same row; a release that comes from a drag elsewhere is none.
    const std::optional<Press> press = std::exchange(pressed_, std::nullopt);
    if (event->button() != Qt::LeftButton || !press) return;
    const QPoint at = event->position().toPoint();
    const int index = itemAt(at.y());
    if (closedRowAt(index) != press->row) return;
    const bool onCopy = onShownCopy(index, at);
    if (press->onCopy || onCopy) {
        if (press->onCopy && onCopy)
            RichCopy::copy(store_.captures()[items_[index].capture].text);  // the finished text, even when empty
        return;
    }
    toggle(press->row);
}

bool ArchiveList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = itemAt(help->pos().y());
        if (index >= 0 && items_[index].kind == Item::row) {
            const Capture& c = store_.captures()[items_[index].capture];
            if (index == hover_ && copyButtonRect(c.id).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QStringLiteral("Copy"), this);
                return true;
            }
            if (CaptureFacts::badge(c)) {
                QToolTip::showText(help->globalPos(), PageBits::plainTip(CaptureFacts::badgeHelp(c)), this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

int ArchiveList::groupCount() const {
    return int(std::count_if(items_.cbegin(), items_.cend(), [](const Item& i) { return i.kind == Item::heading; }));
}

QStringList ArchiveList::labels() const {
    QStringList out;
    for (const Item& item : items_)
        if (item.kind == Item::heading) out << item.text;
    return out;
}

QList<QUuid> ArchiveList::listed() const {
    QList<QUuid> out;
    for (const Item& item : items_)
        if (item.kind == Item::row) out << store_.captures()[item.capture].id;
    return out;
}
