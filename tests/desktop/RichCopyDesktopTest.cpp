// What another program pastes after a rich copy: each form read back with xclip on the desktop rig.
#include <gtest/gtest.h>

#include "core/RichCopy.h"
#include "support/Desktop.h"
#include "support/TestHome.h"

namespace {
using RichCopyDesktopTest = HomeTest;

TEST_F(RichCopyDesktopTest, OtherProgramsReadEveryForm) {
    Desktop* desktop = Desktop::current();
    ASSERT_NE(desktop, nullptr);
    // Covers a heading, a list item, an open task and a letter outside ASCII in one text.
    const QString text = QStringLiteral("## Plan\n- one\n- [ ] café");
    RichCopy::copy(text);
    // A form that xclip cannot fetch comes back as nullopt, so it is not mistaken for an empty
    // one.
    const auto read = [&](const char* target) {
        QByteArray out;
        const int code = desktop->run(QStringLiteral("xclip"),
                                      {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                                       QStringLiteral("-target"), QString::fromLatin1(target)},
                                      &out);
        return code == 0 ? std::optional<QByteArray>(out) : std::nullopt;
    };
    // The clipboard reaches other programs with a delay, so the plain text must match before the
    // other forms are asked for.
    ASSERT_TRUE(Desktop::waitFor([&] { return desktop->clipboardText() == RichCopy::plain(text); }));
    EXPECT_EQ(read("UTF8_STRING"), RichCopy::plain(text).toUtf8());
    EXPECT_EQ(read("text/rtf"), RichCopy::rtf(text).toUtf8());
    const std::optional<QByteArray> html = read("text/html");
    ASSERT_TRUE(html.has_value());
    EXPECT_TRUE(html->contains("<b>Plan</b>"));
    // Stops before the accented letter, so it holds whether that letter is written as itself or as
    // an entity.
    EXPECT_TRUE(html->contains("☐&nbsp;caf"));
    // TARGETS is the X11 request for the list of forms the clipboard's owner offers.
    QByteArray targets;
    ASSERT_EQ(desktop->run(QStringLiteral("xclip"),
                           {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                            QStringLiteral("-target"), QStringLiteral("TARGETS")},
                           &targets),
              0);
    for (const char* t : {"text/html", "text/rtf", "text/plain", "UTF8_STRING"}) EXPECT_TRUE(targets.contains(t)) << t;
}
}  // namespace
