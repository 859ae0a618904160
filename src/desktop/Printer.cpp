#include "desktop/Printer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <cmath>

#include "core/Log.h"

namespace Printer {

namespace {
constexpr double margin = 36;

Panel& customPanel() {
    static Panel panel;
    return panel;
}

bool systemPanel(QPrinter& printer) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintToFile);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies);
    dialog.setOption(QAbstractPrintDialog::PrintShowPageSize);
    dialog.activateWindow();
    return dialog.exec() == QDialog::Accepted;
}

// Sets the printer up for the page settings and the title, asks the panel, and draws when the user
// prints. The log line is written either way.
void run(const PageSettings& settings, const QString& title, const std::function<void(QPrinter&, QPainter&)>& draw) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageLayout(settings.layout);
    const Panel& panel = customPanel();
    const bool go = panel ? panel(printer) : systemPanel(printer);
    if (go) {
        QPainter painter;
        if (painter.begin(&printer)) {
            // Draw in points: the printer's own resolution is many dots per point.
            const double dots = printer.resolution() / 72.0;
            painter.scale(dots, dots);
            draw(printer, painter);
            painter.end();
        }
    }
    slog(QStringLiteral("print: ") + title);
}

QSizeF printable(QPrinter& printer) { return printer.pageLayout().paintRect(QPageLayout::Point).size(); }
}  // namespace

PageSettings info(bool landscape) {
    PageSettings s;
    const QPrinter defaults;  // the paper of the user's default printer, or the locale's
    const QPageSize paper = defaults.pageLayout().pageSize();
    s.layout = QPageLayout(paper.isValid() ? paper : QPageSize(QPageSize::A4),
                           landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
    return s;
}

double fitScale(const QSizeF& size, const QSizeF& area) {
    if (size.width() <= 0 || size.height() <= 0) return 1;
    return std::min({area.width() / size.width(), area.height() / size.height(), 1.0});
}

void image(const QImage& picture, const QString& title) {
    PageSettings settings = info(picture.width() > picture.height());
    settings.fitHeight = true;
    run(settings, title, [&](QPrinter& printer, QPainter& painter) {
        const QSizeF area = printable(printer);
        const QSizeF size(picture.width(), picture.height());  // a point per pixel
        const double scale = fitScale(size, area);
        const QSizeF shown = size * scale;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF((area.width() - shown.width()) / 2, 0), shown), picture);
    });
}

void text(const QTextDocument& document, const QString& title) {
    run(info(false), title, [&](QPrinter& printer, QPainter& painter) {
        const QSizeF area = printable(printer);
        std::unique_ptr<QTextDocument> doc(document.clone());
        doc->setDocumentMargin(0);
        doc->setPageSize(area);  // pages of the printable size; lines move to the next page whole
        const int pages = std::max(1, doc->pageCount());
        for (int i = 0; i < pages; ++i) {
            if (i > 0) printer.newPage();
            painter.save();
            const QRectF clip(0, i * area.height(), area.width(), area.height());
            painter.translate(0, -clip.top());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = clip;
            context.palette.setColor(QPalette::Text, Qt::black);
            painter.setClipRect(clip);
            doc->documentLayout()->draw(&painter, context);
            painter.restore();
        }
    });
}

void setPanel(Panel panel) { customPanel() = std::move(panel); }

}  // namespace Printer
