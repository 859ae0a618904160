#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "install/Installed.h"

namespace {

// `make deb`'s package, made from this build tree the way CPack makes it, and read as Debian's tools
// read it. One test: making the package is the slow part, and each test runs in a process of its own.
QString field(const QString& deb, const QString& name) {
    return Installed::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, name}).out.trimmed();
}

TEST(PackageTest, TheDebianPackageHoldsTheStrippedProgramItsDataAndDependsAndLintianFindsNoError) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const Installed::Run made = Installed::run(
        QStringLiteral("cpack"), {QStringLiteral("--config"), QStringLiteral(PARLUNE_BINARY_DIR "/CPackConfig.cmake"),
                                  QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path()});
    ASSERT_EQ(made.status, 0) << made.out.toStdString() << made.err.toStdString();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << debs.join(u' ').toStdString();
    const QString deb = QDir(out.path()).filePath(debs.first());

    {
        SCOPED_TRACE("what it depends on: the linked libraries and what the program reads at run time");
        EXPECT_EQ(field(deb, QStringLiteral("Package")), "parlune");
        const QString depends = field(deb, QStringLiteral("Depends"));
        for (const char* wanted :
             {"libqt6widgets6", "libpocketsphinx3", "libtesseract5", "libqpdf29", "pocketsphinx-en-us",
              "libespeak-ng1", "espeak-ng-data",
              "tesseract-ocr-eng", "hunspell-en-us", "sound-theme-freedesktop", "adwaita-icon-theme",
              "gstreamer1.0-plugins-good", "gstreamer1.0-libav", "libqt6svg6"})
            EXPECT_TRUE(depends.contains(QLatin1String(wanted)))
                << wanted << " missing from: " << depends.toStdString();
        const QString recommends = field(deb, QStringLiteral("Recommends"));
        EXPECT_TRUE(recommends.contains(QStringLiteral("qt6-wayland"))) << recommends.toStdString();
        EXPECT_TRUE(recommends.contains(QStringLiteral("qt6-gtk-platformtheme"))) << recommends.toStdString();
    }
    {
        SCOPED_TRACE("its files: those `make install` puts under /usr, the program stripped and complete");
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const Installed::Run x = Installed::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path()});
        ASSERT_EQ(x.status, 0) << x.err.toStdString();
        const QDir usr(root.filePath(QStringLiteral("usr")));
        for (const char* file :
             {"bin/parlune", "share/applications/parlune.desktop", "share/icons/hicolor/48x48/apps/parlune.png",
              "share/icons/hicolor/scalable/apps/parlune.svg", "share/man/man1/parlune.1.gz",
              "share/metainfo/org.parlune.Parlune.metainfo.xml", "share/doc/parlune/copyright"})
            EXPECT_TRUE(QFileInfo::exists(usr.filePath(QLatin1String(file)))) << file;
        const QString program = usr.filePath(QStringLiteral("bin/parlune"));
        EXPECT_FALSE(Installed::hasDebugSections(program));
        EXPECT_EQ(Installed::missingLibraries(program), QStringList());
    }
    {
        SCOPED_TRACE("Debian's own checker");
        const Installed::Run r = Installed::run(QStringLiteral("lintian"),
                                                {QStringLiteral("--fail-on"), QStringLiteral("error"), deb}, 400000);
        EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("E: "))) << r.out.toStdString();
    }
}

}  // namespace
