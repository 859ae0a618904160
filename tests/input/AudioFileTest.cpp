#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <vector>

#include "input/AacProbe.h"
#include "input/Recorder.h"
#include "support/TestHome.h"

namespace {
using AudioFileTest = HomeTest;

std::vector<float> tone(int frames, int channels, int rate) {
    std::vector<float> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i * channels + c)] = 0.3f * std::sin(2 * M_PI * (440 + 110 * c) * i / rate);
    return s;
}

void writeSeconds(AudioFile& file, double seconds) {
    const AudioFormat f = file.format();
    const std::vector<float> samples = tone(Recorder::bufferFrames, f.channels, f.sampleRate);
    const int buffers = int(seconds * f.sampleRate / Recorder::bufferFrames);
    for (int i = 0; i < buffers; ++i)
        ASSERT_TRUE(file.write(AudioBuffer{samples.data(), Recorder::bufferFrames, f.channels, f.sampleRate}));
}

TEST_F(AudioFileTest, WritesAacOfTheGivenRateAndChannelsReadableByOthersOnlyByTheUser) {
    const QString path = QDir::temp().filePath(QStringLiteral("two.m4a"));
    {
        QString error;
        auto file = Recorder::makeFile(path, AudioFormat{44100, 2}, &error);
        ASSERT_TRUE(file) << qPrintable(error);
        writeSeconds(*file, 2.0);
    }
    const AacProbe probe = AacProbe::read(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.codec, QStringLiteral("aac"));
    EXPECT_TRUE(probe.container.contains(QStringLiteral("mp4")));
    EXPECT_EQ(probe.sampleRate, 44100);
    EXPECT_EQ(probe.channels, 2);
    EXPECT_NEAR(probe.seconds, 2.0, 0.1);
    EXPECT_EQ(
        QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
}

TEST_F(AudioFileTest, AFileCutShortWithoutItsEndStillPlaysUpToItsLastFragment) {
    const QString path = QDir::temp().filePath(QStringLiteral("cut.m4a"));
    const QString copy = QDir::temp().filePath(QStringLiteral("copy.m4a"));
    auto file = Recorder::makeFile(path, AudioFormat{48000, 1});
    ASSERT_TRUE(file);
    writeSeconds(*file, 3.0);
    // A crash now: whatever reached the disk is all there is.
    ASSERT_TRUE(QFile::copy(path, copy));
    file.reset();
    const AacProbe probe = AacProbe::read(copy);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.codec, QStringLiteral("aac"));
    EXPECT_GT(probe.seconds, 2.0);
}

TEST_F(AudioFileTest, RefusesAnExistingFileAndLeavesNothingWhenItCannotCreate) {
    const QString existing = QDir::temp().filePath(QStringLiteral("planted.m4a"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    QString error;
    EXPECT_FALSE(Recorder::makeFile(existing, AudioFormat{48000, 1}, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine"));  // never overwritten

    const QString missing = QDir::temp().filePath(QStringLiteral("no/such/folder/x.m4a"));
    EXPECT_FALSE(Recorder::makeFile(missing, AudioFormat{48000, 1}, &error));
    const QString bad = QDir::temp().filePath(QStringLiteral("bad.m4a"));
    EXPECT_FALSE(Recorder::makeFile(bad, AudioFormat{0, 1}, &error));
    EXPECT_FALSE(QFile::exists(bad));
}

TEST_F(AudioFileTest, RefusesBuffersOfAnotherFormat) {
    auto file = Recorder::makeFile(QDir::temp().filePath(QStringLiteral("f.m4a")), AudioFormat{48000, 1});
    ASSERT_TRUE(file);
    const std::vector<float> stereo = tone(2048, 2, 48000);
    EXPECT_FALSE(file->write(AudioBuffer{stereo.data(), 2048, 2, 48000}));
    EXPECT_FALSE(file->write(AudioBuffer{nullptr, 2048, 1, 48000}));
    EXPECT_TRUE(file->write(AudioBuffer{stereo.data(), 1024, 1, 48000}));
    EXPECT_EQ(file->frames(), 1024);
}
}  // namespace
