// The CLIPBOARD selection through X11Clipboard on the desktop rig, with xclip as the other program.
#include <gtest/gtest.h>

#include "linux/x11/X11Clipboard.h"
#include "support/Desktop.h"
#include "support/TestHome.h"

namespace {

// An X selection stores no data: its owner has to stay alive and answer each request. The other
// programs are therefore separate processes, kept as members so that they go on serving while the
// test reads.
class X11ClipboardTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        desktop_ = Desktop::current();
        ASSERT_NE(desktop_, nullptr);
    }
    // A program that still owns the clipboard keeps running, so it is killed rather than waited
    // for. The wait afterwards lets QProcess see the end before it is destroyed.
    void TearDown() override {
        for (QProcess* process : {&html_, &owner_}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(2000);
        }
    }
    // Another program offers `html` as HTML only.
    bool offerHtml(const QByteArray& html) {
        // With -quiet, xclip stays in the foreground, so html_ is the process that owns the
        // clipboard. Otherwise it would go on in a background copy that TearDown could not end.
        html_.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                     QStringLiteral("text/html"), QStringLiteral("-quiet"), QStringLiteral("-i")});
        if (!html_.waitForStarted(5000)) return false;
        html_.write(html);
        // xclip reads its input to the end before it offers anything.
        html_.closeWriteChannel();
        // A started process is not yet an owner, so the clipboard is read until it gives back the
        // same bytes.
        return Desktop::waitFor([&] { return readAs(QStringLiteral("text/html")) == html; });
    }
    QByteArray readAs(const QString& type) {
        QByteArray out;
        const int code = desktop_->run(QStringLiteral("xclip"),
                                       {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                                        QStringLiteral("-t"), type},
                                       &out);
        // "(none)" sets a failed read apart from a format that is there but empty.
        return code == 0 ? out : QByteArray("(none)");
    }

    // Another program takes the clipboard with "words" as its text and the costly formats `offers` (see
    // tests/support/clipowner).
    bool costlyOwner(const QStringList& offers) {
        owner_.start(QStringLiteral(PARLUNE_BINARY_DIR "/tests/support/clipowner/parlune_test_clipowner"),
                     QStringList{QStringLiteral("CLIPBOARD"), QStringLiteral("words")} + offers);
        // Stops at the first step that fails: started within 5 s, output within 10 s, and "ready"
        // as its first line. Only then may a test read the clipboard.
        return owner_.waitForStarted(5000) && owner_.waitForReadyRead(10000) && owner_.readLine() == "ready\n";
    }
    static QByteArray format(const ClipboardItems& copy, const QString& type) {
        // value(0) of an empty list is a default item, so an empty copy also ends in "(none)"
        // instead of an access out of range.
        for (const auto& [name, bytes] : copy.value(0).formats)
            if (name == type) return bytes;
        return "(none)";
    }

    Desktop* desktop_ = nullptr;
    X11Clipboard clipboard_;
    QProcess html_;
    QProcess owner_;
};

TEST_F(X11ClipboardTest, ACopyKeepsEveryFormatTheOwnerOfferedAndPutsThemBack) {
    ASSERT_TRUE(offerHtml("<b>bold</b>"));
    const ClipboardItems copy = clipboard_.copy();
    ASSERT_EQ(copy.size(), 1);
    bool hasHtml = false;
    for (const auto& [format, bytes] : copy.front().formats)
        if (format == QLatin1String("text/html")) hasHtml = bytes == "<b>bold</b>";
    EXPECT_TRUE(hasHtml);

    // Takes the clipboard away from xclip. The HTML read below can then come only from what
    // write() put back.
    clipboard_.setText(QStringLiteral("typed"));
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("typed"));
    clipboard_.write(copy);
    EXPECT_EQ(readAs(QStringLiteral("text/html")), QByteArray("<b>bold</b>"));
}

// A password manager marks its secret so that clipboard history leaves it out: the mark and every other
// format come back, named as the owner named them, while X's own targets are neither asked for nor kept.
TEST_F(X11ClipboardTest, EveryFormatComesBackWithOrWithoutASlashInItsName) {
    // Each offer is three words: the kind, the name of the format and its bytes. The text "words"
    // is offered besides these, which makes four formats.
    ASSERT_TRUE(costlyOwner({"plain", "x-kde-passwordManagerHint", "secret", "plain", "_NETSCAPE_URL",
                             "https://example.com", "plain", "text/html", "<b>words</b>"}));
    const ClipboardItems copy = clipboard_.copy();
    ASSERT_EQ(copy.size(), 1);
    QStringList names;
    for (const auto& [name, bytes] : copy.front().formats) names << name;
    // Sorted, so the order of the formats does not matter. Comparing the whole list also shows
    // that no other target, such as TARGETS, was kept.
    names.sort();
    EXPECT_EQ(names, QStringList({"_NETSCAPE_URL", "text/html", "text/plain", "x-kde-passwordManagerHint"}));
    EXPECT_TRUE(copy.front().dropped.isEmpty());
    // Gives the helper 200 ms to print what it was asked for. The result is ignored because
    // silence is a good outcome. By X convention, a request for DELETE tells the owner to delete
    // the selected data, so a copy must not ask for it.
    owner_.waitForReadyRead(200);
    EXPECT_FALSE(owner_.readAll().contains("asked DELETE"));

    clipboard_.setText(QStringLiteral("typed"));
    ASSERT_TRUE(owner_.waitForFinished(5000));  // it lost the clipboard
    clipboard_.write(copy);
    EXPECT_EQ(readAs(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    EXPECT_EQ(readAs(QStringLiteral("_NETSCAPE_URL")), QByteArray("https://example.com"));
    EXPECT_EQ(readAs(QStringLiteral("text/html")), QByteArray("<b>words</b>"));
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("words"));
}

// Only the direction is checked, not the step: the count may grow by more than one for a new
// owner, but must stand still while nobody takes the clipboard.
TEST_F(X11ClipboardTest, TheChangeCountMovesForEveryNewOwner) {
    const qint64 start = clipboard_.changeCount();
    EXPECT_EQ(clipboard_.changeCount(), start);
    ASSERT_TRUE(desktop_->setClipboardElsewhere(QStringLiteral("theirs")));
    const qint64 afterTheirs = clipboard_.changeCount();
    EXPECT_GT(afterTheirs, start);
    EXPECT_EQ(clipboard_.text(), QStringLiteral("theirs"));
    clipboard_.setText(QStringLiteral("ours"));
    const qint64 afterOurs = clipboard_.changeCount();
    EXPECT_GT(afterOurs, afterTheirs);
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("ours"));  // reading does not change it
    EXPECT_EQ(clipboard_.changeCount(), afterOurs);
}

TEST_F(X11ClipboardTest, TextIsTakenOnlyWhenAnotherProgramAsksForIt) {
    clipboard_.setText(QStringLiteral("hello"));
    EXPECT_FALSE(clipboard_.textTaken());
    EXPECT_NE(readAs(QStringLiteral("TARGETS")), QByteArray("(none)"));  // asking what is offered is not taking
    EXPECT_FALSE(clipboard_.textTaken());
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("hello"));
    EXPECT_TRUE(clipboard_.textTaken());
    // New text starts afresh, whatever happened to the text before it.
    clipboard_.setText(QStringLiteral("again"));
    EXPECT_FALSE(clipboard_.textTaken());
}

TEST_F(X11ClipboardTest, ClearEmptiesTheClipboardWhoeverOwnedIt) {
    ASSERT_TRUE(desktop_->setClipboardElsewhere(QStringLiteral("theirs")));
    clipboard_.clear();
    // nullopt means there is no text at all, which differs from an empty string. It is checked
    // from outside and through clipboard_ itself.
    EXPECT_EQ(desktop_->clipboardText(), std::nullopt);
    EXPECT_EQ(clipboard_.text(), std::nullopt);
    EXPECT_TRUE(clipboard_.copy().isEmpty());
    clipboard_.setText(QStringLiteral("ours"));
    clipboard_.clear();
    EXPECT_EQ(desktop_->clipboardText(), std::nullopt);
}

// A copy never waits long on another program: a format too large or too slow to read is left out
// and named, and the text is kept.
TEST_F(X11ClipboardTest, ACopyLeavesOutWhatIsTooLargeOrTooSlowAndKeepsTheText) {
    // `offers` goes to the helper, `left` is the format that must be missing from the copy, and
    // `why` is the reason its log line gives.
    struct Case {
        const char* what;
        QStringList offers;
        QString left;
        const char* why;
    };
    // 16 MB is 16777216 bytes, and 104857600 and 20971520 are both above it. The second case
    // announces 0 bytes, so the bound has to hold for the data that arrives and not just for the
    // announced size.
    const Case cases[] = {
        {"100 MB announced", {"large", "image/png", "104857600"}, "image/png", "over 16 MB"},
        {"20 MB sent after announcing none", {"large", "image/bmp", "20971520", "0"}, "image/bmp", "over 16 MB"},
        {"an answer after 30 s", {"slow", "application/x-slow", "30"}, "application/x-slow", "no answer in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lines logged by earlier cases stay in the log, so only those from this index on are
        // compared.
        const qsizetype before = TestHome::logLines().size();
        ASSERT_TRUE(costlyOwner(c.offers));
        const ClipboardItems copy = clipboard_.copy();
        ASSERT_EQ(copy.size(), 1);
        EXPECT_EQ(format(copy, QStringLiteral("text/plain")), QByteArray("words"));
        EXPECT_EQ(format(copy, c.left), QByteArray("(none)"));
        EXPECT_EQ(copy.front().dropped, QStringList{c.left});
        EXPECT_EQ(TestHome::logLines().mid(before),
                  QStringList{QStringLiteral("clipboard: not kept: ") + c.left + QStringLiteral(" (") +
                              QString::fromLatin1(c.why) + QLatin1Char(')')});
        // Put back, it offers what was kept.
        clipboard_.write(copy);
        EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("words"));
        // The write above took the clipboard from the helper, which then ends. A QProcess cannot
        // be started again while it runs, and the next case uses the same one.
        owner_.waitForFinished(5000);
    }
}

// 3000000 bytes is well under 16 MB. Every byte must arrive, and nothing may be logged or listed
// as dropped.
TEST_F(X11ClipboardTest, ALargeFormatWithinTheBoundIsKeptWhole) {
    ASSERT_TRUE(costlyOwner({QStringLiteral("large"), QStringLiteral("image/png"), QStringLiteral("3000000")}));
    const ClipboardItems copy = clipboard_.copy();
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(format(copy, QStringLiteral("image/png")), QByteArray(3000000, 'x'));
    EXPECT_EQ(format(copy, QStringLiteral("text/plain")), QByteArray("words"));
    EXPECT_TRUE(copy.front().dropped.isEmpty());
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

}  // namespace
