#pragma once
// One mark drawn on a screenshot, and the editor's tools. Coordinates are pixels of the picture, origin
// at its top-left corner, y downwards.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUuid>
#include <optional>

struct Mark {
    enum class Kind { pen, arrow, box, highlight, text, blur };

    QUuid id;
    Kind kind = Kind::pen;
    QPointF a;  // start of a drag, tail of an arrow, top-left of a text
    QPointF b;  // end of a drag, tip of an arrow (a for a text)
    QColor color;
    QString text;
    double size = 1.0;      // the weight factor: multiplies line width and text size
    QList<QPointF> points;  // the pen's stroke

    bool operator==(const Mark&) const = default;

    static QString raw(Kind kind);
    static std::optional<Kind> kindFrom(const QString& raw);
};

enum class EditTool { pen, arrow, box, highlight, text, blur, crop };

namespace EditTools {
const QList<EditTool>& all();
QString raw(EditTool tool);
std::optional<EditTool> fromRaw(const QString& raw);
// The mark a tool draws; none for crop.
std::optional<Mark::Kind> kind(EditTool tool);
}  // namespace EditTools
