#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "install/Installed.h"
#include "linux/process/PrivateNetwork.h"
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

// A compiled source's path, as a sanitizer report or a debug build's signal and slot names (with the line)
// give it.
[[maybe_unused]] bool isSourceName(const QString& s) {
    static const QRegularExpression source(QStringLiteral("^/\\S*\\.(cpp|cc|c|h|hpp|moc)(:\\d+)?$"));
    return source.match(s).hasMatch();
}

// What the desktop's launcher looks for: the program, its entry and its icon.
TEST_F(InstallTest, InstallsTheProgramItsLauncherEntryAndItsIcon) {
    const QString program = at(QStringLiteral("bin/parlune"));
    EXPECT_TRUE(QFileInfo(program).isExecutable());

    // Named after the component id, as the software centre and the desktop's window list look it up.
    const QString entry = at(QStringLiteral("share/applications/org.parlune.Parlune.desktop"));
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

// The helper is no command of the user's: it goes under libexec, where the installed program finds it.
TEST_F(InstallTest, TheHelperIsInstalledUnderLibexecWhereTheProgramFindsIt) {
    const QString helper = at(QStringLiteral("libexec/parlune/parlune-isolate"));
    EXPECT_TRUE(QFileInfo(helper).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("bin/parlune-isolate"))));
    EXPECT_EQ(PrivateNetwork::helperFor(at(QStringLiteral("bin"))), QFileInfo(helper).absoluteFilePath());
    EXPECT_FALSE(Installed::hasDebugSections(helper));
}

// Both programs are built with Debian's hardening, and neither names the folders they were built in:
// an installed program never runs a file from a build tree another account may write to.
TEST_F(InstallTest, TheProgramsAreHardenedAndNameNoBuildFolder) {
    for (const char* name : {"bin/parlune", "libexec/parlune/parlune-isolate"}) {
        SCOPED_TRACE(name);
        const QString file = at(QLatin1String(name));
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer build is not built with the release's hardening
        EXPECT_EQ(Installed::hardeningMissing(file), QStringList());
        EXPECT_FALSE(Installed::holds(file, QStringLiteral(PARLUNE_BINARY_DIR)));
        EXPECT_FALSE(Installed::holds(file, QStringLiteral(PARLUNE_SOURCE_DIR)));
#else
        // The sanitizers keep the path of each compiled source for their reports, which the compiler
        // does not shorten, and a debug build's signal and slot names carry theirs; a name in a report is
        // never a file the program opens or runs.
        for (const QString& dir : {QStringLiteral(PARLUNE_BINARY_DIR), QStringLiteral(PARLUNE_SOURCE_DIR)})
            for (const QString& s : Installed::textsFrom(file, dir))
                EXPECT_TRUE(isSourceName(s)) << s.toStdString();
#endif
    }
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
    QString id, launchable, licence, homepage, developer, contact, screenshot;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"id") id = xml.readElementText();
        if (xml.name() == u"launchable") launchable = xml.readElementText();
        if (xml.name() == u"project_license") licence = xml.readElementText();
        if (xml.name() == u"url" && xml.attributes().value(QStringLiteral("type")) == u"homepage")
            homepage = xml.readElementText();
        if (xml.name() == u"developer_name") developer = xml.readElementText();
        if (xml.name() == u"update_contact") contact = xml.readElementText();
        if (xml.name() == u"image") screenshot = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, "org.parlune.Parlune");
    EXPECT_EQ(launchable, "org.parlune.Parlune.desktop");  // the entry installed above
    EXPECT_EQ(licence, "GPL-3.0-or-later");
    // The package's homepage and maintainer (see the package test), and what a software centre shows.
    EXPECT_EQ(homepage, "https://parlune.org/");
    EXPECT_EQ(developer, "Parlune developers");
    EXPECT_EQ(contact, "developers@parlune.org");
    EXPECT_TRUE(screenshot.startsWith(homepage)) << screenshot.toStdString();

    EXPECT_TRUE(QFile::exists(at(QStringLiteral("share/doc/parlune/copyright"))));
    EXPECT_TRUE(QFile::exists(at(QStringLiteral("share/doc/parlune/changelog.gz"))));
}

// Each file as the desktop's own checkers read it, with nothing to warn about; the manual names every
// option the program's help does.
TEST_F(InstallTest, TheManualEntryAndMetainfoPassTheirCheckers) {
    const QString man = at(QStringLiteral("share/man/man1/parlune.1.gz"));
    const Installed::Run lint =
        Installed::run(QStringLiteral("sh"),
                       {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$0\" | mandoc -T lint -W warning"), man});
    EXPECT_EQ(lint.status, 0) << lint.out.toStdString() << lint.err.toStdString();
    EXPECT_EQ(lint.out + lint.err, QString());
    const Installed::Run entry = Installed::run(QStringLiteral("desktop-file-validate"),
                                                {at(QStringLiteral("share/applications/org.parlune.Parlune.desktop"))});
    EXPECT_EQ(entry.status, 0) << entry.out.toStdString();
    EXPECT_EQ(entry.out, QString());
    const Installed::Run meta = Installed::run(QStringLiteral("appstreamcli"),
                                               {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                at(QStringLiteral("share/metainfo/org.parlune.Parlune.metainfo.xml"))});
    EXPECT_EQ(meta.status, 0) << meta.out.toStdString();

    const Installed::Run help = Installed::run(at(QStringLiteral("bin/parlune")), {QStringLiteral("--help")});
    ASSERT_EQ(help.status, 0) << help.err.toStdString();
    const Installed::Run page =
        Installed::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$0\""), man});
    // The help's option lines: "  -h, --help  what it does", "  --tool NAME  what it does".
    QStringList options;
    for (const QString& line : help.out.split(u'\n'))
        if (line.startsWith(QLatin1String("  -")))
            for (const QString& named : line.trimmed().section(QStringLiteral("  "), 0, 0).split(QStringLiteral(", ")))
                options << named.section(u' ', 0, 0);
    ASSERT_FALSE(options.isEmpty()) << help.out.toStdString();
    for (QString option : options)
        EXPECT_TRUE(page.out.contains(option.replace(u'-', QStringLiteral("\\-"))))
            << option.toStdString() << " missing from the manual";
}

}  // namespace
