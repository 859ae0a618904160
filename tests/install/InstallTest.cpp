#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "install/Installed.h"
#include "support/TestHome.h"

namespace {

// The files `make install` puts under a prefix, installed as it installs them (stripped).
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new QTemporaryDir;
        ASSERT_TRUE(prefix_->isValid());
        const Installed::Run r = Installed::run(
            QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(PARLUNE_BINARY_DIR),
                                      QStringLiteral("--prefix"), prefix_->path(), QStringLiteral("--strip")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    static QString at(const QString& relative) { return QDir(prefix_->path()).filePath(relative); }
    static QTemporaryDir* prefix_;
};
QTemporaryDir* InstallTest::prefix_ = nullptr;

// What the desktop's launcher looks for: the program, its entry and its icon.
TEST_F(InstallTest, InstallsTheProgramItsLauncherEntryAndItsIcon) {
    const QString program = at(QStringLiteral("bin/parlune"));
    EXPECT_TRUE(QFileInfo(program).isExecutable());

    const QString entry = at(QStringLiteral("share/applications/parlune.desktop"));
    ASSERT_TRUE(QFile::exists(entry));
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value("Type").toString(), "Application");
    EXPECT_EQ(desktop.value("Name").toString(), "Parlune");
    // Found on PATH: no path is written into it (a file argument may follow the name).
    EXPECT_TRUE(desktop.value("Exec").toString().startsWith(QStringLiteral("parlune")));
    EXPECT_EQ(desktop.value("Icon").toString(), "parlune");
    EXPECT_EQ(desktop.value("Terminal").toString(), "false");

    // The icon is found by the entry's Icon name in the hicolor theme, and draws.
    const QString icon = at(QStringLiteral("share/icons/hicolor/scalable/apps/parlune.svg"));
    ASSERT_TRUE(QFile::exists(icon));
    QImageReader reader(icon);
    reader.setScaledSize(QSize(64, 64));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_GT(qAlpha(image.pixel(32, 32)), 0);  // not an empty drawing
}

// Panels, docks and menus that do not draw SVG pick a bitmap of their size.
TEST_F(InstallTest, InstallsABitmapIconOfEachThemeSize) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString name = QStringLiteral("share/icons/hicolor/%1x%1/apps/parlune.png").arg(size);
        const QImage image(at(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.size(), QSize(size, size)) << name.toStdString();
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 0) << name.toStdString();
    }
}

// The installed program carries no debug information: it is the size a user downloads.
TEST_F(InstallTest, TheProgramIsStrippedAndFindsEveryLibrary) {
    const QString program = at(QStringLiteral("bin/parlune"));
    EXPECT_FALSE(Installed::hasDebugSections(program));
    EXPECT_EQ(Installed::missingLibraries(program), QStringList());
}

// `man parlune`, the software centre's description, the licence and the changelog.
TEST_F(InstallTest, InstallsTheManualMetainfoAndLicence) {
    QFile man(at(QStringLiteral("share/man/man1/parlune.1.gz")));
    ASSERT_TRUE(man.open(QIODevice::ReadOnly));
    const QByteArray head = man.read(10);
    ASSERT_EQ(head.size(), 10);
    EXPECT_EQ(quint8(head[0]), 0x1f);  // gzip
    EXPECT_EQ(quint8(head[1]), 0x8b);
    EXPECT_EQ(head.mid(4, 4), QByteArray(4, '\0'));  // no time stamp: the same sources give the same file

    QFile meta(at(QStringLiteral("share/metainfo/org.parlune.Parlune.metainfo.xml")));
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&meta);
    QString id, launchable, licence;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"id") id = xml.readElementText();
        if (xml.name() == u"launchable") launchable = xml.readElementText();
        if (xml.name() == u"project_license") licence = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, "org.parlune.Parlune");
    EXPECT_EQ(launchable, "parlune.desktop");  // the entry installed above
    EXPECT_EQ(licence, "GPL-3.0-or-later");

    EXPECT_TRUE(QFile::exists(at(QStringLiteral("share/doc/parlune/copyright"))));
    EXPECT_TRUE(QFile::exists(at(QStringLiteral("share/doc/parlune/changelog.gz"))));
}

}  // namespace
