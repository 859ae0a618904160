/*
 * Lays out a recording's step-by-step guide as a rich-text document and hands it to the print
 * code. guide fills a fresh document through buildGuide and passes it to text with the job title.
 * buildGuide writes top to bottom through one cursor: title, step count and duration, then
 * heading, text and picture for each step. A step whose picture cannot be found or decoded still
 * gets its words.
 */
#include "screenrec/ui/GuidePrinter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include "core/Files.h"
#include "desktop/Printer.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/ScreenRecording.h"

namespace Printer {

namespace {
constexpr double guideImageWidth = 460;

QFont styleFont(int size, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(size);  // the document is laid out in points, one pixel each
    f.setWeight(weight);
    return f;
}
}  // namespace

// Names the print job only; the heading on the page has its own fallback in buildGuide, without
// the word "guide".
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
    // Two layers of optional: the outer one is empty until the first lookup, the inner one is
    // empty when that lookup gave no folder. A failed lookup is therefore remembered and not
    // repeated for later steps.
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
                // The step number makes the name unique within the document. The image format
                // below must carry the same name, since that is how the document finds the
                // picture.
                const QUrl name(QStringLiteral("guide-step-%1").arg(number));
                document.addResource(QTextDocument::ImageResource, name, picture);
                QTextImageFormat format;
                format.setName(name.toString());
                // Shrinks but never enlarges: a picture 1840 × 920 gets scale 0.25 and prints 460
                // × 230, while one 300 wide keeps its size.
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

}  // namespace Printer
