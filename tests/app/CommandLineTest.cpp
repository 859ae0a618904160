#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/CommandLine.h"
#include "support/TestHome.h"

namespace {

class CommandLineTest : public HomeTest {
protected:
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(TestHome::root()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
};

TEST_F(CommandLineTest, OptionsAndQtsOwn) {
    using A = CommandLine::Action;
    struct Case {
        QStringList args;
        A action;
        QString error;
    };
    const Case cases[] = {
        {{}, A::run, {}},
        {{"--help"}, A::help, {}},
        {{"-h"}, A::help, {}},
        {{"--version"}, A::version, {}},
        {{"-platform", "offscreen", "--version"}, A::version, {}},
        {{"--frobnicate"}, A::error, "unknown option '--frobnicate'"},
        {{"-x"}, A::error, "unknown option '-x'"},
        {{"--reverse=yes"}, A::error, "unknown option '--reverse=yes'"},
        // Qt's options, with the value in the next argument or after "=", one dash or two.
        {{"-platform", "offscreen"}, A::run, {}},
        {{"--platform=offscreen", "-reverse", "-style", "Fusion"}, A::run, {}},
        {{"-display"}, A::error, "option '-display' needs a value"},
        {{"missing.pdf"}, A::error, "cannot open 'missing.pdf': no such file"},
    };
    for (const Case& c : cases) {
        const CommandLine::Parsed parsed = CommandLine::parse(c.args);
        EXPECT_EQ(parsed.action, c.action) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.error, c.error) << c.args.join(' ').toStdString();
        EXPECT_TRUE(parsed.file.isEmpty());
    }
}

// The commands a desktop key can run: the talk command and a tool by its id.
TEST_F(CommandLineTest, TheTalkCommandAndAToolByName) {
    const QString pdf = file("form.pdf", "%PDF-1.4\n");
    struct Case {
        QStringList args;
        QString command;
        QString error;  // its start
    };
    const Case cases[] = {
        {{"--talk"}, "talk", {}},
        {{"--talk", "--talk"}, "talk", {}},
        {{"--tool", "shot"}, "shot", {}},
        {{"--tool=grab"}, "grab", {}},
        {{"--tool", "screenrec", "-platform", "offscreen"}, "screenrec", {}},
        {{"--tool", "today"}, "today", {}},
        {{"--tool", "pill"}, {}, "there is no tool 'pill'"},
        {{"--tool", "Shot"}, {}, "there is no tool 'Shot'"},
        {{"--tool="}, {}, "there is no tool ''"},
        {{"--tool"}, {}, "option '--tool' needs a tool: proofread, crux"},
        {{"--talk", "--tool", "shot"}, {}, "one command at a time, please"},
        {{"--talk", pdf}, {}, "a file or a command, not both"},
    };
    for (const Case& c : cases) {
        const CommandLine::Parsed parsed = CommandLine::parse(c.args);
        const std::string args = c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.command, c.command) << args;
        EXPECT_EQ(parsed.action, c.error.isEmpty() ? CommandLine::Action::run : CommandLine::Action::error) << args;
        EXPECT_TRUE(parsed.error.startsWith(c.error)) << args << ": " << parsed.error.toStdString();
    }
    EXPECT_TRUE(CommandLine::help().contains(QStringLiteral("--tool NAME")));
    EXPECT_TRUE(CommandLine::help().contains(QStringLiteral("translate")));
}

TEST_F(CommandLineTest, APdfIsTakenWithItsWholePathAndAnythingElseRefused) {
    const QString pdf = file("form.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    const QString late = file("late.pdf", QByteArray(600, ' ') + "%PDF-1.7\n");  // a header after some junk
    const QString text = file("notes.pdf", "just some words\n");
    const QString dashed = file("-odd.pdf", "%PDF-1.4\n");
    QDir::setCurrent(TestHome::root());

    CommandLine::Parsed parsed = CommandLine::parse({"form.pdf"});
    EXPECT_EQ(parsed.action, CommandLine::Action::run);
    EXPECT_EQ(parsed.file, pdf);
    EXPECT_EQ(CommandLine::parse({late}).file, late);
    EXPECT_EQ(CommandLine::parse({"--", "-odd.pdf"}).file, dashed);

    parsed = CommandLine::parse({text});
    EXPECT_EQ(parsed.action, CommandLine::Action::error);
    EXPECT_TRUE(parsed.error.contains("is not a PDF")) << parsed.error.toStdString();
    EXPECT_EQ(CommandLine::parse({TestHome::root()}).action, CommandLine::Action::error) << "a folder";
    parsed = CommandLine::parse({pdf, pdf});
    EXPECT_EQ(parsed.action, CommandLine::Action::error);
    EXPECT_EQ(parsed.error, "one file at a time, please");
}

}  // namespace
