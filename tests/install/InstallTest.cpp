#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "support/TestHome.h"

namespace {

// What `make install` puts where the desktop's launcher looks: the program, its entry and its icon.
TEST(InstallTest, InstallsTheProgramItsLauncherEntryAndItsIcon) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(PARLUNE_BINARY_DIR),
                                            QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QDir root(prefix.path());
    const QString program = root.filePath(QStringLiteral("bin/parlune"));
    EXPECT_TRUE(QFileInfo(program).isExecutable());

    const QString entry = root.filePath(QStringLiteral("share/applications/parlune.desktop"));
    ASSERT_TRUE(QFile::exists(entry));
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value("Type").toString(), "Application");
    EXPECT_EQ(desktop.value("Name").toString(), "Parlune");
    EXPECT_EQ(desktop.value("Exec").toString(), "parlune");  // found on PATH: no path is written into it
    EXPECT_EQ(desktop.value("Icon").toString(), "parlune");
    EXPECT_EQ(desktop.value("Terminal").toString(), "false");

    // The icon is found by the entry's Icon name in the hicolor theme, and draws.
    const QString icon = root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/parlune.svg"));
    ASSERT_TRUE(QFile::exists(icon));
    QImageReader reader(icon);
    reader.setScaledSize(QSize(64, 64));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_GT(qAlpha(image.pixel(32, 32)), 0);  // not an empty drawing
}

}  // namespace
