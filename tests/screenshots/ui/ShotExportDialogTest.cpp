#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/Settings.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotExportDialog.h"
#include "screenshots/ui/ShotToast.h"
#include "support/TestHome.h"

namespace {

QDateTime when() { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)).toUTC(); }

QImage picture() {
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

class ShotExportDialogTest : public HomeTest {
protected:
    void TearDown() override { ShotExport::setAnswerForTests({}); }
};

TEST_F(ShotExportDialogTest, FirstUseOffersJpegOnTheDesktopThenFollowsTheFormat) {
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QString offered, afterSwitch, filter, folder;
    ShotExport::setAnswerForTests([&](QFileDialog& dialog) -> std::optional<std::pair<QString, bool>> {
        folder = dialog.directory().absolutePath();
        filter = dialog.selectedNameFilter();
        offered = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        dialog.selectNameFilter("PNG (*.png)");
        emit dialog.filterSelected("PNG (*.png)");
        afterSwitch = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        return std::nullopt;  // cancelled: nothing written, nothing remembered
    });
    ShotExport::save(picture(), when());
    EXPECT_EQ(folder, QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).absoluteFilePath());
    EXPECT_TRUE(filter.startsWith("JPEG"));
    EXPECT_EQ(offered, "Screenshot 2026-12-14 at 09.05.07.jpg");
    EXPECT_EQ(afterSwitch, "Screenshot 2026-12-14 at 09.05.07.png");
    EXPECT_FALSE(Settings::shared().contains("shotSaveAsPNG"));
}

TEST_F(ShotExportDialogTest, ASaveRemembersTheFolderAndFormatForNextTime) {
    const QString folder = QDir(TestHome::root()).filePath("exports");
    QDir().mkpath(folder);
    ShotExport::setAnswerForTests([&](QFileDialog&) -> std::optional<std::pair<QString, bool>> {
        return std::pair(QDir(folder).filePath("mine.png"), true);
    });
    ShotExport::save(picture(), when());
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("mine.png")));
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot saved as PNG: mine.png").isEmpty());
    QString filter, opened;
    ShotExport::setAnswerForTests([&](QFileDialog& dialog) -> std::optional<std::pair<QString, bool>> {
        filter = dialog.selectedNameFilter();
        opened = dialog.directory().absolutePath();
        return std::nullopt;
    });
    ShotExport::save(picture(), when());
    EXPECT_EQ(filter, "PNG (*.png)");
    EXPECT_EQ(opened, folder);
}

TEST_F(ShotExportDialogTest, AFailedWriteIsLoggedShownAndLeavesWhatWasThere) {
    // A folder where the file should go: no file may replace it, whoever runs the test.
    const QString taken = QDir(TestHome::root()).filePath("taken.jpg");
    QDir().mkpath(QDir(taken).filePath("inside"));
    EXPECT_FALSE(ShotExport::write(picture(), taken, false));
    EXPECT_TRUE(QFileInfo(QDir(taken).filePath("inside")).isDir());
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot save failed: ").isEmpty());
    EXPECT_EQ(ShotToast::shared().model().title, "Couldn't save the screenshot");
    EXPECT_TRUE(ShotToast::shared().model().detail.has_value());
    EXPECT_TRUE(Settings::shared().contains("shotSaveFolder"));  // remembered before the write
    EXPECT_TRUE(Settings::shared().contains("shotSaveAsPNG"));
}

TEST_F(ShotExportDialogTest, AShotWhosePictureIsGoneOpensNoDialog) {
    bool asked = false;
    ShotExport::setAnswerForTests([&](QFileDialog&) -> std::optional<std::pair<QString, bool>> {
        asked = true;
        return std::nullopt;
    });
    Shot s = Shot::make();
    s.file = "missing.png";
    ShotExport::save(s);
    s.file = "../escape.png";
    ShotExport::save(s);
    EXPECT_FALSE(asked);
}

}  // namespace
