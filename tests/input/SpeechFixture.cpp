#include "SpeechFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstring>

#include "input/Transcriber.h"

void ScriptedSpeechTest::SetUp() {
    HomeTest::SetUp();
    Transcriber::resetForTests();
    speech = ScriptedSpeech::install();
}

void ScriptedSpeechTest::TearDown() {
    SpeechService::install(nullptr);
    Transcriber::resetForTests();
}

TestAudio audio(int frames, float value, int rate, int channels) {
    return TestAudio{std::vector<float>(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), value),
                     channels, rate};
}

namespace Recording {

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString speak(const QString& name, const QString& text, double pause) {
    const QString dir = TestHome::root();
    const QString raw = QDir(dir).filePath(name + QStringLiteral("-espeak.wav"));
    const QString out = QDir(dir).filePath(name + QStringLiteral(".wav"));
    if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                                           QStringLiteral("150"), QStringLiteral("-w"), raw, text}))
        return {};
    if (!run(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                     QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), out,
                                     QStringLiteral("pad"), QStringLiteral("0"), QString::number(pause)}))
        return {};
    return out;
}

std::vector<float> samples(const QString& wav, int rate) {
    const QString out = wav + QStringLiteral(".") + QString::number(rate) + QStringLiteral(".f32");
    if (!run(QStringLiteral("sox"), {wav, QStringLiteral("-t"), QStringLiteral("f32"), QStringLiteral("-r"),
                                     QString::number(rate), QStringLiteral("-c"), QStringLiteral("1"), out}))
        return {};
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> values(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

QString toM4a(const QString& wav) {
    QString out = wav;
    out.replace(QStringLiteral(".wav"), QStringLiteral(".m4a"));
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
              QStringLiteral("-i"), wav, QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"),
              QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"), out}))
        return {};
    return out;
}

}  // namespace Recording
