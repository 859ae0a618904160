// The controller's small desktop pieces: the autostart entry, the feedback sounds' switch and table,
// and the restart helper.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "app/LoginItem.h"
#include "app/Relaunch.h"
#include "app/Sounds.h"
#include "core/Files.h"
#include "core/Settings.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

class LoginItemTest : public HomeTest {};

TEST_F(LoginItemTest, EnableWritesAnEntryThatStartsTheProgramAndDisableRemovesIt) {
    EXPECT_FALSE(LoginItem::enabled());
    EXPECT_EQ(LoginItem::entryPath(),
              QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("autostart/parlune.desktop"));
    ASSERT_TRUE(LoginItem::enable("/opt/parlune/bin/parlune"));
    EXPECT_TRUE(LoginItem::enabled());
    const QString text = QString::fromUtf8(Files::read(LoginItem::entryPath()).value_or(QByteArray()));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/parlune/bin/parlune\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    ASSERT_TRUE(LoginItem::disable());
    EXPECT_FALSE(LoginItem::enabled());
    EXPECT_TRUE(LoginItem::disable()) << "nothing to remove is no failure";
}

TEST_F(LoginItemTest, AnEntrySwitchedOffElsewhereCountsAsOff) {
    ASSERT_TRUE(LoginItem::enable("/usr/bin/parlune"));
    QByteArray text = Files::read(LoginItem::entryPath()).value_or(QByteArray());
    text.replace("X-GNOME-Autostart-enabled=true", "Hidden=true");
    ASSERT_TRUE(Files::writeAtomic(LoginItem::entryPath(), text));
    EXPECT_FALSE(LoginItem::enabled());
}

TEST(LoginItemExec, QuotesAndEscapesWhatAShellOrTheLauncherWouldRead) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/parlune", R"("/usr/bin/parlune")"},
        {"/home/a b/parlune", R"("/home/a b/parlune")"},
        {"/tmp/$(rm -rf ~)/parlune", R"("/tmp/\\$(rm -rf ~)/parlune")"},
        {"/tmp/x\"y`z/parlune", R"("/tmp/x\\"y\\`z/parlune")"},
        {"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
    };
    for (const auto& c : cases) EXPECT_EQ(LoginItem::execLine(c.path).toStdString(), std::string(c.exec)) << c.path;
}

class SoundsTest : public HomeTest {
protected:
    QStringList played;
    Sounds sounds{[this](const QString& name) { played << name; }};
};

TEST_F(SoundsTest, PlaysTheThemeSoundOfEachName) {
    sounds.play("start");
    sounds.play("Pop");
    sounds.play("off");
    EXPECT_EQ(played, (QStringList{"device-added", "message-new-instant", "device-removed"}));
}

TEST_F(SoundsTest, OnlyAStoredFalseSilencesThem) {
    const struct {
        std::optional<QVariant> stored;
        bool plays;
    } cases[] = {
        {std::nullopt, true},       {QVariant(true), true},   {QVariant(false), false},
        {QVariant("false"), false}, {QVariant("loud"), true}, {QVariant(0), true},
    };
    for (const auto& c : cases) {
        played.clear();
        if (c.stored)
            Settings::shared().set("sounds", *c.stored);
        else
            Settings::shared().remove("sounds");
        sounds.play("start");
        EXPECT_EQ(!played.isEmpty(), c.plays) << (c.stored ? c.stored->toString().toStdString() : "unset");
    }
}

class RelaunchTest : public HomeTest {};

// The program is started by its path alone: a folder named like a command runs nothing.
TEST_F(RelaunchTest, StartsTheProgramByItsPathWithNoShell) {
    const QString folder = QDir(TestHome::root()).filePath("odd $(touch pwned); dir");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = QDir(TestHome::root()).filePath("started");
    const QString program = QDir(folder).filePath("parlune");
    const QByteArray script = "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n";
    ASSERT_TRUE(Files::writeAtomic(program, script));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_TRUE(Relaunch::schedule(program, false));
    EXPECT_FALSE(QFileInfo::exists(marker)) << "not before the wait";
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(marker) && QFileInfo(marker).size() > 0; }, 30));
    EXPECT_EQ(Files::read(marker).value_or(QByteArray()), "0\n") << "no arguments";
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("pwned")));
    EXPECT_FALSE(QFileInfo::exists("pwned"));
}

}  // namespace
