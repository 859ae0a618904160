#include "pill/ui/ToolKeyRecorder.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "look/KeyCap.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "pill/ToolKeyRecording.h"
#include "pill/ToolKeys.h"

namespace {
QPushButton* small(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(TextLook::font(11));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

ToolKeyRecorder::ToolKeyRecorder(const QString& id, QWidget* parent)
    : QWidget(parent), r_(new ToolKeyRecording(id, this)) {
    hold_ = new KeyHold(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);

    chip_ = RecorderLook::chip(this);
    row->addWidget(chip_);
    cancel_ = small(QStringLiteral("Cancel"), this);
    row->addWidget(cancel_);

    capsRow_ = new QWidget(this);
    capsLayout_ = new QHBoxLayout(capsRow_);
    capsLayout_->setContentsMargins(0, 0, 0, 0);
    capsLayout_->setSpacing(3);
    row->addWidget(capsRow_);
    kind_ = new QLabel(this);
    kind_->setFont(TextLook::font(11));
    TextLook::setColor(kind_, TextLook::secondary(this));
    row->addWidget(kind_);
    none_ = new QLabel(QStringLiteral("None"), this);
    none_->setFont(TextLook::font(12));
    TextLook::setColor(none_, TextLook::secondary(this));
    row->addWidget(none_);
    set_ = small(QString(), this);
    row->addWidget(set_);
    clear_ = new QPushButton(this);
    clear_->setFlat(true);
    clear_->setIcon(Symbol::icon(QStringLiteral("edit-clear-symbolic")));
    clear_->setToolTip(QStringLiteral("No shortcut"));
    clear_->setAccessibleName(QStringLiteral("No shortcut"));
    clear_->setCursor(Qt::PointingHandCursor);
    row->addWidget(clear_);
    col->addLayout(row);

    warning_ = RecorderLook::warning(260, this);
    col->addWidget(warning_, 0, Qt::AlignRight);

    connect(set_, &QPushButton::clicked, r_, &ToolKeyRecording::start);
    connect(cancel_, &QPushButton::clicked, r_, &ToolKeyRecording::stop);
    connect(clear_, &QPushButton::clicked, r_, &ToolKeyRecording::clear);
    connect(r_, &ToolKeyRecording::changed, this, &ToolKeyRecorder::refresh);
    refresh();
}

QStringList ToolKeyRecorder::caps() const {
    QStringList out;
    if (!capsRow_->isVisibleTo(this)) return out;
    for (KeyCap* cap : capsRow_->findChildren<KeyCap*>(QString(), Qt::FindDirectChildrenOnly)) out << cap->label();
    return out;
}

QString ToolKeyRecorder::kind() const { return kind_->isVisibleTo(this) ? kind_->text() : QString(); }
QString ToolKeyRecorder::chip() const { return chip_->isVisibleTo(this) ? chip_->text() : QString(); }
QString ToolKeyRecorder::warning() const { return warning_->isVisibleTo(this) ? warning_->text() : QString(); }

void ToolKeyRecorder::refresh() {
    const bool recording = r_->recording();
    const QString& raw = r_->raw();
    chip_->setVisible(recording);
    cancel_->setVisible(recording);
    if (recording) {
        const QStringList held = ToolKeys::modCaps(r_->held());
        chip_->setText(held.isEmpty() ? QStringLiteral("Do the shortcut…") : TalkKey::written(held));
    }
    const bool has = !recording && !raw.isEmpty();
    for (KeyCap* cap : capsRow_->findChildren<KeyCap*>(QString(), Qt::FindDirectChildrenOnly)) delete cap;
    if (has)
        for (const QString& c : ToolKeys::caps(raw)) capsLayout_->addWidget(new KeyCap(c, capsRow_));
    capsRow_->setVisible(has);
    const auto parsed = ToolKeys::parse(raw);
    kind_->setVisible(has && parsed);
    if (parsed)
        kind_->setText(parsed->kind == QLatin1String("twice") ? QStringLiteral("twice") : QStringLiteral("together"));
    none_->setVisible(!recording && raw.isEmpty());
    set_->setVisible(!recording);
    set_->setText(has ? QStringLiteral("Change") : QStringLiteral("Set"));
    clear_->setVisible(has);
    // A refusal just made comes first; otherwise a stored shortcut another tool keeps says so.
    const std::optional<QString> warning = r_->warning() ? r_->warning() : recording ? std::nullopt : r_->clash();
    warning_->setVisible(warning.has_value());
    warning_->setText(warning.value_or(QString()));

    hold_->setOn(recording);
}

void ToolKeyRecorder::showEvent(QShowEvent* event) {
    r_->reload();
    refresh();
    QWidget::showEvent(event);
}

void ToolKeyRecorder::hideEvent(QHideEvent* event) {
    // Nothing is redrawn on the way out: the page may be going away. The next show redraws.
    // Only a recording is stopped: stopping registers every shortcut again.
    if (r_->recording()) {
        const QSignalBlocker quiet(r_);
        r_->stop();
    }
    hold_->setOn(false);
    QWidget::hideEvent(event);
}
