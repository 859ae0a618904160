/*
 * Builds the open row as a clickable line above the capture's editor and fills the line from a
 * capture. The constructor makes the labels empty and ends with refresh, which also serves newer
 * copies later, so first and later contents go through the same code. The editor gets only the
 * capture's id, and refresh leaves it alone. A press and the release after it are joined by
 * pressedOnLine_, and together they call toggle_.
 */
#include "window/ui/CaptureRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <utility>

#include "core/Capture.h"
#include "look/PageBits.h"
#include "look/TextLook.h"
#include "text/LocalDates.h"
#include "window/CaptureFacts.h"
#include "window/ui/CaptureEditor.h"

namespace CaptureRowLook {

QString time(const Capture& capture) { return LocalDates::time(capture.at); }

// Each separator goes in together with its fact, so a missing fact leaves no stray dot: app and
// length alone give three pieces, all three facts give five.
QStringList facts(const Capture& capture) {
    QStringList out{capture.app};
    if (const auto t = CaptureFacts::translation(capture)) out << QStringLiteral("·") << *t;
    if (const auto l = CaptureFacts::length(capture)) out << QStringLiteral("·") << *l;
    return out;
}

}  // namespace CaptureRowLook

CaptureRow::CaptureRow(CaptureStore& store, WordStore& words, const Capture& capture, std::function<void()> toggle,
                       QWidget* parent)
    : QWidget(parent), id_(capture.id), toggle_(std::move(toggle)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    line_ = new QWidget(this);
    auto* row = new QHBoxLayout(line_);
    row->setContentsMargins(CaptureRowLook::padX, CaptureRowLook::padY, CaptureRowLook::padX, CaptureRowLook::padY);
    row->setSpacing(CaptureRowLook::spacing);
    time_ = PageBits::label(QString(), 12, QFont::Normal, PageBits::Tone::secondary, false, line_);
    time_->setFixedWidth(CaptureRowLook::timeWidth);
    row->addWidget(time_, 0, Qt::AlignTop);
    facts_ = PageBits::label(QString(), 11, QFont::Normal, PageBits::Tone::secondary, false, line_);
    row->addWidget(facts_, 0, Qt::AlignTop);
    badge_ = PageBits::label(QString(), 11, QFont::Normal, PageBits::Tone::primary, false, line_);
    TextLook::setColor(badge_, QColor(0xE5, 0x48, 0x4D));
    row->addWidget(badge_, 0, Qt::AlignTop);
    row->addStretch(1);
    // The chevron has no click handling of its own. It lies inside line_, so a click on it counts
    // as a click on the line.
    auto* chevron = new QLabel(QStringLiteral("⌃"), line_);
    chevron->setAccessibleName(QStringLiteral("Close"));
    TextLook::setColor(chevron, TextLook::tertiary(this));
    row->addWidget(chevron, 0, Qt::AlignTop);
    col->addWidget(line_);
    auto* editorBox = new QWidget(this);
    auto* editorPad = new QVBoxLayout(editorBox);
    editorPad->setContentsMargins(16, 0, 16, 16);
    editor_ = new CaptureEditor(store, words, capture.id, editorBox);
    editorPad->addWidget(editor_);
    col->addWidget(editorBox);
    refresh(capture);
}

void CaptureRow::refresh(const Capture& capture) {
    time_->setText(CaptureRowLook::time(capture));
    facts_->setText(CaptureRowLook::facts(capture).join(u' '));
    const auto badge = CaptureFacts::badge(capture);
    badge_->setVisible(badge.has_value());
    badge_->setText(badge ? QStringLiteral("⚠ ") + *badge : QString());
    badge_->setToolTip(PageBits::plainTip(CaptureFacts::badgeHelp(capture)));
}

// line_ is a direct child, so its geometry is in the same coordinates as the event position. A
// press on the line is kept here instead of going on to the base class.
void CaptureRow::mousePressEvent(QMouseEvent* event) {
    pressedOnLine_ = event->button() == Qt::LeftButton && line_->geometry().contains(event->position().toPoint());
    if (!pressedOnLine_) QWidget::mousePressEvent(event);
}

void CaptureRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a press on the line and its release there close the row, not a drag that ends on it.
    const bool tap = std::exchange(pressedOnLine_, false) && event->button() == Qt::LeftButton &&
                     line_->geometry().contains(event->position().toPoint());
    if (tap) {
        toggle_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
