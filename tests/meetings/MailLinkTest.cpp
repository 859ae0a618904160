/*
 * Checks the mailto link made for a subject, and the question whether the system has a program to
 * open it. The link tests read the subject back out of the URL and compare it with what went in,
 * both for reserved characters and for subjects too long to fit. The handler tests put a shell
 * script in place of xdg-mime on a PATH that holds nothing else, so the answer does not depend on
 * the machine.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <cstdlib>

#include "meetings/MailLink.h"
#include "support/TestHome.h"

namespace {

// Decodes the value fully, so that it can be compared with the plain subject.
QString field(const QUrl& url, const char* name) {
    return QUrlQuery(url).queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

TEST(MailLink, TheLinkCarriesThePercentEncodedSubjectAndNothingElse) {
    const QString subject = "Q3/Q4 review & plan + 100% #1 = ü?";
    const QUrl url = MailLink::compose(subject);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    const QByteArray encoded = url.toEncoded();
    EXPECT_EQ(encoded, "mailto:?subject=Q3%2FQ4%20review%20%26%20plan%20%2B%20100%25%20%231%20%3D%20%C3%BC%3F");
    EXPECT_FALSE(encoded.contains('+'));  // a mail program may read a bare + as a space
    EXPECT_EQ(field(url, "subject"), subject);
    EXPECT_EQ(QUrlQuery(url).queryItems().size(), 1);
}

TEST(MailLink, ALongSubjectIsCutToFitAtAWholeCharacter) {
    const struct {
        const char* name;
        QString subject;
    } cases[] = {
        {"letters", QString(3000, 'x')},
        {"accented letters", QString(3000, QChar(0xE9))},
        {"characters of several code points", QString("👍🏽").repeated(400)},
    };
    for (const auto& c : cases) {
        const QUrl url = MailLink::compose(c.subject);
        EXPECT_LE(url.toEncoded().size(), MailLink::kMostBytes) << c.name;
        // The cut must not waste room either. The largest character here, a thumb with a skin
        // tone, is 8 UTF-8 bytes and so 24 once percent-encoded, which means a whole-character cut
        // stays well within 40 of the limit.
        EXPECT_GT(url.toEncoded().size(), MailLink::kMostBytes - 40) << c.name;
        const QString kept = field(url, "subject");
        EXPECT_TRUE(c.subject.startsWith(kept)) << c.name;
        EXPECT_FALSE(kept.isEmpty()) << c.name;
    }
    // Each thumb is four UTF-16 units: none is cut in two.
    EXPECT_EQ(field(MailLink::compose(QString("👍🏽").repeated(400)), "subject").size() % 4, 0);
    EXPECT_EQ(field(MailLink::compose("short"), "subject"), "short");
}

class MailHandlerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        path_ = qgetenv("PATH");
        bin_ = QDir(TestHome::root()).filePath("bin");
        QDir().mkpath(bin_);
        // The directory replaces PATH instead of going in front of it, or an installed xdg-mime
        // would be found in the first check.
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
    // A handler needs both an exit code of 0 and output that is more than white space. The first
    // script also checks the arguments, as it prints a name for that exact query alone.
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
