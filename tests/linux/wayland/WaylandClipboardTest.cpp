/*
 * Checks the Wayland clipboard from both sides: what it reads from another owner, and what other
 * programs read from it. The foreign owner is either a second clipboard on its own thread or a
 * program started through the rig, and wl-paste or the rig reads back what was written. Offers and
 * reads arrive as events, so the tests pump until the expected state shows before they assert on
 * it.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <memory>

#include "linux/wayland/WaylandClipboard.h"
#include "support/RigProcess.h"
#include "support/WaylandTest.h"

namespace {

// Another program holding the clipboard with several formats: a clipboard of ours on a thread (and a
// connection) of its own, serving while the test's thread reads.
class OtherOwner {
public:
    // The clipboard is made inside the thread that will serve it. The blocking call returns once
    // write() has run, so the item has been handed over before the constructor ends. It must be
    // called from a thread other than thread_, or it would deadlock.
    explicit OtherOwner(const ClipboardItem& item) {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_, [this, item] {
                clipboard_ = std::make_unique<WaylandClipboard>();
                clipboard_->write({item});
            },
            Qt::BlockingQueuedConnection);
    }
    ~OtherOwner() {
        // The clipboard is destroyed on the thread that made it, and before quit(): the blocking
        // call needs the event loop still running to be carried out.
        QMetaObject::invokeMethod(&context_, [this] { clipboard_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<WaylandClipboard> clipboard_;
};

class WaylandClipboardTest : public WaylandTest {};

TEST_F(WaylandClipboardTest, ACopyKeepsEveryFormatTheOwnerOfferedAndPutsThemBack) {
    ClipboardItem password;
    // The image's 300000 bytes are more than a default Linux pipe holds (65536), so its transfer
    // can't be finished in a single fill of the pipe.
    password.formats = {{QStringLiteral("text/plain;charset=utf-8"), QByteArray("hunter2 ü")},
                        {QStringLiteral("x-kde-passwordManagerHint"), QByteArray("secret")},
                        {QStringLiteral("image/png"), QByteArray(300000, '\x89')}};
    ClipboardItems copy;
    {
        OtherOwner other(password);
        WaylandClipboard clipboard;
        ASSERT_TRUE(clipboard.available());
        // The other owner's offer reaches the session in its own time; copying before all three
        // types are listed could catch an older state.
        ASSERT_TRUE(RigProcess::pumpUntil([&] { return rig.clipboardTypes().size() == 3; }, 5000));
        copy = clipboard.copy();
        ASSERT_EQ(copy.size(), 1);
        EXPECT_TRUE(copy.first().dropped.isEmpty()) << copy.first().dropped.join(' ').toStdString();
        // Names, bytes and order must all match, not just the set of types.
        EXPECT_EQ(copy.first().formats, password.formats);

        // A paste of ours in between, then the copy put back whole.
        clipboard.setText(QStringLiteral("dictated €"));
        EXPECT_EQ(rig.clipboardText(), QStringLiteral("dictated €"));
        clipboard.write(copy);
        // Sorted because the order in which the types are listed is not under test here.
        QStringList types = rig.clipboardTypes();
        types.sort();
        EXPECT_EQ(types, (QStringList{"image/png", "text/plain;charset=utf-8", "x-kde-passwordManagerHint"}));
        QByteArray hint;
        // Asked for by its exact type, since the text read below would not show whether the hint's
        // own bytes survived.
        ASSERT_EQ(RigProcess::run(QStringLiteral("wl-paste"), {"--type", "x-kde-passwordManagerHint"}, &hint, {}, 5000,
                                  rig.sessionEnvironment()),
                  0);
        EXPECT_EQ(hint, QByteArray("secret"));
        EXPECT_EQ(rig.clipboardText(), QStringLiteral("hunter2 ü"));
    }
}

TEST_F(WaylandClipboardTest, TheChangeCountMovesForEveryNewOwnerAndTheTextIsTakenOnlyWhenAsked) {
    WaylandClipboard clipboard;
    ASSERT_TRUE(clipboard.available());
    const qint64 start = clipboard.changeCount();
    clipboard.setText(QStringLiteral("ours"));
    // Kept as the mark that the later owner's count has to pass.
    const qint64 ours = clipboard.changeCount();
    EXPECT_GT(ours, start);
    EXPECT_EQ(clipboard.text(), QStringLiteral("ours"));
    // Our own text() call just above doesn't count as taking it; a read by another program does.
    EXPECT_FALSE(clipboard.textTaken());
    EXPECT_EQ(rig.clipboardText(), QStringLiteral("ours"));  // another program reads it: a paste
    EXPECT_TRUE(RigProcess::pumpUntil([&] { return clipboard.textTaken(); }, 3000));

    ASSERT_TRUE(rig.setClipboardElsewhere("theirs"));
    EXPECT_TRUE(RigProcess::pumpUntil([&] { return clipboard.changeCount() > ours; }, 3000));
    EXPECT_FALSE(clipboard.textTaken()) << "a new owner's text is not ours";
    EXPECT_EQ(clipboard.text(), QStringLiteral("theirs"));

    clipboard.clear();
    EXPECT_TRUE(clipboard.copy().isEmpty());
    // Another program sees it empty too.
    WaylandClipboard other;
    ASSERT_TRUE(other.available());
    EXPECT_TRUE(other.copy().isEmpty());
    EXPECT_FALSE(other.text().has_value());
}

TEST_F(WaylandClipboardTest, ACopyLeavesOutWhatIsTooLargeAndKeepsTheText) {
    ClipboardItem big;
    big.formats = {{QStringLiteral("text/plain;charset=utf-8"), QByteArray("small")},
                   {QStringLiteral("application/octet-stream"), QByteArray(2 * 1024 * 1024, 'x')}};
    OtherOwner other(big);
    WaylandClipboard clipboard;
    // Lowered to 1 MiB so that the 2 MiB format is over the limit and the five bytes of text are
    // well under it.
    clipboard.formatBytes = 1024 * 1024;
    ASSERT_TRUE(RigProcess::pumpUntil([&] { return rig.clipboardTypes().size() == 2; }, 5000));
    const ClipboardItems copy = clipboard.copy();
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(copy.first().dropped, QStringList{QStringLiteral("application/octet-stream")});
    ASSERT_EQ(copy.first().formats.size(), 1);
    EXPECT_EQ(copy.first().formats.first().second, QByteArray("small"));
    // One dropped format is enough for the copy not to count as whole, though its text is there.
    EXPECT_FALSE(keepsAll(copy));
}

}  // namespace
