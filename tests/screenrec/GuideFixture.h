#pragma once
// Small movies for the guide's tests, made by the ffmpeg program: a picture whose colour counts the
// seconds (so a still tells when it was taken), key frames every second, and optionally an audio track.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "core/Uuid.h"
#include "screenrec/RecordingStore.h"

inline bool makeMovie(const QString& path, double seconds, bool audio, QString size = QStringLiteral("320x240")) {
    QStringList args = {
        QStringLiteral("-hide_banner"),
        QStringLiteral("-loglevel"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("color=c=black:s=%1:r=30,format=yuv444p,geq=lum_expr='0':cb_expr='128':cr_expr='128',"
                       "format=rgb24,geq=r='mod(floor(T),6)*40':g='floor(T/6)*40':b='0'")
            .arg(size)};
    if (audio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=48000");
    args << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-g") << QStringLiteral("30")
         << QStringLiteral("-bf") << QStringLiteral("0");
    if (audio) args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-ac") << QStringLiteral("1");
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The whole second a still was taken in, read from its colour.
inline int secondOf(const QImage& picture) {
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return int(c.green() / 40.0 + 0.5) * 6 + int(c.red() / 40.0 + 0.5);
}

// A stored recording with a movie of `seconds` in its own folder.
inline ScreenRecording recordingWithMovie(const QString& folder, double seconds, bool audio) {
    ScreenRecording r;
    r.id = Uuid::make();
    r.title = QStringLiteral("Screen recording");
    r.start = QDateTime::currentDateTimeUtc();
    r.folder = folder;
    r.source = QStringLiteral("Whole screen");
    r.status = QStringLiteral("making the guide");
    QDir(RecordingStore::dir()).mkpath(folder);
    if (seconds > 0)
        makeMovie(QDir(RecordingStore::dir()).filePath(folder + QStringLiteral("/screen.mov")), seconds, audio);
    return r;
}
