#include "texttools/ui/PaintedRows.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "look/Theme.h"

class PaintedRows::Model final : public QAbstractListModel {
public:
    explicit Model(PaintedRows* view) : QAbstractListModel(view), view_(view) {}

    void reset(int count) {
        beginResetModel();
        count_ = count;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= count_) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return view_->rowText(index.row());
        return {};
    }

private:
    PaintedRows* view_;
    int count_ = 0;
};

namespace {

class Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(PaintedRows* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        view_->paintRow(*p, index.row(), option.rect);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = view_->viewport()->width();
        return QSize(width, view_->rowHeight(index.row(), width));
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        editor->setGeometry(option.rect.adjusted(0, PaintedRows::ruleAbove(index.row()), 0, 0));
    }
    // The open row is a widget of its own: its keys are its buttons', not an editor's.
    bool eventFilter(QObject*, QEvent*) override { return false; }

private:
    PaintedRows* view_;
};

}  // namespace

PaintedRows::PaintedRows(QWidget* parent) : QListView(parent), model_(new Model(this)) {
    setModel(model_);
    setItemDelegate(new Delegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    // Rows are laid out again when the width changes: a row's text may take one line more or less.
    setWordWrap(true);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
}

void PaintedRows::setRows(int count, int open, QWidget* openWidget) {
    model_->reset(count);
    openIndex_ = open >= 0 && open < count && openWidget ? open : -1;
    openWidget_ = openIndex_ >= 0 ? openWidget : nullptr;
    if (openWidget_) {
        // Inside a list's viewport a widget would take the base's text colours, not its labels' own.
        openWidget_->setBackgroundRole(QPalette::Window);
        setIndexWidget(model_->index(openIndex_), openWidget_);
    } else if (openWidget) {
        openWidget->deleteLater();
    }
    hover_ = -1;
    if (viewport()->underMouse()) setHover(indexAt(viewport()->mapFromGlobal(QCursor::pos())).row());
    hfwWidth_ = -1;
    updateGeometry();
}

int PaintedRows::count() const { return model_->rowCount(); }

QRect PaintedRows::rowRect(int row) const { return visualRect(model_->index(row)); }

int PaintedRows::rowHeight(int row, int width) const {
    if (row == openIndex_) return ruleAbove(row) + openWidget_->heightForWidth(width);
    return ruleAbove(row) + closedHeight(row, width);
}

int PaintedRows::heightForWidth(int width) const {
    if (width != hfwWidth_) {
        int height = 0;
        for (int i = 0; i < count(); ++i) height += rowHeight(i, width);
        hfwWidth_ = width;
        hfwHeight_ = height;
    }
    return hfwHeight_;
}

QSize PaintedRows::sizeHint() const { return QSize(600, heightForWidth(width() > 0 ? width() : 600)); }
QSize PaintedRows::minimumSizeHint() const { return QSize(200, 0); }

void PaintedRows::paintRow(QPainter& p, int row, const QRect& rect) const {
    if (row > 0) p.fillRect(QRect(rect.left(), rect.top(), rect.width(), ruleHeight), Theme::line().resolve());
    if (row == openIndex_) return;
    const QRect body = rect.adjusted(0, ruleAbove(row), 0, 0);
    paintClosed(p, row, body, hover_ == row);
    if (hasFocus() && currentIndex().row() == row) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.6f);
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(body).adjusted(2, 2, -2, -2), 6, 6);
        p.restore();
    }
}

bool PaintedRows::clickedAt(int, const QPoint&) { return false; }
QString PaintedRows::toolTipAt(int, const QPoint&) const { return {}; }

void PaintedRows::setHover(int row) {
    if (row == openIndex_) row = -1;
    if (row == hover_) return;
    const int was = hover_;
    hover_ = row;
    if (was >= 0 && was < count()) viewport()->update(rowRect(was));
    if (row >= 0) viewport()->update(rowRect(row));
}

void PaintedRows::mousePressEvent(QMouseEvent* event) {
    // A press chooses nothing: the release opens the row.
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    event->accept();
}

void PaintedRows::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void PaintedRows::mouseMoveEvent(QMouseEvent* event) { setHover(indexAt(event->position().toPoint()).row()); }

void PaintedRows::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const int row = indexAt(at).row();
    if (row < 0 || row == openIndex_ || at.y() < rowRect(row).top() + ruleAbove(row)) return;
    if (clickedAt(row, at)) return;
    emit chosen(row);
}

void PaintedRows::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (const int row = currentIndex().row(); row >= 0) {
                emit chosen(row);
                return;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            QListView::keyPressEvent(event);
            viewport()->update();
            return;
        default:
            break;
    }
    event->ignore();
}

// The list shows all its rows: the wheel scrolls the page around it.
void PaintedRows::wheelEvent(QWheelEvent* event) { event->ignore(); }

bool PaintedRows::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Leave:
            setHover(-1);
            break;
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            const int row = indexAt(help->pos()).row();
            const QString tip = row >= 0 && row != openIndex_ ? toolTipAt(row, help->pos()) : QString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, viewport());
            return true;
        }
        default:
            break;
    }
    return QListView::viewportEvent(event);
}
