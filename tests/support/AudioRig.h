#pragma once
// A private sound server for tests: PulseAudio in a fresh runtime folder, with a null sink "virt" whose
// monitor is remapped as the default source "virtmic". Whatever play() sends to the sink is what the
// program hears from its default microphone. The rig points this process's XDG_RUNTIME_DIR and
// PULSE_SERVER at itself, so start it before anything connects to a sound server.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class AudioRig {
public:
    AudioRig() = default;
    ~AudioRig();
    AudioRig(const AudioRig&) = delete;
    AudioRig& operator=(const AudioRig&) = delete;

    // False with error() when the server or its devices do not come up.
    bool start();
    // Ends the server (by the pid in its pid file) and every player still running.
    void stop();
    // Ends the server and starts a new one in the same place, as when the desktop's sound server is
    // restarted under a running program. False with error() when the new one does not come up.
    bool restart();
    // The two halves of a restart, for a test that looks at the time between them.
    void stopServer();
    bool startServer();
    // Starts playing a WAV into the sink; returns at once. False when the player does not start.
    bool play(const QString& wav);
    // Waits until every player has finished, up to `seconds`.
    bool waitPlayed(double seconds = 30);
    // Takes the microphone away, as when a headset is unplugged mid-recording.
    bool removeMicrophone();

    // How many streams are playing on the server (pactl's sink inputs); -1 when pactl does not answer.
    static int sinkInputs();
    // Writes `text` spoken by espeak-ng to `wav`; false when espeak-ng fails.
    static bool speak(const QString& text, const QString& wav);

    QString error() const { return error_; }
    QString runtimeDir() const { return dir_ ? dir_->path() : QString(); }

private:
    bool pactl(const QStringList& args, QString* out = nullptr);
    qint64 serverPid() const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::vector<std::unique_ptr<QProcess>> players_;
    QString error_;
    QString remapModule_;
    bool running_ = false;
};
