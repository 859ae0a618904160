#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <cstdlib>

#include "meetings/MailLink.h"
#include "support/TestHome.h"

namespace {

QString field(const QUrl& url, const char* name) {
    return QUrlQuery(url).queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

QString crlf(QString text) { return text.replace("\n", "\r\n"); }

TEST(MailLink, SubjectAndBodyArePercentEncoded) {
    const QString subject = "Q3/Q4 review & plan + 100% #1 = ü?";
    const QString body = "Line one\nLine two: a=b&c d+e\n☐ Send the deck";
    const QUrl url = MailLink::compose(subject, body);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    const QByteArray encoded = url.toEncoded();
    EXPECT_TRUE(encoded.startsWith("mailto:?subject=Q3%2FQ4%20review%20%26%20plan%20%2B%20100%25%20%231"));
    EXPECT_TRUE(encoded.contains("&body=Line%20one%0D%0ALine%20two%3A%20a%3Db%26c%20d%2Be%0D%0A%E2%98%90"));
    EXPECT_FALSE(encoded.contains('+'));  // a mail program may read a bare + as a space
    EXPECT_EQ(encoded.count('&'), 1);
    EXPECT_EQ(field(url, "subject"), subject);
    EXPECT_EQ(field(url, "body"), crlf(body));
}

TEST(MailLink, ALongBodyIsCutToFitWithALineSayingSo) {
    QString lines;
    for (int i = 0; i < 400; ++i) lines += QString("Line %1 of the transcript\n").arg(i);
    QString wordy;
    for (int i = 0; i < 600; ++i) wordy += "word ";
    const struct {
        const char* name;
        QString body;
        QString subject;
    } cases[] = {
        {"many lines: cut after a line", lines, "Weekly sync"},
        {"one long line: cut before a word", wordy, "Weekly sync"},
        {"no spaces at all: cut between characters", QString(3000, QChar(0xE9)), "Weekly sync"},
        {"characters of several code points stay whole", QString("👍🏽").repeated(400), "Weekly sync"},
        {"a subject too long for the link is cut too", "Short body", QString(3000, 'x')},
    };
    const QString leftOut = QString::fromUtf8(MailLink::kLeftOut);
    for (const auto& c : cases) {
        const QUrl url = MailLink::compose(c.subject, c.body);
        EXPECT_LE(url.toEncoded().size(), MailLink::kMostBytes) << c.name;
        const QString body = field(url, "body");
        ASSERT_TRUE(body.endsWith("\r\n\r\n" + leftOut)) << c.name;
        const QString kept = body.chopped(leftOut.size() + 4);
        EXPECT_TRUE(crlf(c.body).startsWith(kept)) << c.name;
        const QString subject = field(url, "subject");
        EXPECT_TRUE(c.subject.startsWith(subject)) << c.name;
        EXPECT_FALSE(subject.isEmpty()) << c.name;
    }
    // A line cut keeps whole lines; a word cut keeps whole words.
    EXPECT_TRUE(field(MailLink::compose("s", lines), "body").contains("transcript\r\n\r\n" + leftOut));
    EXPECT_TRUE(field(MailLink::compose("s", wordy), "body").contains("word\r\n\r\n" + leftOut));
    // Nothing is cut inside a character: each thumb is four UTF-16 units.
    const QString thumbs = field(MailLink::compose("s", QString("👍🏽").repeated(400)), "body");
    EXPECT_EQ(thumbs.chopped(leftOut.size() + 4).size() % 4, 0);
    // A body that fits is sent whole.
    EXPECT_EQ(field(MailLink::compose("s", "short"), "body"), "short");
}

class MailHandlerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        path_ = qgetenv("PATH");
        bin_ = QDir(TestHome::root()).filePath("bin");
        QDir().mkpath(bin_);
        qputenv("PATH", bin_.toUtf8());
    }
    void TearDown() override { qputenv("PATH", path_); }
    void fakeXdgMime(const QByteArray& script) {
        QFile file(QDir(bin_).filePath("xdg-mime"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray path_;
    QString bin_;
};

TEST_F(MailHandlerTest, AMailProgramOnlyWhenXdgMimeNamesOne) {
    EXPECT_FALSE(MailLink::hasHandler());  // no xdg-mime at all
    const std::pair<const char*, bool> cases[] = {
        {"[ \"$1 $2 $3\" = \"query default x-scheme-handler/mailto\" ] && echo thunderbird.desktop", true},
        {"echo", false},
        {"echo '   '", false},
        {"echo thunderbird.desktop; exit 3", false},
        {"exit 1", false},
    };
    for (const auto& [script, expected] : cases) {
        fakeXdgMime(script);
        EXPECT_EQ(MailLink::hasHandler(), expected) << script;
    }
}

}  // namespace
