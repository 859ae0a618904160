#include "app/VoiceFragments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <vector>

#include "app/writeup/RecordingLength.h"
#include "core/CaptureStore.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "core/Workers.h"
#include "input/AudioFile.h"
#include "input/Recorder.h"
#include "meetings/AudioRetention.h"
#include "platform/SpeechRecognizer.h"

namespace {
constexpr float noiseFloor = 0.001f;  // -60 dBFS: digital silence stays under it, any microphone does not

bool ownRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}
}  // namespace

namespace VoiceFragments {

QString recoveredMode() { return QStringLiteral("recovered · not transcribed"); }

QStringList leftBehind(const QStringList& folders) {
    QStringList files;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        const QStringList names = QDir(folder).entryList({QStringLiteral("parlune-*.m4a")}, QDir::Files | QDir::System);
        for (const QString& name : names) {
            const QString path = QDir(folder).filePath(name);
            // One being recorded now (by another Parlune, say) is not left behind.
            if (Recorder::isRecordingName(name) && ownRegularFile(path) && !AudioFile::isHeld(path) &&
                !files.contains(path))
                files << path;
        }
    }
    return files;
}

bool holdsSound(const QString& path) {
    QString error;
    std::unique_ptr<AudioFileSource> source = SpeechService::shared().openAudioFile(path, error);
    if (!source) return false;
    std::vector<float> samples;
    for (;;) {
        const AudioFileSource::Read read = source->read(samples, error);
        if (read != AudioFileSource::Read::Data) return false;  // the end, or a file cut off in a bad place
        for (const float v : samples)
            if (std::fabs(v) > noiseFloor) return true;
    }
}

int recover(const QStringList& files, CaptureStore& captures, const QString& audioFolder, bool keepAudio) {
    int kept = 0;
    for (const QString& path : files) {
        if (AudioFile::isHeld(path)) continue;  // its writer began after the list was made
        const QFileInfo info(path);
        const bool sound = keepAudio && holdsSound(path);
        if (sound) {
            Capture capture;
            capture.id = Uuid::make();
            capture.at = info.lastModified().toUTC();
            capture.app = QStringLiteral("?");
            capture.mode = recoveredMode();
            capture.seconds = RecordingLength::seconds(path);
            const QString name = Uuid::text(capture.id) + QStringLiteral(".m4a");
            QDir().mkpath(audioFolder);
            if (!QFile::rename(path, QDir(audioFolder).filePath(name))) {
                // Never lost: it stays where it is for the next launch.
                slog(QStringLiteral("a recording an earlier run left could not be moved to the audio folder"));
                continue;
            }
            capture.audio = name;
            captures.add(capture);
            ++kept;
            slog(QString::asprintf("recovered a recording an earlier run left (%.1fs)", capture.seconds.value_or(0)));
            continue;
        }
        QFile::remove(path);
        slog(keepAudio ? QStringLiteral("deleted a recording an earlier run left with no sound in it")
                       : QStringLiteral("deleted a recording an earlier run left (recordings are not kept)"));
    }
    return kept;
}

void sweep() {
    // Listed now: a recording this run makes later is not one of them.
    const QStringList files = leftBehind({Recorder::folder(), QDir::tempPath()});
    if (files.isEmpty()) return;
    const bool keepAudio = AudioRetention::current() != AudioRetention::none;
    Workers::start(
        [files, keepAudio] { recover(files, CaptureStore::shared(), Paths::audio(), keepAudio); });
}

}  // namespace VoiceFragments
