#include "settings/ui/ShortcutRecorder.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "input/TalkKey.h"
#include "look/KeyCap.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "settings/TalkKeyRecording.h"

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QWidget(parent), r_(new TalkKeyRecording(this)) {
    hold_ = new KeyHold(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);
    capsRow_ = new QWidget(this);
    capsLayout_ = new QHBoxLayout(capsRow_);
    capsLayout_->setContentsMargins(0, 0, 0, 0);
    capsLayout_->setSpacing(3);
    row->addWidget(capsRow_);
    chip_ = RecorderLook::chip(this);
    row->addWidget(chip_);
    change_ = new QPushButton(QStringLiteral("Change"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    row->addWidget(change_);
    row->addWidget(cancel_);
    col->addLayout(row);

    auto* presets = new QHBoxLayout;
    presets->setSpacing(6);
    presets->addStretch(1);
    for (const TalkKeyRecording::Preset& p : TalkKeyRecording::presets()) {
        auto* b = new QPushButton(p.name, this);
        b->setFont(TextLook::font(11));
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, raw = p.raw] {
            r_->choose(raw);
            refresh();
        });
        presets_ << b;
        presets->addWidget(b);
    }
    col->addLayout(presets);
    warning_ = RecorderLook::warning(300, this);
    col->addWidget(warning_, 0, Qt::AlignRight);

    connect(change_, &QPushButton::clicked, r_, &TalkKeyRecording::start);
    connect(cancel_, &QPushButton::clicked, r_, &TalkKeyRecording::stop);
    connect(r_, &TalkKeyRecording::changed, this, &ShortcutRecorder::refresh);
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String("hotkey")) refresh();
    });
    refresh();
}

QStringList ShortcutRecorder::caps() const {
    QStringList out;
    if (!capsRow_->isVisibleTo(this)) return out;
    for (KeyCap* cap : capsRow_->findChildren<KeyCap*>(QString(), Qt::FindDirectChildrenOnly)) out << cap->label();
    return out;
}

QString ShortcutRecorder::chip() const { return chip_->isVisibleTo(this) ? chip_->text() : QString(); }
QString ShortcutRecorder::warning() const { return warning_->isVisibleTo(this) ? warning_->text() : QString(); }

void ShortcutRecorder::refresh() {
    const bool recording = r_->recording();
    const TalkKey key = TalkKey::stored();
    for (KeyCap* cap : capsRow_->findChildren<KeyCap*>(QString(), Qt::FindDirectChildrenOnly)) delete cap;
    if (!recording)
        for (const QString& c : key.caps()) capsLayout_->addWidget(new KeyCap(c, capsRow_));
    capsRow_->setVisible(!recording);
    chip_->setVisible(recording);
    if (recording) {
        const QStringList held = TalkKey::modifierCaps(r_->held());
        chip_->setText(held.isEmpty() ? QStringLiteral("Press your talk key…") : TalkKey::written(held));
    }
    change_->setVisible(!recording);
    cancel_->setVisible(recording);
    for (int i = 0; i < presets_.size(); ++i) presets_[i]->setChecked(key.raw() == TalkKeyRecording::presets()[i].raw);
    warning_->setVisible(r_->warning().has_value());
    warning_->setText(r_->warning().value_or(QString()));
    hold_->setOn(recording);
}

void ShortcutRecorder::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    {
        const QSignalBlocker quiet(r_);
        r_->stop();
    }
    hold_->setOn(false);
    QWidget::hideEvent(event);
}
