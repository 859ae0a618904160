#include "pill/ui/PillTourControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "look/Symbol.h"
#include "look/Theme.h"
#include "pill/PillTour.h"
#include "pill/ui/PillIcons.h"

PillTourControls::PillTourControls(PillTour& t, QWidget* parent) : QWidget(parent), t_(t) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    icon_ = new QLabel(this);
    icon_->setPixmap(Symbol::icon(PillIcons::themeName(QStringLiteral("arrow.down.right"))).pixmap(12, 12));
    label_ = new QLabel(this);
    QFont f = label_->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    label_->setFont(f);
    label_->setForegroundRole(QPalette::PlaceholderText);
    next_ = new QPushButton(QStringLiteral("Next"), this);
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    open_ = new QPushButton(Symbol::tinted(PillIcons::themeName(QStringLiteral("capsule.fill")), Qt::white),
                            QStringLiteral("Open the pill"), this);
    open_->setDefault(true);
    const QColor accent = Theme::accent();
    open_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 5px "
                                        "12px; }")
                             .arg(accent.name()));
    for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(label_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(stop_), static_cast<QWidget*>(open_)})
        row->addWidget(w);
    row->addStretch();
    connect(next_, &QPushButton::clicked, this, [this] { t_.next(); });
    connect(stop_, &QPushButton::clicked, this, [this] { t_.stop(true); });
    connect(open_, &QPushButton::clicked, this, [this] { t_.start(); });
    connect(&t_, &PillTour::changed, this, &PillTourControls::refresh);
    refresh();
}

QString PillTourControls::status() const {
    if (const auto name = t_.currentName())
        return QStringLiteral("Showing %1 · %2 of %3").arg(*name).arg(t_.index() + 1).arg(t_.ids().size());
    return QStringLiteral("Opening the pill…");
}

void PillTourControls::refresh() {
    const bool running = t_.running();
    for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(label_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(stop_)})
        w->setVisible(running);
    open_->setVisible(!running);
    label_->setText(status());
}
