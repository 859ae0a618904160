#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <thread>

#include "screenshots/TextReader.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

using TextReader::Finding;

Finding at(double x, double y, double w, double h, const QString& s) { return {QRectF(x, y, w, h), s}; }

TEST(TextReaderLayout, OrdersLinesTopDownAndPiecesLeftToRight) {
    struct Case {
        const char* name;
        QList<Finding> findings;
        QString text;
    };
    const QList<Case> cases = {
        {"side by side, right listed first",
         {at(0.6, 0.50, 0.2, 0.1, "right"), at(0.1, 0.52, 0.2, 0.1, "left")},
         "left   right"},
        {"lower listed first comes after",
         {at(0.1, 0.22, 0.3, 0.1, "second"), at(0.1, 0.40, 0.3, 0.1, "first")},
         "first\nsecond"},
        {"midpoints just far enough apart are two lines",
         {at(0.1, 0.50, 0.3, 0.1, "upper"), at(0.5, 0.449, 0.3, 0.1, "lower")},
         "upper\nlower"},
        {"a wide gap is a blank line",
         {at(0.1, 0.80, 0.3, 0.1, "title"), at(0.1, 0.40, 0.3, 0.1, "body")},
         "title\n\nbody"},
        {"one finding", {at(0.1, 0.1, 0.1, 0.1, "alone")}, "alone"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextReader::layout(c.findings), c.text) << c.name;
    EXPECT_EQ(TextReader::layout({}), std::nullopt);
}

TEST(TextReaderLayout, AGapOfExactlyNineTenthsOfTheLineIsOneLineBreak) {
    // The lower line ends at 0 so that the gap works out to 0.9 × the height to the last bit.
    const double h = 0.125, gap = 0.9 * h;
    const Finding exact = at(0.1, -h, 0.3, h, "lower");
    const Finding upper = at(0.1, gap, 0.3, h, "upper");
    ASSERT_EQ(upper.box.y() - (exact.box.y() + exact.box.height()), gap);
    EXPECT_EQ(TextReader::layout({upper, exact}), "upper\nlower");
    EXPECT_EQ(TextReader::layout({upper, at(0.1, exact.box.y() - 0.001, 0.3, h, "lower")}), "upper\n\nlower");
}

TEST(TextReaderLayout, AddressesSplitAroundTheirAtSignAreJoined) {
    struct Case {
        QString in, out;
    };
    const QList<Case> cases = {
        {"anna @ example.org", "anna@example.org"},
        {"anna@ example.org", "anna@example.org"},
        {"anna @example.org", "anna@example.org"},
        {"anna  @ example.org", "anna  @ example.org"},  // two spaces: left alone
        {"@ start", "@ start"},
        {"end @", "end @"},
        {"a @ b and c @ d", "a@b and c@d"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextReader::layout({at(0, 0, 1, 0.1, c.in)}), c.out) << c.in.toStdString();
}

TEST(TextReaderLayout, FindingsThatDefeatTheOrderingStillComeOutWhole) {
    // Leaning, overlapping lines make the same-line test intransitive; the sort must neither crash nor
    // lose or repeat a piece, whatever the answers.
    QRandomGenerator random(7);
    QList<Finding> findings;
    for (int i = 0; i < 500; ++i)
        findings.append(
            at(random.bounded(1.0), random.bounded(1.0), 0.05, 0.01 + random.bounded(0.2), QString::number(i)));
    const auto text = TextReader::layout(findings);
    ASSERT_TRUE(text);
    QStringList pieces = text->split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    pieces.sort();
    QStringList expected;
    for (int i = 0; i < 500; ++i) expected.append(QString::number(i));
    expected.sort();
    EXPECT_EQ(pieces, expected);
}

TEST(TextReaderLayout, PiecesThatCompareNeitherWayKeepTheRecognisersOrder) {
    EXPECT_EQ(TextReader::layout({at(0.1, 0.5, 0.2, 0.1, "b"), at(0.1, 0.5, 0.2, 0.1, "a")}), "b   a");
}

QImage page(const QStringList& lines, int size = 28) {
    QImage image(900, 80 + lines.size() * size * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(size);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) p.drawText(40, 60 + i * size * 2, lines[i]);
    return image;
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(TextReaderRecognition, ReadsTheLinesOfAPictureInOrder) {
    const auto text = TextReader::readNow(png(page({"The quick brown fox", "jumps over the lazy dog"})));
    ASSERT_TRUE(text);
    const qsizetype first = text->indexOf("quick"), second = text->indexOf("lazy");
    EXPECT_GE(first, 0) << text->toStdString();
    EXPECT_GT(second, first) << text->toStdString();
}

TEST(TextReaderRecognition, ABlankPictureOrBytesThatAreNoPictureYieldNothing) {
    EXPECT_EQ(TextReader::readNow(png(page({}))), std::nullopt);
    EXPECT_EQ(TextReader::readNow(QByteArray("no picture here")), std::nullopt);
    EXPECT_EQ(TextReader::readNow(QImage()), std::nullopt);
}

// A page's heading in black beside its lines in the secondary grey (black at half strength on the
// window's ground), as this program's own pages draw them: every line is read, not the heading alone.
TEST(TextReaderRecognition, GreyLinesBesideADarkHeadingAreRead) {
    QImage image(900, 160, QImage::Format_RGB32);
    image.fill(QColor(247, 246, 243));
    QPainter p(&image);
    QFont title("DejaVu Serif");
    title.setPixelSize(32);
    title.setWeight(QFont::DemiBold);
    p.setFont(title);
    p.setPen(Qt::black);
    p.drawText(36, 60, "Proofread & Crux");
    QFont body("DejaVu Sans");
    body.setPixelSize(13);
    p.setFont(body);
    p.setPen(QColor(0, 0, 0, 128));
    p.drawText(36, 95, "Highlight text in any app and press your shortcut.");
    p.drawText(36, 115, "Or paste it below. Your words stay yours.");
    p.end();
    const auto text = TextReader::readNow(image);
    ASSERT_TRUE(text);
    for (const char* words : {"Proofread", "Highlight text in any app", "Your words stay yours"})
        EXPECT_TRUE(text->contains(words)) << words << " in: " << text->toStdString();
}

// The engine outlives a read: the next picture must come out on its own, and reads on two threads at
// once must neither share an engine nor mix their words.
TEST(TextReaderRecognition, ReadsOneAfterAnotherAndAtTheSameTimeStayApart) {
    const QImage fox = page({"The quick brown fox", "jumps over the lazy dog"});
    const QImage invoice = page({"Invoice number seven", "due on Thursday"});
    const auto foxAlone = TextReader::readNow(fox);
    const auto invoiceAlone = TextReader::readNow(invoice);
    ASSERT_TRUE(foxAlone && invoiceAlone);
    EXPECT_FALSE(invoiceAlone->contains("fox")) << invoiceAlone->toStdString();
    EXPECT_TRUE(invoiceAlone->contains("Thursday")) << invoiceAlone->toStdString();
    EXPECT_EQ(TextReader::readNow(fox), foxAlone);

    std::optional<QString> a[2], b[2];
    std::thread one([&] {
        for (auto& r : a) r = TextReader::readNow(fox);
    });
    std::thread two([&] {
        for (auto& r : b) r = TextReader::readNow(invoice);
    });
    one.join();
    two.join();
    for (const auto& r : a) EXPECT_EQ(r, foxAlone);
    for (const auto& r : b) EXPECT_EQ(r, invoiceAlone);
}

// A screen-sized picture: a column of text in each of `panels`, side by side, each panel its own colour.
struct Panel {
    QColor ground, ink;
    QStringList lines;
};
QImage screen(const QList<Panel>& panels) {
    QImage image(1280, 960, QImage::Format_RGB32);
    QPainter p(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(15);
    p.setFont(font);
    const int width = image.width() / int(panels.size());
    for (int i = 0; i < panels.size(); ++i) {
        p.fillRect(i * width, 0, width, image.height(), panels[i].ground);
        p.setPen(panels[i].ink);
        for (int l = 0; l < panels[i].lines.size(); ++l) p.drawText(i * width + 30, 40 + l * 24, panels[i].lines[l]);
    }
    return image;
}

QStringList numbered(const QString& text, int count, int from = 0) {
    QStringList out;
    for (int i = 0; i < count; ++i) out.append(text.arg(from + i));
    return out;
}

// A large picture is read in pieces on several threads. Each piece is one block of the whole picture's
// layout, with a little of the ground around it: every line comes out as it was drawn, as many lines as
// one engine reading the whole picture finds, in its order and its boxes give or take a few pixels.
TEST(TextReaderRecognition, APictureReadOnSeveralThreadsReadsAsOneReadWhole) {
    struct Case {
        const char* name;
        QList<Panel> panels;
    };
    const Case cases[] = {
        {"two columns of numbered lines",
         {{Qt::white, Qt::black, numbered("Line %1: the meeting on Thursday moved to noon.", 36)},
          {Qt::white, Qt::black, numbered("Item %1 ships from the north depot", 36, 40)}}},
        {"a grey side panel beside a white page",
         {{QColor(228, 230, 235), QColor(60, 60, 70), numbered("Folder %1", 30)},
          {Qt::white, QColor(30, 30, 30), numbered("Invoice %1 is due on Friday, reply to accounts.", 36)},
          {Qt::white, QColor(30, 30, 30), numbered("Note %1 about the launch", 20)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = screen(c.panels);
        const QList<Finding> whole = TextReader::recognise(picture, 1);
        const QList<Finding> pieces = TextReader::recognise(picture, 4);
        QStringList drawn, read;
        // The recogniser takes a line's closing full stop for a speck now and then, whole or in pieces.
        const auto words = [](QString line) { return line.endsWith('.') ? line.chopped(1) : line; };
        for (const Panel& p : c.panels)
            for (const QString& line : p.lines) drawn.append(words(line));
        for (const Finding& f : pieces) read.append(words(f.string));
        drawn.sort();
        read.sort();
        EXPECT_EQ(read.join("|").toStdString(), drawn.join("|").toStdString());
        ASSERT_EQ(pieces.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i) {
            const QRectF a = pieces[i].box, b = whole[i].box;
            const double across = 6.0 / picture.width(), down = 3.0 / picture.height();
            EXPECT_TRUE(std::abs(a.left() - b.left()) <= across && std::abs(a.right() - b.right()) <= across &&
                        std::abs(a.top() - b.top()) <= down && std::abs(a.bottom() - b.bottom()) <= down)
                << pieces[i].string.toStdString() << " / " << whole[i].string.toStdString();
        }
    }
}

// Loaded engines are kept between reads, but not for ever: a minute after the last read they are let go
// (and the log says so), while a read in that minute or after it still reads as before.
TEST(TextReaderEngines, EnginesUnusedForAMinuteAreReleasedAndALaterReadLoadsOneAgain) {
    TestHome::renew();
    ManualClock clock;
    const QImage picture =
        screen({{Qt::white, Qt::black, numbered("Line %1: the meeting on Thursday moved to noon.", 30)},
                {Qt::white, Qt::black, numbered("Item %1 ships from the north depot", 30, 40)}});
    const QList<Finding> first = TextReader::recognise(picture, 4);
    ASSERT_FALSE(first.isEmpty());
    const int kept = TextReader::loadedEngines();
    EXPECT_GE(kept, 2) << "the pieces were read by several engines";

    clock.advance(50);
    const auto fox = TextReader::readNow(page({"The quick brown fox"}));
    EXPECT_TRUE(fox && fox->contains("quick"));
    clock.advance(50);  // a minute since the first read, fifty seconds since the last
    EXPECT_EQ(TextReader::loadedEngines(), kept);
    EXPECT_TRUE(TestHome::logLinesStarting("text recognition: released").isEmpty());

    clock.advance(11);
    EXPECT_EQ(TextReader::loadedEngines(), 0);
    const QStringList released = TestHome::logLinesStarting("text recognition: released");
    ASSERT_EQ(released.size(), 1);
    EXPECT_TRUE(
        released[0].startsWith(QStringLiteral("text recognition: released %1 engines unused for a minute").arg(kept)))
        << released[0].toStdString();

    const QList<Finding> again = TextReader::recognise(picture, 4);
    ASSERT_EQ(again.size(), first.size());
    for (qsizetype i = 0; i < first.size(); ++i) EXPECT_EQ(again[i].string, first[i].string);
    EXPECT_GE(TextReader::loadedEngines(), 2);
    clock.advance(61);
    EXPECT_EQ(TextReader::loadedEngines(), 0);
}

}  // namespace
