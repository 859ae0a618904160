// The colours of the frames handed to the writer are the colours another program decodes from the movie,
// whether the frames are the movie's size or are scaled down to it, and whatever their line stride.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QString>
#include <vector>

#include "screenrec/MovieWriter.h"
#include "support/TestHome.h"

namespace {

struct Rgb {
    int r, g, b;
};

// Quarters of the frame: red, green, blue and a light grey, clockwise from the top left.
const Rgb quarters[4] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {190, 190, 190}};

std::vector<uchar> picture(int width, int height, int stride) {
    std::vector<uchar> bgra(size_t(stride) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = quarters[(y < height / 2 ? 0 : 2) + ((x < width / 2) == (y < height / 2) ? 0 : 1)];
            uchar* p = bgra.data() + size_t(y) * size_t(stride) + size_t(x) * 4;
            p[0] = uchar(c.b);
            p[1] = uchar(c.g);
            p[2] = uchar(c.r);
            p[3] = 255;
        }
    return bgra;
}

// The frame ffmpeg decodes at half a second, as RGB bytes.
QByteArray decodedFrame(const QString& movie) {
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QStringLiteral("0.5"),
         QStringLiteral("-i"), movie, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
         QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) return {};
    return ffmpeg.readAllStandardOutput();
}

TEST(MovieWriter, TheMovieShowsTheColoursOfItsFrames) {
    struct Case {
        const char* name;
        int sourceWidth, sourceHeight, stride;  // of the frames handed in
    };
    const Case cases[] = {
        {"the movie's size", 640, 360, 640 * 4},
        {"the movie's size, lines padded", 640, 360, 640 * 4 + 64},
        {"scaled down to the movie", 960, 540, 960 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome::renew();
        const QString movie = QDir::temp().filePath(QStringLiteral("colours.mov"));
        MovieWriter::Settings settings;
        settings.width = 640;
        settings.height = 360;
        settings.sourceWidth = c.sourceWidth;
        settings.sourceHeight = c.sourceHeight;
        QString error;
        auto writer = MovieWriter::create(movie, settings, error);
        ASSERT_TRUE(writer) << qPrintable(error);
        const std::vector<uchar> frame = picture(c.sourceWidth, c.sourceHeight, c.stride);
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(writer->video(frame.data(), c.stride, i / 30.0));
        ASSERT_TRUE(writer->finish(error)) << qPrintable(error);

        const QByteArray rgb = decodedFrame(movie);
        ASSERT_EQ(rgb.size(), 640 * 360 * 3);
        const auto at = [&](int x, int y) {
            const auto* p = reinterpret_cast<const uchar*>(rgb.constData()) + (size_t(y) * 640 + size_t(x)) * 3;
            return Rgb{p[0], p[1], p[2]};
        };
        const Rgb seen[4] = {at(160, 90), at(480, 90), at(480, 270), at(160, 270)};
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            EXPECT_NEAR(seen[q].r, quarters[q].r, 10);
            EXPECT_NEAR(seen[q].g, quarters[q].g, 10);
            EXPECT_NEAR(seen[q].b, quarters[q].b, 10);
        }
    }
}

}  // namespace
