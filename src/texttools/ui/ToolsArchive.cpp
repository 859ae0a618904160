#include "texttools/ui/ToolsArchive.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/CaptureStore.h"
#include "look/Card.h"
#include "look/Theme.h"
#include "texttools/ToolsModel.h"
#include "texttools/ui/ArchiveRow.h"
#include "texttools/ui/ToolColors.h"
#include "texttools/ui/ToolLabels.h"

namespace {

class ModeDot final : public QWidget {
public:
    ModeDot(ToolsModel& model, QWidget* parent) : QWidget(parent), model_(model) { setFixedSize(9, 9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ToolColors::of(model_.mode()).resolve());
        p.drawEllipse(QRectF(rect()));
    }

private:
    ToolsModel& model_;
};

}  // namespace

ToolsArchive::ToolsArchive(ToolsModel& model, CaptureStore& store, QWidget* parent)
    : QWidget(parent), model_(model), store_(store) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 8, 0, 0);
    layout_->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    dot_ = new ModeDot(model_, this);
    header->addWidget(dot_);
    title_ = ToolLabels::caps(QString(), 11, QFont::DemiBold, 0.6, this);
    header->addWidget(title_);
    count_ = ToolLabels::label(QString(), 11, QFont::Normal, ToolLabels::Tone::tertiary, false, this);
    header->addWidget(count_);
    header->addStretch(1);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setFixedWidth(200);
    search_->setClearButtonEnabled(true);
    header->addWidget(search_);
    layout_->addLayout(header);
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setSearch(text); });
    connect(&store_, &CaptureStore::changed, this, [this] {
        ++storeRevision_;
        refresh();
    });
    refresh();
}

void ToolsArchive::refresh() {
    if (search_->text() != model_.search()) search_->setText(model_.search());
    const ToolMode mode = model_.mode();
    title_->setText(ToolModes::name(mode).toUpper() + QStringLiteral(" ARCHIVE"));
    count_->setText(QString::number(model_.archiveCount()));
    dot_->update();
    const QString key = ToolModes::raw(mode) + u'\n' + model_.search() + u'\n' +
                        (model_.openID() ? model_.openID()->toString() : QString()) + u'\n' +
                        QString::number(storeRevision_);
    if (key == shownKey_) return;
    shownKey_ = key;
    rebuild();
}

void ToolsArchive::rebuild() {
    // A row's own click may be what asked for the new list: the old one goes once that click is over.
    if (card_) {
        card_->hide();
        layout_->removeWidget(card_);
        card_->deleteLater();
    }
    empty_ = nullptr;
    const ToolMode mode = model_.mode();
    const QList<Capture> entries = model_.entries();
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (entries.isEmpty()) {
        empty_ = ToolLabels::label(model_.emptyLine(), 13, QFont::Normal, ToolLabels::Tone::secondary, true, inner);
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setContentsMargins(20, 20, 20, 20);
        column->addWidget(empty_);
    }
    for (int i = 0; i < entries.size(); ++i) {
        const Capture& c = entries[i];
        if (i > 0) column->addWidget(ToolLabels::rule(inner));
        auto* row = new ArchiveRow(c, mode, model_.openID() == c.id,
                                   mode == ToolMode::proofread ? model_.fixCounts().of(c) : 0, inner);
        const QUuid id = c.id;
        connect(row, &ArchiveRow::toggled, this, [this, id] { model_.toggleOpen(id); });
        connect(row, &ArchiveRow::reuse, this, [this, c] { model_.loadBack(c); });
        connect(row, &ArchiveRow::remove, this, [this, id] { store_.remove(id); });
        column->addWidget(row);
    }
    card_ = Card::wrap(inner, this);
    layout_->addWidget(card_);
    card_->show();
}

QList<ArchiveRow*> ToolsArchive::rows() const {
    return card_ ? card_->findChildren<ArchiveRow*>() : QList<ArchiveRow*>();
}
QString ToolsArchive::countText() const { return count_->text(); }
QString ToolsArchive::titleText() const { return title_->text(); }
QString ToolsArchive::emptyText() const { return empty_ ? empty_->text() : QString(); }
