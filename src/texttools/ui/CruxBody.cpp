/*
 * Lays out a crux once, in the constructor, as a single column in the ink it is given: the
 * summary, the points, then the actions if there are any. New notes take a new widget.
 */
#include "texttools/ui/CruxBody.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "look/Dot.h"
#include "look/TextLook.h"
#include "texttools/ui/ToolLabels.h"

namespace {
QWidget* row(QWidget* mark, const QString& text, const QColor& ink, int markTop) {
    return ToolLabels::bulletRow(mark, markTop, ToolLabels::coloured(text, 14, QFont::Normal, ink, true));
}
}  // namespace

CruxBody::CruxBody(const CruxNotes& notes, const QColor& ink, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    tldr_ = ToolLabels::coloured(notes.tldr, 16, QFont::DemiBold, ink, true, this);
    ToolLabels::selectable(tldr_);
    v->addWidget(tldr_);
    QColor soft = ink;
    soft.setAlphaF(0.7f);
    // The rows are made without a parent; adding them to the layout gives them to this widget. The
    // 7 here and the 4 for boxes lower each mark beside its text.
    for (const QString& point : notes.points) v->addWidget(row(colourDot(soft, 5), point, ink, 7));
    if (!notes.actions.isEmpty()) {
        todo_ = ToolLabels::caps(QStringLiteral("TO DO"), 10, QFont::Bold, 0.6, this);
        QColor heading = ink;
        heading.setAlphaF(0.7f);
        TextLook::setColor(todo_, heading);
        todo_->setContentsMargins(0, 4, 0, 0);
        v->addWidget(todo_);
        for (const QString& action : notes.actions)
            v->addWidget(row(ToolLabels::symbol(QStringLiteral("square"), 11, ink), action, ink, 4));
    }
}
