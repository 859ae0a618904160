/*
 * Packs the build tree into a Debian package in a temporary folder, then questions the result
 * through command-line tools, whose exit status and output Installed::run collects. One long test
 * shares a single package and a single unpacked copy between its blocks, so the order matters: the
 * control fields need the package, the file and homepage checks need the unpacked tree, and the
 * comparison needs the first package still on disk when the second is made. Both temporary folders
 * last until the test ends.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "install/Installed.h"

namespace {

// `make deb`'s package, made from this build tree the way CPack makes it (twice, to compare), and read as
// Debian's tools read it. One test: making the package is the slow part, and each test runs in a process
// of its own.
QString field(const QString& deb, const QString& name) {
    // Asked for a single field, dpkg-deb prints its value without the name. The exit status is
    // dropped here, so a failed call gives whatever was printed, usually an empty string, and the
    // caller's comparison has to catch it.
    return Installed::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, name}).out.trimmed();
}

// Returns the package's path, or an empty string with the reason in `why`, which must not be null
// and is left alone on success.
QString makePackage(const QString& folder, std::string* why) {
    const Installed::Run made = Installed::run(
        QStringLiteral("cpack"), {QStringLiteral("--config"), QStringLiteral(PARLUNE_BINARY_DIR "/CPackConfig.cmake"),
                                  QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), folder});
    // The file name is found by looking, not built from a version and architecture. Exactly one
    // match is required, so each call needs a folder of its own: a second package in the same one
    // would make the count 2.
    const QStringList debs = QDir(folder).entryList({QStringLiteral("*.deb")}, QDir::Files);
    if (made.status != 0 || debs.size() != 1) {
        *why = (made.out + made.err + debs.join(u' ')).toStdString();
        return {};
    }
    return QDir(folder).filePath(debs.first());
}

QByteArray bytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PackageTest, TheDebianPackageHoldsTheStrippedProgramItsDataAndDependsAndLintianFindsNoWarning) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    std::string why;
    const QString deb = makePackage(out.filePath(QStringLiteral("first")), &why);
    ASSERT_FALSE(deb.isEmpty()) << why;

    {
        SCOPED_TRACE("what it depends on: the linked libraries and what the program reads at run time");
        EXPECT_EQ(field(deb, QStringLiteral("Package")), "parlune");
        const QString depends = field(deb, QStringLiteral("Depends"));
        // A substring match, so version limits and longer names pass too: "libqpdf29" is found in
        // "libqpdf29t64 (>= 11.0)".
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
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir usr(root.filePath(QStringLiteral("usr")));
    {
        SCOPED_TRACE("its files: those `make install` puts under /usr, the programs stripped, complete, hardened");
        // Unpacks the files only: nothing is installed and no maintainer script runs.
        const Installed::Run x = Installed::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path()});
        ASSERT_EQ(x.status, 0) << x.err.toStdString();
        for (const char* file :
             {"bin/parlune", "libexec/parlune/parlune-isolate", "share/applications/org.parlune.Parlune.desktop",
              "share/icons/hicolor/48x48/apps/parlune.png", "share/icons/hicolor/scalable/apps/parlune.svg",
              "share/man/man1/parlune.1.gz", "share/metainfo/org.parlune.Parlune.metainfo.xml",
              "share/doc/parlune/copyright", "share/doc/parlune/changelog.gz"})
            EXPECT_TRUE(QFileInfo::exists(usr.filePath(QLatin1String(file)))) << file;
        EXPECT_FALSE(QFileInfo::exists(usr.filePath(QStringLiteral("bin/parlune-isolate"))));
        for (const char* name : {"bin/parlune", "libexec/parlune/parlune-isolate"}) {
            SCOPED_TRACE(name);
            const QString program = usr.filePath(QLatin1String(name));
            // A program that is absent fails here, because hasDebugSections answers true when
            // readelf fails; holds, below, answers false for a file it cannot open.
            EXPECT_FALSE(Installed::hasDebugSections(program));
            EXPECT_EQ(Installed::missingLibraries(program), QStringList());
            EXPECT_EQ(Installed::hardeningMissing(program), QStringList());
            EXPECT_FALSE(Installed::holds(program, QStringLiteral(PARLUNE_BINARY_DIR)));
        }
    }
    {
        SCOPED_TRACE("its homepage and maintainer are the ones its metainfo and changelog give");
        EXPECT_EQ(field(deb, QStringLiteral("Homepage")), "https://parlune.org/");
        // Compares raw bytes, so the element must be spelled exactly like this, quotes and spacing
        // included.
        EXPECT_TRUE(Installed::holds(usr.filePath(QStringLiteral("share/metainfo/org.parlune.Parlune.metainfo.xml")),
                                     QStringLiteral("<url type=\"homepage\">https://parlune.org/</url>")));
        const QString maintainer = field(deb, QStringLiteral("Maintainer"));
        const Installed::Run changelog =
            Installed::run(QStringLiteral("gzip"),
                           {QStringLiteral("-dc"), usr.filePath(QStringLiteral("share/doc/parlune/changelog.gz"))});
        // A changelog entry ends with " -- Name <address>  date", two spaces before the date, so
        // the match covers the whole maintainer field.
        EXPECT_TRUE(changelog.out.contains(QStringLiteral(" -- ") + maintainer + QStringLiteral("  ")))
            << maintainer.toStdString() << "\n"
            << changelog.out.toStdString();
    }
    {
        SCOPED_TRACE("made again from the same tree: the same bytes (every time is the changelog's)");
        const QString again = makePackage(out.filePath(QStringLiteral("second")), &why);
        ASSERT_FALSE(again.isEmpty()) << why;
        // Compared inside EXPECT_TRUE, so a mismatch does not print both packages' bytes.
        EXPECT_TRUE(bytes(deb) == bytes(again));
        const Installed::Run listed = Installed::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
        const Installed::Run date = Installed::run(
            QStringLiteral("dpkg-parsechangelog"),
            {QStringLiteral("-l"), QStringLiteral(PARLUNE_SOURCE_DIR "/data/doc/changelog"), QStringLiteral("-SDate")});
        // The listing shows local time, so the date is converted first: 23:30 +0000 on 1 January
        // is 2 January in a zone two hours ahead.
        const QString day =
            QDateTime::fromString(date.out.trimmed(), Qt::RFC2822Date).toLocalTime().toString(u"yyyy-MM-dd");
        // An unparsable date gives an empty string, which every line would contain.
        ASSERT_FALSE(day.isEmpty()) << date.out.toStdString();
        for (const QString& line : listed.out.split(u'\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(line.contains(day)) << line.toStdString();
    }
    {
        SCOPED_TRACE("Debian's own checker: no error, no warning, no hardening tag among its notes");
        // Notes are shown as well so that the hardening tags can be searched for; they do not
        // affect the exit status, which fails on errors and warnings.
        const Installed::Run r = Installed::run(
            QStringLiteral("lintian"),
            {QStringLiteral("--display-info"), QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb},
            400000);
        EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("E: "))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("W: "))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("hardening-"))) << r.out.toStdString();
    }
}

}  // namespace
