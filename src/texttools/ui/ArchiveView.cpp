#include "texttools/ui/ArchiveView.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "core/RichCopy.h"
#include "look/Theme.h"
#include "texttools/ArchiveText.h"
#include "texttools/ui/ArchiveRow.h"

namespace {

constexpr int ruleHeight = 1;

int ruleAbove(int row) { return row > 0 ? ruleHeight : 0; }

}  // namespace

class ArchiveView::Model final : public QAbstractListModel {
public:
    struct Row {
        Capture c;
        QString headline;
        int advance;
        mutable std::optional<QString> facts;
    };

    using QAbstractListModel::QAbstractListModel;

    void reset(const QList<Capture>& entries, ToolMode mode) {
        beginResetModel();
        rows_.clear();
        rows_.reserve(entries.size());
        for (const Capture& c : entries) {
            QString headline = ArchiveHeader::headline(c, mode);
            const int advance = ArchiveHeader::advance(headline);
            rows_.push_back(Row{c, std::move(headline), advance, std::nullopt});
        }
        endResetModel();
    }
    const Row& row(int i) const { return rows_[size_t(i)]; }
    int size() const { return int(rows_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= size()) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return rows_[size_t(index.row())].headline;
        return {};
    }

private:
    std::vector<Row> rows_;
};

namespace {

// Paints the closed rows and sizes every row; the open row's widget covers its row below the rule.
class Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(ArchiveView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        view_->paintRow(*p, index.row(), option.rect);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = view_->viewport()->width();
        return QSize(width, view_->rowHeight(index.row(), width));
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        editor->setGeometry(option.rect.adjusted(0, ruleAbove(index.row()), 0, 0));
    }
    // The open row is a widget of its own: its keys are its buttons', not an editor's.
    bool eventFilter(QObject*, QEvent*) override { return false; }

private:
    ArchiveView* view_;
};

}  // namespace

ArchiveView::ArchiveView(FixCounts& counts, QWidget* parent)
    : QListView(parent), counts_(counts), model_(new Model(this)) {
    setModel(model_);
    setItemDelegate(new Delegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    // Rows are laid out again when the width changes: a headline may take one line more or less.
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

void ArchiveView::setEntries(const QList<Capture>& entries, ToolMode mode, const std::optional<QUuid>& open) {
    mode_ = mode;
    // The old open row goes once the event that asked for the new list is over (it may be its own click).
    model_->reset(entries, mode);
    openRow_ = nullptr;
    openIndex_ = -1;
    for (int i = 0; open && i < model_->size(); ++i)
        if (model_->row(i).c.id == *open) openIndex_ = i;
    if (openIndex_ >= 0) {
        const Capture& c = model_->row(openIndex_).c;
        const int fixes = mode == ToolMode::proofread ? counts_.of(c) : 0;
        openRow_ = new ArchiveRow(c, mode, fixes);
        const QUuid id = c.id;
        connect(openRow_, &ArchiveRow::toggled, this, [this, id] { emit toggled(id); });
        connect(openRow_, &ArchiveRow::reuse, this, [this, c] { emit reuse(c); });
        connect(openRow_, &ArchiveRow::remove, this, [this, id] { emit remove(id); });
        setIndexWidget(model_->index(openIndex_), openRow_);
    }
    hover_ = -1;
    if (viewport()->underMouse()) setHover(indexAt(viewport()->mapFromGlobal(QCursor::pos())).row());
    hfwWidth_ = -1;
    updateGeometry();
}

int ArchiveView::count() const { return model_->size(); }
const Capture& ArchiveView::capture(int row) const { return model_->row(row).c; }
QString ArchiveView::headline(int row) const { return model_->row(row).headline; }

QString ArchiveView::facts(int row) const {
    const Model::Row& r = model_->row(row);
    if (!r.facts) r.facts = ArchiveText::facts(r.c, mode_, mode_ == ToolMode::proofread ? counts_.of(r.c) : 0);
    return *r.facts;
}

QRect ArchiveView::rowRect(int row) const { return visualRect(model_->index(row)); }

QRect ArchiveView::copyRect(int row) const {
    return ArchiveHeader::copyRect(rowRect(row).adjusted(0, ruleAbove(row), 0, 0));
}

int ArchiveView::rowHeight(int row, int width) const {
    if (row == openIndex_ && openRow_) return ruleAbove(row) + openRow_->heightForWidth(width);
    return ruleAbove(row) + ArchiveHeader::height(model_->row(row).advance, width);
}

int ArchiveView::heightForWidth(int width) const {
    if (width != hfwWidth_) {
        int height = 0;
        for (int i = 0; i < model_->size(); ++i) height += rowHeight(i, width);
        hfwWidth_ = width;
        hfwHeight_ = height;
    }
    return hfwHeight_;
}

QSize ArchiveView::sizeHint() const { return QSize(600, heightForWidth(width() > 0 ? width() : 600)); }
QSize ArchiveView::minimumSizeHint() const { return QSize(200, 0); }

void ArchiveView::paintRow(QPainter& p, int row, const QRect& rect) const {
    if (row > 0) p.fillRect(QRect(rect.left(), rect.top(), rect.width(), ruleHeight), Theme::line().resolve());
    if (row == openIndex_) return;
    const QRect header = rect.adjusted(0, ruleAbove(row), 0, 0);
    const Model::Row& r = model_->row(row);
    ArchiveHeader::paint(p, header, mode_, {r.headline, facts(row), ArchiveText::byVoice(r.c.raw)}, false,
                         hover_ == row, this);
    if (hasFocus() && currentIndex().row() == row) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.6f);
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(header).adjusted(2, 2, -2, -2), 6, 6);
        p.restore();
    }
}

void ArchiveView::setHover(int row) {
    if (row == openIndex_) row = -1;
    if (row == hover_) return;
    const int was = hover_;
    hover_ = row;
    if (was >= 0 && was < count()) viewport()->update(rowRect(was));
    if (row >= 0) viewport()->update(rowRect(row));
}

void ArchiveView::mousePressEvent(QMouseEvent* event) {
    // A press chooses nothing: the release opens the row or copies.
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    event->accept();
}

void ArchiveView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void ArchiveView::mouseMoveEvent(QMouseEvent* event) { setHover(indexAt(event->position().toPoint()).row()); }

void ArchiveView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const int row = indexAt(at).row();
    if (row < 0 || row == openIndex_ || at.y() < rowRect(row).top() + ruleAbove(row)) return;
    if (hover_ == row && copyRect(row).contains(at)) {
        RichCopy::copy(capture(row).text);
        return;
    }
    emit toggled(capture(row).id);
}

void ArchiveView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (const int row = currentIndex().row(); row >= 0) {
                emit toggled(capture(row).id);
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
void ArchiveView::wheelEvent(QWheelEvent* event) { event->ignore(); }

bool ArchiveView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Leave:
            setHover(-1);
            break;
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            if (hover_ >= 0 && copyRect(hover_).contains(help->pos()))
                QToolTip::showText(help->globalPos(), QStringLiteral("Copy the result"), viewport());
            else
                QToolTip::hideText();
            return true;
        }
        default:
            break;
    }
    return QListView::viewportEvent(event);
}
