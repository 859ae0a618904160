#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "core/Paths.h"
#include "input/AacProbe.h"
#include "input/Recorder.h"
#include "support/AudioRig.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// ---- The meters, on buffers of known samples ----

struct MeterCase {
    const char* name;
    int frames;
    int channels;
    float peak;
    float rms;
};

std::vector<float> ramp(int frames, int channels) {
    // Channel 0 holds 0.001 × frame index; every other channel holds a loud 0.9, which the meters ignore.
    std::vector<float> s(size_t(std::max(frames, 1)) * size_t(channels), 0.9f);
    for (int i = 0; i < frames; ++i) s[size_t(i * channels)] = (i % 2 ? -0.001f : 0.001f) * float(i);
    return s;
}

double expectedRms(int frames, int divisor) {
    double sum = 0;
    for (int i = 0; i < frames; i += 8) sum += (0.001 * i) * (0.001 * i);
    return std::sqrt(sum / divisor);
}

TEST(RecorderMeter, PeakAndLoudnessOverEveryEighthSampleOfTheFirstChannel) {
    const MeterCase cases[] = {
        {"empty", 0, 1, 0.0f, 0.0f},
        {"seven frames use sample 0 only", 7, 1, 0.0f, 0.0f},
        {"2048 frames: 256 samples over 256", 2048, 1, 2.040f, float(expectedRms(2048, 256))},
        {"2047 frames: 256 samples over 255", 2047, 1, 2.040f, float(expectedRms(2047, 255))},
        {"stereo reads channel 0 only", 2048, 2, 2.040f, float(expectedRms(2048, 256))},
        {"fifteen frames: two samples over one", 15, 1, 0.008f, float(expectedRms(15, 1))},
    };
    for (const MeterCase& c : cases) {
        const std::vector<float> s = ramp(c.frames, c.channels);
        const auto levels = Recorder::measure(AudioBuffer{s.data(), c.frames, c.channels, 48000});
        ASSERT_TRUE(levels) << c.name;
        EXPECT_NEAR(levels->peak, c.peak, 1e-5) << c.name;
        EXPECT_NEAR(levels->rms, c.rms, 1e-5) << c.name;
    }
    // A single loud first sample of 7 frames divides by 1, not by 0.
    const float seven[7] = {0.5f, 0, 0, 0, 0, 0, 0};
    EXPECT_NEAR(Recorder::measure(AudioBuffer{seven, 7, 1, 48000})->rms, 0.5f, 1e-6);
    EXPECT_FALSE(Recorder::measure(AudioBuffer{nullptr, 2048, 1, 48000}));
}

TEST(RecorderBuffers, AClearedListenerIsNotCalledForTheNextBuffer) {
    Recorder recorder;
    std::vector<float> levels;
    std::vector<float> loudness;
    recorder.onLevel = [&](float v) { levels.push_back(v); };
    recorder.onRMS = [&](float v) { loudness.push_back(v); };
    int heard = 0;
    recorder.setOnBuffer([&](const AudioBuffer& b) { heard += b.frames; });
    const std::vector<float> s = ramp(2048, 1);
    recorder.handle(AudioBuffer{s.data(), 2048, 1, 48000});
    recorder.setOnBuffer(nullptr);
    EXPECT_FALSE(recorder.onBuffer());
    recorder.handle(AudioBuffer{s.data(), 2048, 1, 48000});
    EXPECT_EQ(heard, 2048);
    EXPECT_EQ(levels.size(), 2u);
    EXPECT_EQ(loudness.size(), 2u);
    // A buffer without float samples is still handed on but reports no levels.
    recorder.setOnBuffer([&](const AudioBuffer&) { ++heard; });
    recorder.handle(AudioBuffer{nullptr, 2048, 1, 48000});
    EXPECT_EQ(heard, 2049);
    EXPECT_EQ(levels.size(), 2u);
}

TEST(RecorderBuffers, StopWithoutStartGivesNothing) {
    Recorder recorder;
    EXPECT_EQ(recorder.stop(), std::nullopt);
    EXPECT_EQ(recorder.stop(), std::nullopt);
    EXPECT_FALSE(recorder.recording());
}

// ---- Real recordings through the private sound server ----

QStringList recordingsIn(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("parlune-*.m4a")}, QDir::Files);
}

class RecorderRig : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(rig.start()) << qPrintable(rig.error());
        speech = QDir::temp().filePath(QStringLiteral("speech.wav"));
        ASSERT_TRUE(AudioRig::speak(
            QStringLiteral("Please send the quarterly figures to the whole team before Friday afternoon."), speech));
    }
    void TearDown() override { rig.stop(); }

    // Records while the speech plays until `seconds` of audio have come in; returns the file.
    std::optional<QString> record(Recorder& recorder, double seconds, float* loudest) {
        std::atomic<long long> frames{0};
        std::atomic<int> rate{0};
        recorder.setOnBuffer([&](const AudioBuffer& b) {
            frames += b.frames;
            rate = b.sampleRate;
        });
        std::mutex m;
        float peak = 0;
        recorder.onLevel = [&](float v) {
            std::lock_guard g(m);
            peak = std::max(peak, v);
        };
        const Recorder::Started started = recorder.start();
        EXPECT_TRUE(started) << qPrintable(started.error);
        if (!started) return std::nullopt;
        EXPECT_TRUE(rig.play(speech));
        EXPECT_TRUE(waitServing([&] { return rate > 0 && frames >= (long long)(seconds * rate); }, 60));
        recorder.setOnBuffer(nullptr);
        const std::optional<QString> file = recorder.stop();
        rig.waitPlayed();
        std::lock_guard g(m);
        *loudest = peak;
        return file;
    }

    AudioRig rig;
    QString speech;
};

TEST_F(RecorderRig, ThreeSecondsOfSpeechBecomeAnAacFileOfAboutThreeSeconds) {
    Recorder recorder;
    float loudest = 0;
    const std::optional<QString> file = record(recorder, 3.0, &loudest);
    ASSERT_TRUE(file);
    EXPECT_FALSE(recorder.recording());
    const QFileInfo info(*file);
    EXPECT_EQ(info.absolutePath(), QFileInfo(Paths::file("work")).absoluteFilePath());
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(info.absolutePath()).permissions() & others, QFile::Permissions())
        << "the work folder is the user's alone";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^parlune-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.m4a$"))
                    .match(info.fileName())
                    .hasMatch())
        << qPrintable(info.fileName());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const AacProbe probe = AacProbe::read(*file);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.codec, QStringLiteral("aac"));
    EXPECT_NEAR(probe.seconds, 3.0, 0.4);
    EXPECT_GT(loudest, 0.01f);  // the speech was heard, not silence
}

TEST_F(RecorderRig, TwoRunsGiveTwoFilesAndTheRecorderIsReused) {
    Recorder recorder;
    float loudest = 0;
    const std::optional<QString> first = record(recorder, 0.5, &loudest);
    const std::optional<QString> second = record(recorder, 0.5, &loudest);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(QFile::exists(*first));  // the recorder never deletes what it handed out
    EXPECT_TRUE(QFile::exists(*second));
    EXPECT_GT(AacProbe::read(*second).seconds, 0.3);
    EXPECT_EQ(recorder.stop(), std::nullopt);
}

TEST_F(RecorderRig, AStartWhileRecordingClosesTheEarlierFileAndKeepsIt) {
    Recorder recorder;
    std::atomic<long long> frames{0};
    recorder.setOnBuffer([&](const AudioBuffer& b) { frames += b.frames; });
    ASSERT_TRUE(recorder.start());
    ASSERT_TRUE(waitServing([&] { return frames > 8192; }, 30));
    const QStringList before = recordingsIn(Recorder::folder());
    ASSERT_EQ(before.size(), 1);
    ASSERT_TRUE(recorder.start());
    const std::optional<QString> second = recorder.stop();
    ASSERT_TRUE(second);
    EXPECT_NE(QFileInfo(*second).fileName(), before.first());
    const AacProbe first = AacProbe::read(QDir(Recorder::folder()).filePath(before.first()));
    EXPECT_TRUE(first.opened);  // closed whole, not cut off
    EXPECT_GT(first.seconds, 0.1);
}

TEST_F(RecorderRig, AWorkFolderThatCannotTakeTheFileFailsTheStartAndTheNextStartWorks) {
    Recorder recorder;
    const QString work = Paths::file(QStringLiteral("work"));
    const QString elsewhere = QDir(TestHome::root()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const auto plainFile = [&] { return QFile(work).open(QIODevice::WriteOnly); };
    const auto symlink = [&] { return QFile::link(elsewhere, work); };
    for (const auto& make : {std::function<bool()>(plainFile), std::function<bool()>(symlink)}) {
        ASSERT_TRUE(make());
        const Recorder::Started failed = recorder.start();
        EXPECT_FALSE(failed);
        EXPECT_FALSE(failed.error.isEmpty());
        EXPECT_FALSE(recorder.recording());
        EXPECT_EQ(recorder.stop(), std::nullopt);
        EXPECT_TRUE(recordingsIn(elsewhere).isEmpty()) << "nothing recorded through a planted link";
        EXPECT_TRUE(recordingsIn(QDir::currentPath()).isEmpty());
        ASSERT_TRUE(QFile::remove(work));
    }
    float loudest = 0;
    EXPECT_TRUE(record(recorder, 0.3, &loudest));
}

TEST_F(RecorderRig, AMicrophoneThatGoesAwayMidRecordingLeavesAUsableRecorder) {
    Recorder recorder;
    std::atomic<long long> frames{0};
    recorder.setOnBuffer([&](const AudioBuffer& b) { frames += b.frames; });
    ASSERT_TRUE(recorder.start());
    ASSERT_TRUE(waitServing([&] { return frames > 4096; }, 30));
    ASSERT_TRUE(rig.removeMicrophone()) << qPrintable(rig.error());
    QThread::msleep(300);
    const std::optional<QString> file = recorder.stop();
    ASSERT_TRUE(file);  // audio came before the device went: that much is a recording
    EXPECT_TRUE(AacProbe::read(*file).opened);
    QFile::remove(*file);
    // The next start takes whatever input the server offers now.
    const Recorder::Started again = recorder.start();
    if (again) {
        EXPECT_TRUE(recorder.stop());
    } else {
        EXPECT_FALSE(again.error.isEmpty());
    }
    EXPECT_TRUE(recordingsIn(Recorder::folder()).size() <= 1);
}

TEST_F(RecorderRig, RecordsAgainAfterTheSoundServerRestarted) {
    Recorder recorder;
    float loudest = 0;
    ASSERT_TRUE(record(recorder, 0.5, &loudest));
    ASSERT_TRUE(rig.restart()) << qPrintable(rig.error());
    loudest = 0;
    const std::optional<QString> again = record(recorder, 0.5, &loudest);  // at once, in the same process
    ASSERT_TRUE(again);
    EXPECT_GT(AacProbe::read(*again).seconds, 0.3);
    EXPECT_GT(loudest, 0.01f);
}

// A WAV of `frames` 16-bit mono samples at `rate` Hz, none like its neighbours, so that where a piece
// of a recording came from can be told exactly.
std::vector<qint16> writeNoise(const QString& path, int rate, int frames) {
    std::vector<qint16> samples(static_cast<size_t>(frames));
    quint32 x = 12345;
    for (qint16& v : samples) {
        x = x * 1664525u + 1013904223u;
        v = qint16(int(x >> 16) % 20000 - 10000);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    const auto u32 = [&](quint32 v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](quint16 v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const quint32 bytes = quint32(frames) * 2;
    file.write("RIFF");
    u32(36 + bytes);
    file.write("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // one channel
    u32(quint32(rate));
    u32(quint32(rate) * 2);
    u16(2);
    u16(16);
    file.write("data");
    u32(bytes);
    file.write(reinterpret_cast<const char*>(samples.data()), qint64(bytes));
    return samples;
}

// The start hands over short pieces and then longer ones: across that change, and from the very first
// buffer, the recording is the microphone's sound sample for sample, none lost, doubled or moved, in
// buffers of the recorder's size.
TEST_F(RecorderRig, FromItsFirstBufferTheRecordingIsEverySampleTheMicrophoneHeard) {
    const int rate = 44100;  // the rig's own rate, so that nothing is resampled on the way
    const QString wav = QDir::temp().filePath(QStringLiteral("noise.wav"));
    const std::vector<qint16> played = writeNoise(wav, rate, rate * 4);
    ASSERT_FALSE(played.empty());
    ASSERT_TRUE(rig.play(wav));
    QThread::msleep(500);  // the sound is already coming when the recording starts

    std::mutex m;
    std::vector<float> heard;
    std::vector<int> sizes;
    Recorder recorder;
    recorder.setOnBuffer([&](const AudioBuffer& b) {
        std::lock_guard g(m);
        sizes.push_back(b.frames);
        for (int i = 0; i < b.frames; ++i) heard.push_back(b.at(i, 0));
    });
    ASSERT_TRUE(recorder.start());
    EXPECT_TRUE(waitServing(
        [&] {
            std::lock_guard g(m);
            return heard.size() >= size_t(rate);
        },
        30));
    recorder.setOnBuffer(nullptr);
    const std::optional<QString> file = recorder.stop();
    rig.waitPlayed();
    if (file) QFile::remove(*file);

    std::lock_guard g(m);
    ASSERT_GE(heard.size(), size_t(rate));
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], Recorder::bufferFrames) << "buffer " << i;
    const auto asSample = [](float v) { return int(std::lround(v * 32768.0f)); };
    // Where the first buffer begins in what was played.
    const int probe = 32;
    size_t offset = played.size();
    for (size_t at = 0; at + probe <= played.size() && offset == played.size(); ++at) {
        int k = 0;
        while (k < probe && asSample(heard[size_t(k)]) == played[at + size_t(k)]) ++k;
        if (k == probe) offset = at;
    }
    ASSERT_LT(offset, played.size()) << "the first buffer is not the played sound";
    ASSERT_LE(offset + heard.size(), played.size());
    size_t wrong = 0;
    size_t firstWrong = heard.size();
    for (size_t i = 0; i < heard.size(); ++i)
        if (asSample(heard[i]) != played[offset + i]) {
            ++wrong;
            firstWrong = std::min(firstWrong, i);
        }
    EXPECT_EQ(wrong, 0u) << "first differs at frame " << firstWrong << " of " << heard.size();
}

TEST(RecorderWithoutServer, NoMicrophoneFailsTheStartAndLeavesNoFile) {
    TestHome::renew();
    // A runtime folder with no sound server in it.
    QTemporaryDir empty(QStringLiteral("/tmp/parlune-nopulse-XXXXXX"));
    qputenv("XDG_RUNTIME_DIR", empty.path().toUtf8());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + empty.path() + QStringLiteral("/pulse/native")).toUtf8());
    Recorder recorder;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Recorder::Started started = recorder.start();
        EXPECT_FALSE(started);
        EXPECT_FALSE(started.error.isEmpty());
        EXPECT_FALSE(recorder.recording());
        EXPECT_EQ(recorder.stop(), std::nullopt);
        EXPECT_TRUE(recordingsIn(Recorder::folder()).isEmpty());
    }
}
}  // namespace
