// The CLIPBOARD selection through X11Clipboard on the desktop rig, with xclip as the other program.
#include <gtest/gtest.h>

#include "platform/x11/X11Clipboard.h"
#include "support/Desktop.h"
#include "support/TestHome.h"

namespace {

class X11ClipboardTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        desktop_ = Desktop::current();
        ASSERT_NE(desktop_, nullptr);
    }
    void TearDown() override {
        if (html_.state() != QProcess::NotRunning) {
            html_.kill();
            html_.waitForFinished(2000);
        }
    }
    // Another program offers `html` as HTML only.
    bool offerHtml(const QByteArray& html) {
        html_.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                     QStringLiteral("text/html"), QStringLiteral("-quiet"), QStringLiteral("-i")});
        if (!html_.waitForStarted(5000)) return false;
        html_.write(html);
        html_.closeWriteChannel();
        return Desktop::waitFor([&] { return readAs(QStringLiteral("text/html")) == html; });
    }
    QByteArray readAs(const QString& type) {
        QByteArray out;
        const int code = desktop_->run(QStringLiteral("xclip"),
                                       {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                                        QStringLiteral("-t"), type},
                                       &out);
        return code == 0 ? out : QByteArray("(none)");
    }

    Desktop* desktop_ = nullptr;
    X11Clipboard clipboard_;
    QProcess html_;
};

TEST_F(X11ClipboardTest, ACopyKeepsEveryFormatTheOwnerOfferedAndPutsThemBack) {
    ASSERT_TRUE(offerHtml("<b>bold</b>"));
    const ClipboardItems copy = clipboard_.copy();
    ASSERT_EQ(copy.size(), 1);
    bool hasHtml = false;
    for (const auto& [format, bytes] : copy.front().formats)
        if (format == QLatin1String("text/html")) hasHtml = bytes == "<b>bold</b>";
    EXPECT_TRUE(hasHtml);

    clipboard_.setText(QStringLiteral("typed"));
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("typed"));
    clipboard_.write(copy);
    EXPECT_EQ(readAs(QStringLiteral("text/html")), QByteArray("<b>bold</b>"));
}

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
    clipboard_.setText(QStringLiteral("again"));
    EXPECT_FALSE(clipboard_.textTaken());
}

TEST_F(X11ClipboardTest, ClearEmptiesTheClipboardWhoeverOwnedIt) {
    ASSERT_TRUE(desktop_->setClipboardElsewhere(QStringLiteral("theirs")));
    clipboard_.clear();
    EXPECT_EQ(desktop_->clipboardText(), std::nullopt);
    EXPECT_EQ(clipboard_.text(), std::nullopt);
    EXPECT_TRUE(clipboard_.copy().isEmpty());
    clipboard_.setText(QStringLiteral("ours"));
    clipboard_.clear();
    EXPECT_EQ(desktop_->clipboardText(), std::nullopt);
}

}  // namespace
