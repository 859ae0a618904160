#pragma once
// The one road to the print panel: a picture on one page and a text over as many pages as it needs (a
// screen recording's guide is printed as a text, in screenrec/ui). Every job uses the same page settings (36 pt
// margins, centred across, fitted to the page width) and writes one "print: " log line, printed or cancelled. Main
// thread; the panel is modal.
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <functional>

class QPrinter;
class QTextDocument;

namespace Printer {

struct PageSettings {
    QPageLayout layout;      // orientation and 36 pt margins, on the default paper
    bool fitWidth = true;    // content scaled down to the page width
    bool fitHeight = false;  // true only for a picture: one page
    bool centredAcross = true;
    bool centredDown = false;
};

PageSettings info(bool landscape);

void image(const QImage& picture, const QString& title);
void text(const QTextDocument& document, const QString& title);

// The scale a picture of `size` is printed at within `printable` (points): shrunk to fit, never enlarged.
double fitScale(const QSizeF& size, const QSizeF& printable);

// The panel that asks the user: shown with the job's printer set up, true when they chose to print.
// Tests put one of their own in its place (printing to a PDF file without asking).
using Panel = std::function<bool(QPrinter& printer)>;
void setPanel(Panel panel);  // empty: the system's print panel again

}  // namespace Printer
