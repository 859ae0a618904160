#pragma once
// Shared pieces of the speech tests: a fixture with the scripted speech service installed, buffers of
// scripted "speech" and silence, and real recordings of synthetic speech made at test time.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "input/AudioBuffer.h"
#include "support/ScriptedSpeech.h"
#include "support/TestHome.h"

class ScriptedSpeechTest : public HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::shared_ptr<ScriptedSpeech> speech;
};

// Audio the test owns, handed on as the recorder's buffer (a view of it).
struct TestAudio {
    std::vector<float> samples;
    int channels = 1;
    int sampleRate = 16000;

    operator AudioBuffer() const {
        return AudioBuffer{samples.data(), static_cast<int>(samples.size()) / channels, channels, sampleRate};
    }
};

// `frames` frames of `value` (0 is silence to the double; anything louder is speech).
TestAudio audio(int frames, float value = 0.5f, int rate = 16000, int channels = 1);

namespace Recording {
// Runs a program with arguments; true when it exited with 0.
bool run(const QString& program, const QStringList& arguments);
// Spoken `text` from espeak-ng, followed by `pause` seconds of silence, as a WAV in the test's home.
QString speak(const QString& name, const QString& text, double pause = 1.0);
// `wav` converted with sox to raw 32-bit float samples at `rate` Hz, mono.
std::vector<float> samples(const QString& wav, int rate);
// `wav` encoded as AAC in an .m4a by the ffmpeg program.
QString toM4a(const QString& wav);
}  // namespace Recording
