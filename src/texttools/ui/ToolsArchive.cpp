/*
 * Builds the archive panel of the tools page and keeps its header, search field and list in step
 * with the model and the store. The user's actions go out to the model or the store, and what is
 * shown comes back through refresh(). The store's changes call refresh() from here, while changes
 * in the model reach it through the page that owns the panel. A text key made of what the list
 * depends on lets refresh() skip listing the same rows again.
 */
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
#include "texttools/ui/ArchiveView.h"
#include "texttools/ui/ToolColors.h"
#include "texttools/ui/ToolLabels.h"

namespace {

// A 9 by 9 dot that asks the model for the mode's colour on each paint, so update() is enough to
// recolour it after a mode switch.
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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(10);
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
    search_->setAccessibleName(QStringLiteral("Search the archive"));
    search_->setFixedWidth(200);
    search_->setClearButtonEnabled(true);
    header->addWidget(search_);
    layout->addLayout(header);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    empty_ = ToolLabels::label(QString(), 13, QFont::Normal, ToolLabels::Tone::secondary, true, inner);
    empty_->setAlignment(Qt::AlignCenter);
    // The label's own margin: a frame's contents margins go when it is polished while still smaller.
    empty_->setMargin(20);
    column->addWidget(empty_);
    list_ = new ArchiveView(model_.fixCounts(), inner);
    column->addWidget(list_);
    card_ = Card::wrap(inner, this);
    layout->addWidget(card_);

    // textEdited comes from the user's own edits, not from setText(), so a search text filled in
    // by refresh() is not sent back to the model.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setSearch(text); });
    connect(list_, &ArchiveView::toggled, this, [this](const QUuid& id) { model_.toggleOpen(id); });
    connect(list_, &ArchiveView::reuse, this, [this](const Capture& c) { model_.loadBack(c); });
    connect(list_, &ArchiveView::remove, this, [this](const QUuid& id) { store_.remove(id); });
    connect(&store_, &CaptureStore::changed, this, [this] {
        // After a store change the entries can differ although mode, search and open row are the
        // same; this raised number is what makes the key in refresh() differ.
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
    // The first call always lists: the key holds at least three line breaks, while shownKey_
    // starts empty. Title, count and dot are set before the check, so they follow even when the
    // list stays as it is.
    const QString key = ToolModes::raw(mode) + u'\n' + model_.search() + u'\n' +
                        (model_.openID() ? model_.openID()->toString() : QString()) + u'\n' +
                        QString::number(storeRevision_);
    if (key == shownKey_) return;
    shownKey_ = key;
    const QList<Capture> entries = model_.entries();
    list_->setEntries(entries, mode, model_.openID());
    list_->setVisible(!entries.isEmpty());
    empty_->setVisible(entries.isEmpty());
    empty_->setText(entries.isEmpty() ? model_.emptyLine() : QString());
}

QString ToolsArchive::countText() const { return count_->text(); }
QString ToolsArchive::titleText() const { return title_->text(); }
QString ToolsArchive::emptyText() const { return empty_->text(); }
