#include <gtest/gtest.h>

#include <QMimeData>

#include "core/RichCopy.h"
#include "core/Settings.h"
#include "support/TestHome.h"

namespace {
using RichCopyTest = HomeTest;
using RichCopy::Line;
using CopyRun = RichCopy::Run;

const QString defaultStyle =
    QStringLiteral("font-family: 'Aptos', Calibri, Helvetica, Arial, sans-serif; font-size: 12pt; color: #000000;");
const QString rtfHeader = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss "
    "Aptos;}}{\\colortbl;\\red0\\green0\\blue0;}\n\\f0\\fs24\\cf1 ");

QString para(const QString& inner) {
    return QStringLiteral("<p style=\"margin:0; ") + defaultStyle + "\">" + inner + "</p>";
}
QString document(const QString& paragraphs) {
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"") + defaultStyle +
           "\"><div style=\"" + defaultStyle + "\">\n" + paragraphs + "\n</div></body></html>";
}

TEST_F(RichCopyTest, LinesStripMarkersAndPickBoldness) {
    const QString box = QStringLiteral("☐"), dot = QStringLiteral("•");
    struct Case {
        const char* in;
        const char* text;
        bool bold;
        std::optional<QString> bullet;
    };
    const Case cases[] = {
        {"# Title", "Title", true, {}},
        {"###### Title", "Title", true, {}},
        {"####### Title", "####### Title", false, {}},
        {"#Title", "#Title", false, {}},
        {"- [ ] call the bank", "call the bank", false, box},
        {"* [] call the bank", "call the bank", false, box},
        {"- [x] done", "[x] done", false, dot},
        {"• item", "item", false, dot},
        {"* item", "item", false, dot},
        {"☐ call the bank", "call the bank", false, box},
        {"☐call the bank", "☐call the bank", false, {}},
        {"Next steps:", "Next steps:", true, {}},
        {"This line is thirty-one chars.:", "This line is thirty-one chars.:", false, {}},
        {"Thirty characters exactly ok.:", "Thirty characters exactly ok.:", true, {}},
        {"- Next steps:", "Next steps:", false, dot},
        {"## - item", "item", true, dot},
        {"   \tpadded  ", "padded", false, {}},
        {"", "", false, {}},
    };
    for (const Case& c : cases) {
        const QList<Line> lines = RichCopy::lines(QString::fromUtf8(c.in));
        ASSERT_EQ(lines.size(), 1) << c.in;
        EXPECT_EQ(lines[0].text, QString::fromUtf8(c.text)) << c.in;
        EXPECT_EQ(lines[0].bold, c.bold) << c.in;
        EXPECT_EQ(lines[0].bullet, c.bullet) << c.in;
    }
    EXPECT_EQ(RichCopy::lines(QStringLiteral("a\n\nb")).size(), 3);
}

TEST_F(RichCopyTest, RunsFollowTheBoldMarkers) {
    struct Case {
        const char* in;
        QList<CopyRun> out;
    };
    const Case cases[] = {
        {"TL;DR: ship it", {{"TL;DR:", true}, {" ship it", false}}},
        {"tl;dr: ship it", {{"tl;dr: ship it", false}}},
        {"a **b** c", {{"a ", false}, {"b", true}, {" c", false}}},
        {"a **b c", {{"a ", false}, {"b c", false}}},
        {"a **b** c **d", {{"a ", false}, {"b", true}, {" c ", false}, {"d", true}}},
        {"**all**", {{"all", true}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(RichCopy::runs(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST_F(RichCopyTest, HelloWorldInEveryForm) {
    const QString text = QStringLiteral("Hello **world**");
    EXPECT_EQ(RichCopy::html(text), document(para(QStringLiteral("Hello <b>world</b>"))));
    EXPECT_EQ(RichCopy::rtf(text), rtfHeader + QStringLiteral("Hello {\\b world}}"));
    EXPECT_EQ(RichCopy::plain(text), QStringLiteral("Hello world"));
}

TEST_F(RichCopyTest, HeadingBulletsAndToDoList) {
    const QString text = QStringLiteral("## Plan\n- one\n- [ ] two\n\nTL;DR: <done> & {x}\\y");
    EXPECT_EQ(RichCopy::plain(text), QStringLiteral("Plan\n• one\n☐ two\n\nTL;DR: <done> & {x}\\y"));
    EXPECT_EQ(RichCopy::html(text),
              document(para(QStringLiteral("<b>Plan</b>")) + "\n" + para(QStringLiteral("•&nbsp;one")) + "\n" +
                       para(QStringLiteral("☐&nbsp;two")) + "\n" + para(QStringLiteral("&nbsp;")) + "\n" +
                       para(QStringLiteral("<b>TL;DR:</b> &lt;done&gt; &amp; {x}\\y"))));
    EXPECT_EQ(RichCopy::rtf(text), rtfHeader + QStringLiteral("{\\b Plan}\\par\n\\u8226? one\\par\n\\u9744? two\\par\n"
                                                              "\\par\n{\\b TL;DR:} <done> & \\{x\\}\\\\y}"));
}

TEST_F(RichCopyTest, EmptyTextIsOneEmptyLine) {
    EXPECT_EQ(RichCopy::html(QString()), document(para(QStringLiteral("&nbsp;"))));
    EXPECT_EQ(RichCopy::rtf(QString()), rtfHeader + QStringLiteral("}"));
    EXPECT_EQ(RichCopy::plain(QString()), QString());
}

TEST_F(RichCopyTest, RtfEscapesEveryScalarAboveAscii) {
    EXPECT_EQ(RichCopy::rtfEscape(QStringLiteral("café")), QStringLiteral("caf\\u233?"));
    // U+1F600 is the surrogate pair D83D DE00: both units read as signed 16-bit numbers.
    EXPECT_EQ(RichCopy::rtfEscape(QString::fromUcs4(U"a\U0001F600")), QStringLiteral("a\\u-10179?\\u-8704?"));
    EXPECT_EQ(RichCopy::rtfEscape(QString(QChar(0x7f)) + QChar(0x80)),
              QString(QChar(0x7f)) + QStringLiteral("\\u128?"));
}

TEST_F(RichCopyTest, SizeAndFontComeFromTheSettings) {
    Settings::shared().set(QStringLiteral("copySize"), 14);
    Settings::shared().set(QStringLiteral("copyFont"), QStringLiteral("Georgia"));
    EXPECT_TRUE(RichCopy::html(QStringLiteral("x")).contains(QStringLiteral("font-family: 'Georgia', Calibri")));
    EXPECT_TRUE(RichCopy::html(QStringLiteral("x")).contains(QStringLiteral("font-size: 14pt;")));
    EXPECT_TRUE(RichCopy::rtf(QStringLiteral("x")).contains(QStringLiteral("\\fswiss Georgia;}}")));
    EXPECT_TRUE(RichCopy::rtf(QStringLiteral("x")).contains(QStringLiteral("\\fs28\\cf1 ")));

    Settings::shared().set(QStringLiteral("copySize"), QStringLiteral("big"));
    EXPECT_EQ(RichCopy::size(), 12);
    Settings::shared().set(QStringLiteral("copySize"), 12.5);
    EXPECT_EQ(RichCopy::size(), 12);
}

TEST_F(RichCopyTest, AFontOutsideTheListCannotInjectMarkup) {
    for (const char* stored : {"x'; color: red; '", "Evil\"><script>", "Bad}{\\b", "Comic Sans MS"}) {
        Settings::shared().set(QStringLiteral("copyFont"), QString::fromUtf8(stored));
        EXPECT_EQ(RichCopy::font(), QStringLiteral("Aptos")) << stored;
        EXPECT_EQ(RichCopy::html(QStringLiteral("a")), document(para(QStringLiteral("a")))) << stored;
        EXPECT_EQ(RichCopy::rtf(QStringLiteral("a")), rtfHeader + QStringLiteral("a}")) << stored;
    }
}

TEST_F(RichCopyTest, OneClipboardItemCarriesAllForms) {
    const QString text = QStringLiteral("# Notes\n- café");
    std::unique_ptr<QMimeData> data(RichCopy::mimeData(text));
    EXPECT_EQ(data->html(), RichCopy::html(text));
    EXPECT_EQ(data->text(), QStringLiteral("Notes\n• café"));
    EXPECT_EQ(data->data(QStringLiteral("text/rtf")), RichCopy::rtf(text).toUtf8());
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).contains("\\u8226? caf\\u233?"));
    EXPECT_EQ(QString::fromUtf8(data->data(QStringLiteral("UTF8_STRING"))), QStringLiteral("Notes\n• café"));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/html")));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/plain")));
}
}  // namespace
