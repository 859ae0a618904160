#pragma once
// One kept result in the tools page's archive: a mode bar, the headline, a line of facts (when, from
// where, how many fixes, whether it was asked for by voice). Closed rows are painted by the archive's
// list; the one open row is this widget, which shows the original and the result with buttons to copy,
// load the original back and delete. Whether a row is open is the list's to decide.
#include <QRect>
#include <QWidget>

#include "core/Capture.h"
#include "texttools/ToolMode.h"

class QPainter;

// The row's header, drawn the same for a painted closed row and for the open row's widget.
namespace ArchiveHeader {
// The headline as the row shows it: a long result is cut, for it would be laid out whole only to show
// two lines of it.
QString headline(const Capture& c, ToolMode mode);
constexpr int headlineLimit = 180;
struct Texts {
    QString headline;
    QString facts;
    bool byVoice = false;
};
// The headline's length on one line (the most there is for one with a line break); measured once per
// row, for a long list asks every row's height at each new width.
int advance(const QString& headline);
// The header's height in a row `width` wide, for a headline of that length.
int height(int advance, int width);
// Where the header's copy button stands in a header drawn in `header`.
QRect copyRect(const QRect& header);
// `hover` shows the copy button (a closed row only); `colours` lends its palette.
void paint(QPainter& p, const QRect& header, ToolMode mode, const Texts& texts, bool open, bool hover,
           const QWidget* colours);
}  // namespace ArchiveHeader

class ArchiveRow : public QWidget {
    Q_OBJECT
public:
    // `fixCount`: the proofread's fix count (not shown for crux rows).
    ArchiveRow(const Capture& c, ToolMode mode, int fixCount, QWidget* parent = nullptr);

    const Capture& capture() const { return c_; }
    QString headline() const { return texts_.headline; }
    QString facts() const { return texts_.facts; }
    static constexpr int headlineLimit = ArchiveHeader::headlineLimit;

signals:
    void toggled();
    void reuse();
    void remove();

private:
    QWidget* expanded();

    Capture c_;
    ToolMode mode_;
    ArchiveHeader::Texts texts_;
};
