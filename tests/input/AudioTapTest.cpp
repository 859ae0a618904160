#include <gtest/gtest.h>

#include <QAudioFormat>
#include <cstring>
#include <vector>

#include "input/AudioTap.h"

namespace {
QAudioFormat format(QAudioFormat::SampleFormat kind, int channels) {
    QAudioFormat f;
    f.setSampleRate(16000);
    f.setChannelCount(channels);
    f.setSampleFormat(kind);
    return f;
}

struct Received {
    std::vector<int> sizes;
    std::vector<float> samples;
};

TEST(AudioTapTest, BytesInAnySplitBecomeWholeFloatBuffers) {
    // Stereo float, 5 frames a buffer, fed 13 frames in reads that cut samples and frames in half.
    Received got;
    AudioTap tap(format(QAudioFormat::Float, 2), 5, [&](const AudioBuffer& b) {
        EXPECT_EQ(b.channels, 2);
        EXPECT_EQ(b.sampleRate, 16000);
        got.sizes.push_back(b.frames);
        got.samples.insert(got.samples.end(), b.samples, b.samples + b.frames * b.channels);
    });
    std::vector<float> in(26);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i) / 100;
    const char* bytes = reinterpret_cast<const char*>(in.data());
    for (qint64 at = 0, step = 3; at < qint64(in.size() * 4); at += step, step = step % 11 + 3)
        tap.take(bytes + at, std::min<qint64>(step, qint64(in.size() * 4) - at));
    EXPECT_EQ(got.sizes, (std::vector<int>{5, 5}));
    tap.flush();  // the last three frames come as a shorter buffer at the end
    EXPECT_EQ(got.sizes, (std::vector<int>{5, 5, 3}));
    EXPECT_EQ(got.samples, in);
}

TEST(AudioTapTest, OtherSampleKindsAreConvertedToFloat) {
    const struct {
        QAudioFormat::SampleFormat kind;
        std::vector<unsigned char> bytes;
        std::vector<float> expected;
    } cases[] = {
        {QAudioFormat::Int16, {0x00, 0x40, 0x00, 0x80, 0xFF, 0x7F}, {0.5f, -1.0f, 32767.0f / 32768}},
        {QAudioFormat::UInt8, {128, 0, 192}, {0.0f, -1.0f, 0.5f}},
        {QAudioFormat::Int32, {0, 0, 0, 0xC0, 0, 0, 0, 0x40, 0, 0, 0, 0}, {-0.5f, 0.5f, 0.0f}},
    };
    for (const auto& c : cases) {
        std::vector<float> out;
        AudioTap tap(format(c.kind, 1), 3, [&](const AudioBuffer& b) { out.assign(b.samples, b.samples + b.frames); });
        tap.take(reinterpret_cast<const char*>(c.bytes.data()), qint64(c.bytes.size()));
        ASSERT_EQ(out.size(), c.expected.size()) << int(c.kind);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6) << int(c.kind) << " " << i;
    }
}
}  // namespace
