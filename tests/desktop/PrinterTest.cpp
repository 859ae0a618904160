/*
 * Prints through Printer into a PDF file, loads that PDF back and judges it by page count, page
 * size, dark area and text. The fixture installs a panel callback in place of the print dialogue,
 * and its return value decides whether a job goes ahead. Every job in a test writes to the same
 * path, so a result has to be read before the next job starts. The guide tests also build the
 * QTextDocument directly, where pictures and plain text can be inspected before they are laid out
 * on pages.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>

#include "core/Log.h"
#include "core/Paths.h"
#include "desktop/Printer.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/ScreenRecording.h"
#include "screenrec/ui/GuidePrinter.h"
#include "support/TestHome.h"

namespace {

GuideStep step(const QString& title, const QString& text, const std::optional<QString>& image) {
    GuideStep s;
    s.title = title;
    s.text = text;
    s.image = image;
    return s;
}

// Prints every job to a PDF in the test's home instead of asking.
class PrinterTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        pdf = QDir(TestHome::root()).filePath(QStringLiteral("out.pdf"));
        // The callback captures the fixture and reads `pdf` and `print` when a job runs, so a test
        // can change `print` between two jobs.
        Printer::setPanel([this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return print;
        });
    }
    void TearDown() override {
        // The panel is set through a static call and would outlive the fixture it captured, so it
        // has to be cleared before the fixture is destroyed.
        Printer::setPanel({});
        HomeTest::TearDown();
    }
    // The printed file, loaded.
    std::unique_ptr<QPdfDocument> printed() {
        auto doc = std::make_unique<QPdfDocument>();
        doc->load(pdf);
        return doc;
    }
    // Bounding box (in page points) of what is not white on page 0.
    QRectF inked(QPdfDocument& doc) {
        const QSizeF page = doc.pagePointSize(0);
        // One pixel per point, so pixel positions can be compared with margins given in points.
        QImage img(page.toSize(), QImage::Format_RGB32);
        // Parts the rendered page leaves transparent would otherwise be blended with undefined
        // pixels and could count as ink.
        img.fill(Qt::white);
        QPainter(&img).drawImage(0, 0, doc.render(0, page.toSize()));
        // Starts null, and uniting a null rectangle with a pixel gives just that pixel. The grey
        // limit of 200 leaves out faint smoothed edges. A blank page returns the null rectangle.
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 200) box = box.united(QRect(x, y, 1, 1));
        // As a QRectF, right() is left plus width; QRect's own right() is one less.
        return box;
    }
    QImage block(int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::black);
        return img;
    }
    QString pdf;
    // What the panel returns: false stands for a cancelled dialogue.
    bool print = true;
};

TEST_F(PrinterTest, PageSettings) {
    const Printer::PageSettings portrait = Printer::info(false);
    EXPECT_EQ(portrait.layout.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(portrait.layout.margins(QPageLayout::Point), QMarginsF(36, 36, 36, 36));
    EXPECT_TRUE(portrait.fitWidth);
    EXPECT_TRUE(portrait.centredAcross);
    EXPECT_FALSE(portrait.centredDown);
    EXPECT_EQ(Printer::info(true).layout.orientation(), QPageLayout::Landscape);
}

TEST_F(PrinterTest, AWidePicturePrintsLandscapeATallOnePortrait) {
    struct Case {
        // Only a picture wider than it is tall turns the page, so the square one stays portrait.
        int w, h;
        bool landscape;
    } cases[] = {{1600, 900, true}, {900, 1600, false}, {500, 500, false}};
    for (const Case& c : cases) {
        Printer::image(block(c.w, c.h), QStringLiteral("Shot"));
        auto doc = printed();
        ASSERT_EQ(doc->pageCount(), 1);
        const QSizeF page = doc->pagePointSize(0);
        EXPECT_EQ(page.width() > page.height(), c.landscape) << c.w << "x" << c.h;
        // Shrunk into the printable area, margins kept.
        const QRectF ink = inked(*doc);
        // The margin is 36 points; 35 allows one pixel for rounding and smoothing when the page is
        // rendered.
        EXPECT_GE(ink.left(), 35);
        EXPECT_GE(ink.top(), 35);
        EXPECT_LE(ink.right(), page.width() - 35);
        EXPECT_LE(ink.bottom(), page.height() - 35);
    }
}

TEST_F(PrinterTest, ASmallPictureIsNotEnlargedAndIsCentredAcross) {
    Printer::image(block(200, 100), QStringLiteral("Small"));
    auto doc = printed();
    const QSizeF page = doc->pagePointSize(0);
    const QRectF ink = inked(*doc);
    // One picture pixel prints as one point as long as the picture fits, so 200x100 pixels come
    // back as about 200x100 points.
    EXPECT_NEAR(ink.width(), 200, 2);
    EXPECT_NEAR(ink.height(), 100, 2);
    EXPECT_NEAR(ink.center().x(), page.width() / 2, 2);
    EXPECT_NEAR(ink.top(), 36, 2);
    // The scale is the smallest of 1, the width ratio and the height ratio: 500/200 and 700/100
    // are both above 1, so it stays 1.0, while 500/1000 gives 0.5.
    EXPECT_DOUBLE_EQ(Printer::fitScale(QSizeF(200, 100), QSizeF(500, 700)), 1.0);
    EXPECT_DOUBLE_EQ(Printer::fitScale(QSizeF(1000, 100), QSizeF(500, 700)), 0.5);
}

TEST_F(PrinterTest, CancelledOrPrintedTheJobIsLogged) {
    // The cancelled job has to run first: after a printed one the file would exist and its absence
    // could not be checked. The log line is expected for both, so it tells of the job, not of its
    // success.
    print = false;
    Printer::image(block(10, 10), QStringLiteral("Never"));
    EXPECT_FALSE(QFile::exists(pdf));
    print = true;
    Printer::image(block(10, 10), QStringLiteral("Once"));
    const QStringList lines = TestHome::logLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("print: Never")));
    EXPECT_TRUE(lines.contains(QStringLiteral("print: Once")));
}

TEST_F(PrinterTest, AnEmptyGuidePrintsItsTitleAndSummary) {
    ScreenRecording untitled;
    // 185 seconds are 3 minutes and 5 seconds, shown as 3:05. With no title set, a default one
    // heads the page and the log line uses its own wording.
    untitled.seconds = 185;
    Printer::guide(untitled);
    auto doc = printed();
    ASSERT_EQ(doc->pageCount(), 1);
    const QString text = doc->getAllText(0).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Screen recording"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0 steps · 3:05"))) << text.toStdString();
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("print: Screen recording guide")));
}

TEST_F(PrinterTest, GuideStepsWithPicturesAndALongGuideRunsOverPages) {
    ScreenRecording rec;
    rec.title = QStringLiteral("Filing a claim");
    // 3600 + 2 * 60 + 5 seconds, shown as 1:02:05.
    rec.seconds = 3725;
    rec.folder = QStringLiteral("rec-1");
    QDir().mkpath(QDir(RecordingStore::dir()).filePath(rec.folder));
    // Step pictures are looked up by file name in the recording's folder, so the folder and files
    // must exist before the guide is built.
    block(920, 400).save(QDir(RecordingStore::dir()).filePath(QStringLiteral("rec-1/wide.png")));
    block(300, 100).save(QDir(RecordingStore::dir()).filePath(QStringLiteral("rec-1/small.png")));
    // The last step names a file that was not written: it must keep its number and text and merely
    // lack the picture.
    rec.steps = {step(QStringLiteral("Open the form"), QStringLiteral("Click New."), QStringLiteral("wide.png")),
                 step(QStringLiteral("Sign"), QString(), QStringLiteral("small.png")),
                 step(QStringLiteral("Missing picture"), QStringLiteral("Still printed."), QStringLiteral("gone.png"))};
    QTextDocument built;
    Printer::buildGuide(built, rec);
    QStringList widths;
    // A picture in a QTextDocument is a fragment whose character format is an image format, so the
    // fragments of every block are searched.
    for (QTextBlock b = built.begin(); b != built.end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                widths << QStringLiteral("%1x%2").arg(f.width()).arg(f.height());
            }
    // The 920 wide picture is halved to 460 and its height follows, 400 to 200. The 300 wide one
    // keeps its size, and the missing file adds no entry.
    EXPECT_EQ(widths, (QStringList{"460x200", "300x100"}));
    const QString plain = built.toPlainText();
    EXPECT_TRUE(
        plain.startsWith(QStringLiteral("Filing a claim\n3 steps · 1:02:05\n\n1. Open the form\nClick New.\n")));
    EXPECT_TRUE(plain.contains(QStringLiteral("2. Sign\n")));
    EXPECT_TRUE(plain.contains(QStringLiteral("3. Missing picture\nStill printed.\n")));

    // Makes 11 steps, nine of them with the large picture, enough to run onto a third page.
    for (int i = 0; i < 8; ++i) rec.steps.append(rec.steps[0]);
    Printer::guide(rec);
    auto doc = printed();
    EXPECT_GE(doc->pageCount(), 3);
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("print: Filing a claim")));
}

// Names read from a stored recording never reach a picture outside its own folder.
TEST_F(PrinterTest, GuidePicturesOnlyFromThePlainNamedRecordingFolder) {
    const QDir recordings(RecordingStore::dir());
    QDir().mkpath(recordings.filePath(QStringLiteral("rec-1")));
    const QString outside = recordings.filePath(QStringLiteral("outside.png"));
    const QString elsewhere = QDir(TestHome::root()).filePath(QStringLiteral("elsewhere.png"));
    block(50, 50).save(outside);
    block(50, 50).save(elsewhere);
    block(50, 50).save(recordings.filePath(QStringLiteral("rec-1/inside.png")));
    struct Case {
        QString folder;
        QString image;
    };
    // The first two cases have a good folder and a bad image name, a climb to the parent and an
    // absolute path. In the other four the folder is at fault; "rec-1/.." and the empty folder
    // both lead to the recordings directory itself, where outside.png does exist.
    const Case cases[] = {
        {QStringLiteral("rec-1"), QStringLiteral("../outside.png")},
        {QStringLiteral("rec-1"), elsewhere},
        {QStringLiteral(".."), QStringLiteral("elsewhere.png")},
        {QDir(TestHome::root()).absolutePath(), QStringLiteral("elsewhere.png")},
        {QStringLiteral("rec-1/.."), QStringLiteral("outside.png")},
        {QString(), QStringLiteral("outside.png")},
    };
    for (const Case& c : cases) {
        ScreenRecording rec;
        rec.folder = c.folder;
        rec.steps = {step(QStringLiteral("Step"), QStringLiteral("Shown."), c.image)};
        QTextDocument built;
        Printer::buildGuide(built, rec);
        bool hasPicture = false;
        for (QTextBlock b = built.begin(); b != built.end(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                hasPicture = hasPicture || it.fragment().charFormat().isImageFormat();
        EXPECT_FALSE(hasPicture) << c.folder.toStdString() << " / " << c.image.toStdString();
        // Refusing the picture must not cost the step its title or text.
        EXPECT_TRUE(built.toPlainText().contains(QStringLiteral("1. Step\nShown.\n"))) << c.image.toStdString();
    }
    // One refusal for each case above, so a new case changes this count.
    const QStringList refused = TestHome::logLines().filter(QStringLiteral("print: refused file name"));
    EXPECT_EQ(refused.size(), 6) << TestHome::logLines().join('\n').toStdString();

    // The same plain names print their picture.
    ScreenRecording good;
    good.folder = QStringLiteral("rec-1");
    good.steps = {step(QStringLiteral("Step"), QString(), QStringLiteral("inside.png"))};
    QTextDocument built;
    Printer::buildGuide(built, good);
    // Pictures are registered as document resources numbered from 1, in step with the printed step
    // numbers.
    EXPECT_TRUE(built.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("guide-step-1"))).isValid());
}

TEST_F(PrinterTest, RecordingTimes) {
    EXPECT_EQ(ScreenRecording::time(0), QStringLiteral("0:00"));
    // The fraction is dropped, not rounded: 185.9 would otherwise read 3:06. Hours appear from
    // 3600 on, and minutes then take two digits.
    EXPECT_EQ(ScreenRecording::time(185.9), QStringLiteral("3:05"));
    EXPECT_EQ(ScreenRecording::time(3599), QStringLiteral("59:59"));
    EXPECT_EQ(ScreenRecording::time(3600), QStringLiteral("1:00:00"));
}
}  // namespace
