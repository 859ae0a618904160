/*
 * Checks how the portal capture handles pictures: cutting one desktop picture into displays,
 * reading the portal's picture file and removing it or not, and finding and copying a recorded
 * area out of stream pixels. One test instead builds a PortalScreenCapture on a bus that cannot be
 * reached and checks the reasons it gives. The PortalPictures tests run in a test home, where the
 * picture files are written; the PipeWireFramesArea tests need no more than numbers and byte
 * arrays.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "linux/portalcapture/PipeWireFrames.h"
#include "linux/portalcapture/PortalScreenCapture.h"
#include "support/TestHome.h"

namespace {

class PortalPictures : public HomeTest {};

// A desktop of two displays side by side, 1280 × 800 and 1920 × 1080 beside it, in one picture.
QImage desktop(double scale) {
    // 3200 is 1280 + 1920 and 1080 the taller display's height. The strip under the first display,
    // from row 800 down, stays black and belongs to neither.
    QImage whole(QSize(3200, 1080) * scale, QImage::Format_ARGB32);
    whole.fill(Qt::black);
    QPainter p(&whole);
    // The rectangles below stay in desktop units. At scale 2 the green mark at (1290, 10) covers
    // pixels 2580 to 2587 across and 20 to 27 down.
    p.scale(scale, scale);
    p.fillRect(QRect(0, 0, 1280, 800), QColor(10, 20, 30));
    p.fillRect(QRect(1280, 0, 1920, 1080), QColor(200, 100, 50));
    p.fillRect(QRect(1290, 10, 4, 4), QColor(0, 255, 0));
    return whole;
}

TEST_F(PortalPictures, TheDesktopsPictureIsCutIntoItsDisplays) {
    const QList<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    for (const double scale : {1.0, 2.0}) {
        const QList<CaptureStill> stills = PortalScreenCapture::cut(desktop(scale), screens, std::nullopt);
        ASSERT_EQ(stills.size(), 2) << scale;
        EXPECT_EQ(stills[0].frame, screens[0]);
        // A still's frame stays in desktop units while its width and height count picture pixels,
        // so at scale 2 they are twice the frame's size.
        EXPECT_EQ(QSize(stills[0].width, stills[0].height), QSize(1280, 800) * scale);
        EXPECT_EQ(stills[1].frame, screens[1]);
        EXPECT_EQ(QSize(stills[1].width, stills[1].height), QSize(1920, 1080) * scale);
        // Indexes the bytes as 32-bit pixels in lines without padding, which a still's pixels must
        // therefore be.
        const auto pixel = [](const CaptureStill& s, int x, int y) {
            return reinterpret_cast<const QRgb*>(s.pixels.constData())[qsizetype(y) * s.width + x];
        };
        EXPECT_EQ(pixel(stills[0], 5, 5), qRgb(10, 20, 30));
        // The mark starts 10 units inside the second display, so 11 units in, pixel 11 or 22, is
        // green only if the cut begins at that display's own corner.
        EXPECT_EQ(pixel(stills[1], int(11 * scale), int(11 * scale)), qRgb(0, 255, 0));
        EXPECT_EQ(pixel(stills[1], 0, stills[1].height - 1), qRgb(200, 100, 50));
    }
    // With a display named, just its still comes back. The name is its exact frame: the small
    // rectangle tried below lies inside the first display and still matches nothing.
    const QList<CaptureStill> one = PortalScreenCapture::cut(desktop(1), screens, screens[1]);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].frame, screens[1]);
    EXPECT_TRUE(PortalScreenCapture::cut(QImage(), screens, std::nullopt).isEmpty());
    EXPECT_TRUE(PortalScreenCapture::cut(desktop(1), screens, QRect(5, 5, 5, 5)).isEmpty());
}

TEST_F(PortalPictures, ThePortalsFileIsReadAndRemovedOnlyWhenItWasWrittenForTheRequest) {
    const QString folder = QDir(TestHome::root()).filePath("Pictures");
    QDir().mkpath(folder);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    // Read before any file is written, so the pictures saved below are not older than this request
    // time.
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    const QString fresh = QDir(folder).filePath("Screenshot_1.png");
    ASSERT_TRUE(image.save(fresh));
    const QImage got = PortalScreenCapture::take(fresh, now);
    EXPECT_EQ(got.size(), QSize(40, 30));
    EXPECT_EQ(got.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_FALSE(QFile::exists(fresh));

    // A file that was there before the request is the user's: read, left alone.
    const QString old = QDir(folder).filePath("Holiday.png");
    ASSERT_TRUE(image.save(old));
    // Moving the request a minute ahead makes the file just written count as an earlier one.
    EXPECT_FALSE(PortalScreenCapture::take(old, now + 60).isNull());
    EXPECT_TRUE(QFile::exists(old));

    // A link is followed for reading only; what it leads to stays.
    const QString link = QDir(folder).filePath("Screenshot_2.png");
    ASSERT_EQ(::symlink(QFile::encodeName(old).constData(), QFile::encodeName(link).constData()), 0);
    // The picture behind the link was written after this request time, so its age would not
    // protect it; that it is reached through a link must.
    PortalScreenCapture::take(link, now);
    EXPECT_TRUE(QFile::exists(old));

    // No picture: nothing comes back and nothing is thrown away that is not ours.
    const QString text = QDir(folder).filePath("Screenshot_3.png");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing writes the text out, so that take() finds a file with content that is no image.
    f.close();
    EXPECT_TRUE(PortalScreenCapture::take(text, now).isNull());
    EXPECT_TRUE(PortalScreenCapture::take(QDir(folder).filePath("missing.png"), now).isNull());
    EXPECT_TRUE(PortalScreenCapture::take(folder, now).isNull());
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_F(PortalPictures, WithoutThePortalsScreenshotsAndRecordingsAreOffAndSayWhy) {
    // A session with no bus, so no portal to ask.
    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    PortalScreenCapture capture(none);
    QString why;
    EXPECT_FALSE(capture.content(why));
    EXPECT_EQ(why, QStringLiteral("This Wayland session has no screen-sharing portal (xdg-desktop-portal with the "
                                  "desktop's own backend), so screen recordings are off."));
    std::optional<QString> answer;
    capture.prepare([&](const QString& error) { answer = error; });
    // No event loop runs between the call and this check, so prepare() has to answer before it
    // returns when there is no portal.
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, why);
    std::optional<QString> stillsWhy;
    capture.stills(std::nullopt, [&](std::optional<QList<CaptureStill>> stills, const QString& error) {
        EXPECT_FALSE(stills);
        stillsWhy = error;
    });
    ASSERT_TRUE(stillsWhy);
    EXPECT_EQ(*stillsWhy, QStringLiteral("This Wayland session has no screenshot portal (xdg-desktop-portal with the "
                                         "desktop's own backend), so screenshots and text grabs are off."));
}

TEST(PipeWireFramesArea, TheRecordedAreaIsFoundInTheStreamsPixels) {
    const QSize frame(2560, 1600);  // the stream shows 1280 × 800 at twice the pixels
    const QRect shown(0, 0, 1280, 800);
    // The area loses the shown rectangle's origin, is scaled to the frame's pixels and clipped to
    // them. For "scaled" the factor is 2560 / 1280 = 2; for the stream placed right, 1380 - 1280 =
    // 100. The clipped area has 80 columns left before 1280 and 100 rows before 800.
    const struct {
        const char* name;
        QRect area;
        QRect shown;
        QSize frame;
        QRect part;
    } cases[] = {
        {"the whole stream", shown, shown, QSize(1280, 800), QRect(0, 0, 1280, 800)},
        {"scaled", QRect(100, 50, 200, 100), shown, frame, QRect(200, 100, 400, 200)},
        {"a stream placed right", QRect(1380, 10, 100, 100), QRect(1280, 0, 1920, 1080), QSize(1920, 1080),
         QRect(100, 10, 100, 100)},
        {"clipped", QRect(1200, 700, 200, 200), shown, QSize(1280, 800), QRect(1200, 700, 80, 100)},
        {"outside", QRect(2000, 0, 100, 100), shown, QSize(1280, 800), QRect()},
        {"no stream size", shown, shown, QSize(), QRect()},
        {"nothing shown", shown, QRect(), QSize(1280, 800), QRect()},
    };
    for (const auto& c : cases) EXPECT_EQ(PipeWireFrames::part(c.area, c.shown, c.frame), c.part) << c.name;
}

TEST(PipeWireFramesArea, FramesAreCutToTheAreaInTheRecordersByteOrder) {
    // A 4 × 2 frame whose pixels count up: B G R X bytes, or R G B X.
    const int stride = 4 * 4 + 8;  // lines padded, as a desktop may send them
    // Two lines of 24 bytes, of which the last 8 are padding. The cut has to step by the stride,
    // not by 4 pixels.
    std::vector<uchar> frame(size_t(2 * stride));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            uchar* p = frame.data() + y * stride + x * 4;
            // The first byte of pixel (1, 1) is 10 * 5 + 1 = 51. The highest value is 73, so
            // nothing wraps in a byte.
            p[0] = uchar(10 * (y * 4 + x) + 1);
            p[1] = uchar(10 * (y * 4 + x) + 2);
            p[2] = uchar(10 * (y * 4 + x) + 3);
            p[3] = 0;
        }
    // Filled with a value that no frame byte has, so an unwritten byte cannot pass for a copied
    // one.
    std::vector<uchar> out(2 * 2 * 4, 0xee);
    PipeWireFrames::cut(frame.data(), stride, QRect(1, 0, 2, 2), false, out.data(), 2 * 4, QSize(2, 2));
    EXPECT_EQ(out[0], 11);  // (1, 0), as sent
    EXPECT_EQ(out[2], 13);
    EXPECT_EQ(out[4], 21);  // (2, 0)
    EXPECT_EQ(out[8], 51);  // (1, 1)
    PipeWireFrames::cut(frame.data(), stride, QRect(1, 0, 2, 2), true, out.data(), 2 * 4, QSize(2, 2));
    EXPECT_EQ(out[0], 13);  // red and blue change places
    EXPECT_EQ(out[1], 12);
    EXPECT_EQ(out[2], 11);
    // The fourth byte comes out opaque although the frame holds 0 there.
    EXPECT_EQ(out[3], 0xff);
    // Scaled down to one pixel: the area's first.
    std::vector<uchar> one(4, 0);
    PipeWireFrames::cut(frame.data(), stride, QRect(0, 0, 4, 2), false, one.data(), 4, QSize(1, 1));
    EXPECT_EQ(one[0], 1);
    // Scaled up: each pixel the nearest of the area.
    std::vector<uchar> big(4 * 4 * 4, 0);
    // Two columns and two rows become four of each, so a source pixel is used twice both ways.
    // Output column 2 comes from frame column 3, hence 31, and the last pixel from (3, 1), hence
    // 71.
    PipeWireFrames::cut(frame.data(), stride, QRect(2, 0, 2, 2), false, big.data(), 4 * 4, QSize(4, 4));
    EXPECT_EQ(big[0], 21);
    EXPECT_EQ(big[4], 21);
    EXPECT_EQ(big[8], 31);
    EXPECT_EQ(big[3 * 16 + 3 * 4], 71);
}

}  // namespace
