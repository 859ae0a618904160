// The meeting export card of the real program on the desktop rig: its buttons pressed with the pointer
// on a stored meeting's page, the notes then found on the clipboard, in the file saved through the
// program's own save dialog, and never on the command line of the mail program the card starts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimeZone>
#include <QUrl>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "meetings/Meeting.h"
#include "platform/Accessibility.h"
#include "support/Desktop.h"
#include "support/MainWindowDriver.h"
#include "support/ParluneApp.h"
#include "support/ShownNames.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

using ShownNames::find;
using ShownNames::Shown;

using MainWindowDriver::click;

// The test's own mail program, the desktop's handler of mailto: links in the test's XDG folders (so
// no program of the machine's is started). It writes what its own and its launcher's process entries
// say they were started with (/proc/PID/cmdline, which any account may read) to `noted`, a line each.
void installMailProgram(const QString& noted) {
    const QString root = TestHome::root();
    const QString program = QDir(root).filePath("rig-mail");
    ASSERT_TRUE(Files::writeAtomic(program, "#!/bin/sh\n{ tr '\\0' ' ' < /proc/$$/cmdline; echo; tr '\\0' ' ' < "
                                            "/proc/$PPID/cmdline; echo; } > '" +
                                                noted.toUtf8() + ".part' && mv '" + noted.toUtf8() + ".part' '" +
                                                noted.toUtf8() + "'\n"));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    ASSERT_TRUE(QDir().mkpath(applications));
    ASSERT_TRUE(Files::writeAtomic(applications + "/rig-mail.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Rig Mail\nExec=" + program.toUtf8() +
                                       " %u\nMimeType=x-scheme-handler/mailto;\n"));
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(Files::writeAtomic(config + "/mimeapps.list",
                                   "[Default Applications]\nx-scheme-handler/mailto=rig-mail.desktop\n"));
    // The launcher picks the desktop's own opener when it sees one named; the rig names none.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION"})
        qunsetenv(name);
}

// The clipboard's text as another program reads it.
QString clipboardText() {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    if (!xclip.waitForFinished(5000)) return {};
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

class MeetingExportE2ETest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = Desktop::current();
        ASSERT_TRUE(rig) << "no desktop rig";
        Settings::shared().set("setupDone", true);
        Settings::shared().sync();
        Accessibility::shared().setTimeout(5.0);
    }
    // The lowest element of that name on the program's window: the page's button rather than the menu
    // bar's item of the same name.
    std::optional<Shown> lowest(const QString& name) const {
        std::optional<Shown> out;
        for (const Shown& s : ShownNames::all(parlune.pid()))
            if (s.name == name && s.frame.width() > 0 && (!out || s.frame.top() > out->frame.top())) out = s;
        return out;
    }
    // Presses the button of that name on the program's window.
    void press(const QString& name) {
        std::optional<Shown> button;
        ASSERT_TRUE(waitServing([&] { return (button = lowest(name)).has_value(); }, 30))
            << name.toStdString() << " not shown";
        ASSERT_TRUE(click(button->frame));
    }
    // Presses `button`, types `path` into the save dialog that opens, and waits for the file.
    void saveThrough(const QString& button, const QString& path) {
        press(button);
        ASSERT_TRUE(waitServing([&] { return find(parlune.pid(), "Save").has_value(); }, 30))
            << ShownNames::names(parlune.pid()).join(" | ").toStdString();
        ASSERT_TRUE(XDriver::xdotool({"key", "ctrl+a"}));
        ASSERT_TRUE(XDriver::xdotool({"type", "--delay", "20", path}));
        ASSERT_TRUE(XDriver::xdotool({"key", "Return"}));
        ASSERT_TRUE(waitServing([&] { return QFile::exists(path); }, 30)) << ParluneApp::logText().toStdString();
        // The dialog has gone and the page is in front again.
        ASSERT_TRUE(waitServing([&] { return !find(parlune.pid(), "Save").has_value() && lowest(button); }, 30));
    }

    Desktop* rig = nullptr;
    ParluneApp parlune;
};

TEST_F(MeetingExportE2ETest, TheExportCardsButtonsCopyMailAndSaveTheNotes) {
    Meeting m;
    m.id = Uuid::make();
    m.title = "Budget review";
    m.start = QDateTime(QDate(2026, 4, 7), QTime(10, 0), QTimeZone::utc());
    m.seconds = 900;
    m.app = "Zoom";
    m.status = "done";
    m.summary = "We kept the travel budget.";
    m.decisions = {"Keep the travel budget"};
    m.actions = {"Send the figures"};
    m.segments = {Segment{Uuid::make(), "You", 2, "shall we keep it"}, Segment{Uuid::make(), "Them", 5, "yes"}};
    ASSERT_TRUE(Files::writeAtomic(Paths::file("meetings.json"), MeetingFile::encode({m})));

    const QString noted = QDir(TestHome::root()).filePath("mail-started");
    installMailProgram(noted);
    ASSERT_TRUE(MainWindowDriver::start(parlune, *rig));
    press("Meetings");
    press("Budget review");
    ASSERT_TRUE(waitServing([&] { return find(parlune.pid(), "Delete meeting and audio").has_value(); }, 30))
        << "the meeting's page did not open";

    // Copy: the notes reach the clipboard, where another program reads them.
    // The card sits at the foot of the page: the wheel brings it into view.
    const std::optional<Shown> heading = find(parlune.pid(), "Delete meeting and audio");
    ASSERT_TRUE(heading);
    ASSERT_TRUE(XDriver::xdotool({"mousemove", QString::number(heading->frame.center().x() - 200),
                                  QString::number(heading->frame.center().y() + 200)}));
    ASSERT_TRUE(waitServing(
        [&] {
            XDriver::xdotool({"click", "--repeat", "5", "5"});
            const std::optional<Shown> markdown = lowest("Markdown");
            return markdown && markdown->frame.bottom() < 780;
        },
        20));
    press("Copy");
    QString copied;
    EXPECT_TRUE(waitServing(
        [&] {
            copied = clipboardText();
            return copied.contains("Budget review") && copied.contains("Keep the travel budget");
        },
        15))
        << copied.toStdString();

    // Email: the mail program starts with the subject in its link and nothing of the notes, in its
    // command line nor in the launcher's, which any account can read; the notes are on the clipboard.
    ASSERT_TRUE(rig->setClipboardElsewhere("elsewhere"));
    press("Email");
    QStringList lines;
    ASSERT_TRUE(waitServing(
        [&] {
            lines = QString::fromUtf8(Files::read(noted).value_or(QByteArray())).split('\n', Qt::SkipEmptyParts);
            return lines.size() == 2;
        },
        20))
        << ParluneApp::logText().toStdString();
    EXPECT_TRUE(lines[0].contains("mailto:?subject=Budget%20review")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("xdg-open")) << lines[1].toStdString();
    for (const QString& line : lines) {
        const QString decoded = QUrl::fromPercentEncoding(line.toUtf8());
        for (const char* part : {"travel", "Send the figures", "shall we keep it", "body="})
            EXPECT_FALSE(decoded.contains(part, Qt::CaseInsensitive)) << part << " in " << line.toStdString();
    }
    QString mailed;
    EXPECT_TRUE(waitServing(
        [&] {
            mailed = clipboardText();
            return mailed.contains("We kept the travel budget.") && mailed.contains("Send the figures");
        },
        15))
        << mailed.toStdString();
    EXPECT_TRUE(waitServing(
        [&] { return find(parlune.pid(), "Notes on the clipboard").has_value(); }, 10));

    // Markdown and PDF: the program's save dialog takes a path, and the file holds the notes.
    const int failures = int(ParluneApp::logText().count("export failed"));
    const QString markdown = QDir(TestHome::root()).filePath("budget-notes.md");
    saveThrough("Markdown", markdown);
    const QString notes = QString::fromUtf8(Files::read(markdown).value_or(QByteArray()));
    EXPECT_TRUE(notes.contains("Budget review")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("We kept the travel budget.")) << notes.toStdString();
    const QString pdf = QDir(TestHome::root()).filePath("budget-notes.pdf");
    saveThrough("PDF", pdf);
    EXPECT_TRUE(Files::read(pdf).value_or(QByteArray()).startsWith("%PDF-"));
    EXPECT_EQ(ParluneApp::logText().count("export failed"), failures);
}

}  // namespace
