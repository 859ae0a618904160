/*
 * Checks how a screenshot is saved through the file dialog: which folder, name and format are
 * offered, what is remembered and what a failure leaves behind. Each case that needs the dialog
 * installs an answer function; ShotExport::save() hands it the prepared QFileDialog and takes back
 * a path with a flag for PNG, or nothing for a cancel. The function can therefore inspect the
 * dialog, work its widgets or simply return a choice. Results are then read from the files, the
 * settings, the log and the toast.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include "core/Settings.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotExportDialog.h"
#include "screenshots/ui/ShotToast.h"
#include "support/TestHome.h"

namespace {

// Built in local time and handed over in UTC. The expected names say 09.05.07, so the export has
// to turn it back to local time, and the case holds in every time zone.
QDateTime when() { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)).toUTC(); }

QImage picture() {
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

class ShotExportDialogTest : public HomeTest {
protected:
    // The answer functions capture locals of their case by reference, so none may stay installed
    // once the case is over.
    void TearDown() override { ShotExport::setAnswerForTests({}); }
};

TEST_F(ShotExportDialogTest, FirstUseOffersJpegOnTheDesktopThenFollowsTheFormat) {
    // The folder has to exist for a dialog to open in it, and a fresh test home need not have one.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QString offered, afterSwitch, filter, folder;
    ShotExport::setAnswerForTests([&](QFileDialog& dialog) -> std::optional<std::pair<QString, bool>> {
        folder = dialog.directory().absolutePath();
        filter = dialog.selectedNameFilter();
        // value(0) gives an empty string when nothing is selected, so a missing name fails a
        // comparison below instead of crashing here.
        offered = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        dialog.selectNameFilter("PNG (*.png)");
        // The dialog sends this signal when a user picks a type, not when code selects one, so it
        // is sent by hand to set off the change of extension.
        emit dialog.filterSelected("PNG (*.png)");
        afterSwitch = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        return std::nullopt;  // cancelled: nothing written, nothing remembered
    });
    ShotExport::save(picture(), when());
    EXPECT_EQ(folder, QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).absoluteFilePath());
    EXPECT_TRUE(filter.startsWith("JPEG"));
    EXPECT_EQ(offered, "Screenshot 2026-12-14 at 09.05.07.jpg");
    EXPECT_EQ(afterSwitch, "Screenshot 2026-12-14 at 09.05.07.png");
    // A cancel must not settle the format, or the next dialog would no longer be a first use.
    EXPECT_FALSE(Settings::shared().contains("shotSaveAsPNG"));
}

TEST_F(ShotExportDialogTest, SwitchingTheTypeKeepsTheDotsOfATypedName) {
    QStringList seen;
    ShotExport::setAnswerForTests([&](QFileDialog& dialog) -> std::optional<std::pair<QString, bool>> {
        dialog.show();
        // Qt's own dialog gives its widgets these object names. If either is not found, the list
        // stays empty and the comparison at the end fails.
        auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
        auto* type = dialog.findChild<QComboBox*>("fileTypeCombo");
        if (!field || !type) return std::nullopt;
        field->setText("Screenshot 2026-03-11 at 13.05.09");  // the extension taken off by hand
        // Down moves from JPEG to PNG and Up goes back. Cutting at the last dot would turn
        // 13.05.09 into 13.05.png; only a known picture extension may be replaced, as in the step
        // back from .png to .jpg.
        QTest::keyClick(type, Qt::Key_Down);
        seen << field->text();
        QTest::keyClick(type, Qt::Key_Up);
        seen << field->text();
        // JPEG is selected again at this point, so Down once more means PNG, and .v2 has to
        // survive as part of the name.
        field->setText("report.v2");
        QTest::keyClick(type, Qt::Key_Down);
        seen << field->text();
        return std::nullopt;
    });
    ShotExport::save(picture(), when());
    EXPECT_EQ(seen, QStringList({"Screenshot 2026-03-11 at 13.05.09.png", "Screenshot 2026-03-11 at 13.05.09.jpg",
                                 "report.v2.png"}));
}

TEST_F(ShotExportDialogTest, ASaveRemembersTheFolderAndFormatForNextTime) {
    const QString folder = QDir(TestHome::root()).filePath("exports");
    QDir().mkpath(folder);
    ShotExport::setAnswerForTests([&](QFileDialog&) -> std::optional<std::pair<QString, bool>> {
        // Answers without touching the dialog; the flag that comes with the path is what makes
        // this a PNG.
        return std::pair(QDir(folder).filePath("mine.png"), true);
    });
    ShotExport::save(picture(), when());
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("mine.png")));
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot saved as PNG: mine.png").isEmpty());
    QString filter, opened;
    // The second dialog is only looked at and then cancelled: it must open in the folder and with
    // the format of the save before.
    ShotExport::setAnswerForTests([&](QFileDialog& dialog) -> std::optional<std::pair<QString, bool>> {
        filter = dialog.selectedNameFilter();
        opened = dialog.directory().absolutePath();
        return std::nullopt;
    });
    ShotExport::save(picture(), when());
    EXPECT_EQ(filter, "PNG (*.png)");
    EXPECT_EQ(opened, folder);
}

// What a person does in the dialog: types a name, picks a type with the keyboard as the dialog's own
// list takes it, and presses Save. The answer is what the dialog then holds.
std::optional<std::pair<QString, bool>> typeAndSave(QFileDialog& dialog, const QString& name, bool png) {
    dialog.show();
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    auto* type = dialog.findChild<QComboBox*>("fileTypeCombo");
    if (!field || !type) return std::nullopt;
    field->setText(name);
    // PNG is the second entry. A key is sent only when the current type differs from the wanted
    // one, because the format remembered from an earlier save decides where the list starts.
    if ((type->currentIndex() == 1) != png) QTest::keyClick(type, png ? Qt::Key_Down : Qt::Key_Up);
    // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the file
    // dialog's own checks still run.
    static_cast<QDialog&>(dialog).accept();  // Save, as its button does
    // Those checks can turn the name down and leave the dialog open, which counts as no answer.
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::pair(dialog.selectedFiles().front(), dialog.selectedNameFilter().startsWith("PNG"));
}

TEST_F(ShotExportDialogTest, TheNameEndsInTheChosenFormatsExtensionAndKeepsEveryDot) {
    const QString folder = QDir(TestHome::root()).filePath("exports");
    QDir().mkpath(folder);
    // The typed names carry no path, so the dialog has to start in this folder for them to land
    // there.
    Settings::shared().set("shotSaveFolder", folder);
    struct Case {
        QString typed;
        bool png;
        QString written;
    };
    // An extension of the other format is swapped, one that already fits is kept even in its
    // longer spelling, and an ending such as .09 or .2 is part of the name, so the extension is
    // added after it.
    const QList<Case> cases = {
        {"report", false, "report.jpg"},
        {"x.png", false, "x.jpg"},
        {"x.jpeg", false, "x.jpeg"},
        {"Screenshot 2026-03-11 at 13.05.09", true, "Screenshot 2026-03-11 at 13.05.09.png"},
        {"notes v1.2", false, "notes v1.2.jpg"},
    };
    for (const Case& c : cases) {
        QString offered;
        ShotExport::setAnswerForTests([&](QFileDialog& dialog) {
            auto chosen = typeAndSave(dialog, c.typed, c.png);
            offered = chosen ? QFileInfo(chosen->first).fileName() : QString();
            return chosen;
        });
        ShotExport::save(picture(), when());
        // The dialog must already hold the final name when it accepts. Were the extension added
        // later, its question about replacing a file would have been about another name.
        EXPECT_EQ(offered, c.written) << c.typed.toStdString();  // the name the dialog checked
        const QString path = QDir(folder).filePath(c.written);
        ASSERT_TRUE(QFileInfo::exists(path)) << c.written.toStdString();
        // The reader looks into the file, so a PNG written under a .jpg name would show up here.
        EXPECT_EQ(QImageReader(path).format(), c.png ? "png" : "jpeg") << c.written.toStdString();
        QFile::remove(path);
    }
    // Each expected file was removed in its round, so anything still here was written under a name
    // nobody chose.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

TEST_F(ShotExportDialogTest, AFailedWriteIsLoggedShownAndLeavesWhatWasThere) {
    // A folder where the file should go: no file may replace it, whoever runs the test.
    const QString taken = QDir(TestHome::root()).filePath("taken.jpg");
    QDir().mkpath(QDir(taken).filePath("inside"));
    // Calls the writing step directly, without a dialog; false asks for JPEG.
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
    // A name that leads out of the shots folder must end the same way as a missing file, before
    // any dialog is made.
    s.file = "../escape.png";
    ShotExport::save(s);
    EXPECT_FALSE(asked);
}

}  // namespace
