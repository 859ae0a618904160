#include "core/ui/Printer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <cmath>

#include "core/Files.h"
#include "core/Log.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/ScreenRecording.h"

namespace Printer {

namespace {
constexpr double margin = 36;
constexpr double guideImageWidth = 460;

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

QFont styleFont(int size, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(size);  // the document is laid out in points, one pixel each
    f.setWeight(weight);
    return f;
}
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

QString guideTitle(const ScreenRecording& recording) {
    return recording.title.isEmpty() ? QStringLiteral("Screen recording guide") : recording.title;
}

void buildGuide(QTextDocument& document, const ScreenRecording& recording) {
    document.clear();
    document.setDocumentMargin(0);
    QTextCharFormat titleStyle, headingStyle, bodyStyle;
    titleStyle.setFont(styleFont(22, QFont::Bold));
    titleStyle.setForeground(Qt::black);
    headingStyle.setFont(styleFont(14, QFont::DemiBold));
    headingStyle.setForeground(Qt::black);
    bodyStyle.setFont(styleFont(11, QFont::Normal));
    bodyStyle.setForeground(QColor(64, 64, 64));
    document.setDefaultFont(bodyStyle.font());

    QTextCursor cursor(&document);
    cursor.setCharFormat(titleStyle);
    // Line feeds as plain text: QTextCursor turns each into a paragraph, as a printed line break.
    cursor.insertText(
        (recording.title.isEmpty() ? QStringLiteral("Screen recording") : recording.title) + QLatin1Char('\n'),
        titleStyle);
    cursor.insertText(QString::number(recording.steps.size()) + QStringLiteral(" steps · ") +
                          ScreenRecording::time(recording.seconds) + QStringLiteral("\n\n"),
                      bodyStyle);
    // Stored names come from a file: only a plain name inside the recordings folder is ever read.
    const QString printArea = QStringLiteral("print");
    std::optional<std::optional<QString>> folder;  // looked at once, when a step first names a picture
    int number = 0;
    for (const GuideStep& step : recording.steps) {
        ++number;
        cursor.insertText(QString::number(number) + QStringLiteral(". ") + step.title + QLatin1Char('\n'),
                          headingStyle);
        if (!step.text.isEmpty()) cursor.insertText(step.text + QLatin1Char('\n'), bodyStyle);
        if (step.image) {
            if (!folder) folder = Files::inside(RecordingStore::dir(), recording.folder, printArea);
            const std::optional<QString> path =
                *folder ? Files::inside(**folder, *step.image, printArea) : std::nullopt;
            const QImage picture = path ? QImage(*path) : QImage();
            if (!picture.isNull()) {
                const QUrl name(QStringLiteral("guide-step-%1").arg(number));
                document.addResource(QTextDocument::ImageResource, name, picture);
                QTextImageFormat format;
                format.setName(name.toString());
                const double scale = picture.width() >= 1 ? std::min(1.0, guideImageWidth / picture.width()) : 1.0;
                format.setWidth(picture.width() * scale);
                format.setHeight(picture.height() * scale);
                cursor.insertImage(format);
                cursor.insertText(QStringLiteral("\n"), bodyStyle);
            }
        }
        cursor.insertText(QStringLiteral("\n"), bodyStyle);
    }
}

void guide(const ScreenRecording& recording) {
    QTextDocument document;
    buildGuide(document, recording);
    text(document, guideTitle(recording));
}

void setPanel(Panel panel) { customPanel() = std::move(panel); }

}  // namespace Printer
