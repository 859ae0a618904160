/*
 * Checks how a screenshot is named and encoded for export, and how thumbnails are made and cached.
 * The export tests work on names and images in memory. The thumbnail tests write pictures into the
 * shots folder and ask for them through a Shot's file name. The thumbnail cache and its budget
 * belong to no fixture object, so the tests compare usage with the current budget.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "core/Paths.h"
#include "screenshots/ShotExportFormat.h"
#include "screenshots/ShotStore.h"
#include "screenshots/Thumbs.h"
#include "support/TestHome.h"

namespace {

// Built from local time and then turned into UTC, so the expected 09.05.07 appears only if the
// name is put back into local time. This holds in whatever zone the test runs.
QDateTime when() { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)).toUTC(); }

TEST(ShotExportFormat, TheNameFollowsTheFormatAndKeepsWhatTheUserTyped) {
    const QString base = "Screenshot 2026-12-14 at 09.05.07";
    EXPECT_EQ(ShotExport::defaultName(when()), base);
    struct Case {
        QString name;
        bool png;
        QString out;
    };
    // Only a known picture extension is swapped: "notes.txt" keeps its ending and gains ".png". A
    // name with nothing before the extension falls back to the default one.
    const QList<Case> cases = {
        {base + ".jpg", true, base + ".png"},  {base + ".png", false, base + ".jpg"},
        {base, false, base + ".jpg"},  // its own dots are not an extension
        {"holiday.jpeg", true, "holiday.png"}, {"", true, base + ".png"},
        {".jpg", false, base + ".jpg"},        {"notes.txt", true, "notes.txt.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotExport::withFormat(c.name, c.png, when()), c.out) << c.name.toStdString();
}

QImage decoded(const QByteArray& bytes) {
    // QBuffer needs an array it may modify, hence the copy. The reader is given no format and
    // finds it from the bytes.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read();
}

TEST(ShotExportFormat, JpegFlattensTransparencyOntoWhitePngKeepsIt) {
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QImage jpeg = decoded(*ShotExport::encode(image, false));
    // Qt::transparent is black with zero alpha, so dropping the alpha alone would give a dark
    // pixel. The limit of 245 leaves room for JPEG's losses.
    EXPECT_GT(qRed(jpeg.pixel(5, 5)), 245);
    EXPECT_GT(qBlue(jpeg.pixel(5, 5)), 245);
    const QImage png = decoded(*ShotExport::encode(image, true));
    EXPECT_EQ(qAlpha(png.pixel(5, 5)), 0);
    EXPECT_FALSE(ShotExport::jpeg(QImage(), 0.9));
}

class ThumbsTest : public HomeTest {};

TEST_F(ThumbsTest, ThumbnailsAreSmallCachedPerVersionAndBudgeted) {
    QImage big(2000, 1000, QImage::Format_RGB32);
    big.fill(Qt::blue);
    Shot shot = Shot::make();
    shot.file = "shot-big.png";
    const QString path = QDir(Paths::shots()).filePath(shot.file);
    ASSERT_TRUE(big.save(path));
    const auto thumb = Thumbs::get(shot);
    ASSERT_TRUE(thumb);
    // The longer side shrinks to 520, a factor of 0.26, which takes 1000 down to 260.
    EXPECT_EQ(thumb->size(), QSize(520, 260));
    EXPECT_GT(Thumbs::used(), 0);
    EXPECT_LE(Thumbs::used(), Thumbs::budget());
    EXPECT_NE(Thumbs::key("a.png", {1, 10}), Thumbs::key("a.png", {2, 10}));
    shot.file = "missing.png";
    EXPECT_FALSE(Thumbs::get(shot));
    shot.file = "../shot-big.png";
    EXPECT_FALSE(Thumbs::get(shot));
}

TEST_F(ThumbsTest, APictureSavedOverWithinTheSameSecondGetsANewThumbnail) {
    Shot shot = Shot::make();
    shot.file = "shot-again.png";
    const QString path = QDir(Paths::shots()).filePath(shot.file);
    const QDateTime second = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    QImage picture(64, 48, QImage::Format_RGB32);
    for (const auto& [colour, ms] : {std::pair(QColor(Qt::blue), 100), std::pair(QColor(Qt::red), 600)}) {
        picture.fill(colour);
        ASSERT_TRUE(picture.save(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Both times fall in the same second, at 100 and 600 ms, so a cache that compared whole
        // seconds would return the blue thumbnail for the red picture.
        ASSERT_TRUE(file.setFileTime(second.addMSecs(ms), QFileDevice::FileModificationTime));
        file.close();
        const auto thumb = Thumbs::get(shot);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->pixelColor(10, 10), colour) << ms;
    }
}

TEST_F(ThumbsTest, TheCacheStaysWithinItsBudgetOverManyPictures) {
    // Each thumbnail is 520 by 390 at four bytes a pixel, or 811,200 bytes. Five take 4,056,000 of
    // the 4,194,304 allowed; a sixth would go over.
    Thumbs::setBudget(4 * 1024 * 1024);  // five thumbnails of this size
    QImage big(1040, 780, QImage::Format_RGB32);
    for (int i = 0; i < 12; ++i) {
        big.fill(QColor(i, 0, 0));
        Shot shot = Shot::make();
        shot.file = QString("shot-%1.png").arg(i);
        ASSERT_TRUE(big.save(QDir(Paths::shots()).filePath(shot.file)));
        ASSERT_TRUE(Thumbs::get(shot));
        EXPECT_LE(Thumbs::used(), Thumbs::budget());
    }
    // Guards against a cache that stays within budget by keeping almost nothing: at least four
    // thumbnails must remain.
    EXPECT_GT(Thumbs::used(), 3 * 1024 * 1024);
}

}  // namespace
