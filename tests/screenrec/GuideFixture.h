#pragma once
// Small movies for the guide's tests, made by the ffmpeg program: a picture whose colour counts the
// seconds (so a still tells when it was taken), key frames every second, and optionally an audio track.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cmath>

#include "core/Uuid.h"
#include "screenrec/RecordingStore.h"

inline bool makeMovie(const QString& path, double seconds, bool audio, QString size = QStringLiteral("320x240")) {
    // Second t is red (t mod 6) * 40 and green (t / 6) * 40, wrapped at 256: one plain colour clip a
    // second, joined, which ffmpeg makes at once (painted pixel by pixel, a minute took half a minute
    // of work, and longer than the wait below on a loaded machine).
    const int clips = std::max(1, int(std::ceil(seconds)));
    QString graph;
    for (int t = 0; t < clips; ++t)
        graph += QStringLiteral("color=c=0x%1%2%3:s=%4:r=30:d=1[v%5];")
                     .arg((t % 6) * 40 % 256, 2, 16, QLatin1Char('0'))
                     .arg((t / 6) * 40 % 256, 2, 16, QLatin1Char('0'))
                     .arg(0, 2, 16, QLatin1Char('0'))
                     .arg(size)
                     .arg(t);
    for (int t = 0; t < clips; ++t) graph += QStringLiteral("[v%1]").arg(t);
    graph += QStringLiteral("concat=n=%1:v=1:a=0").arg(clips);
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-y")};
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << graph;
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
    if (seconds > 0) {
        EXPECT_TRUE(
            makeMovie(QDir(RecordingStore::dir()).filePath(folder + QStringLiteral("/screen.mov")), seconds, audio))
            << "ffmpeg made no movie of " << seconds << " s";
    }
    return r;
}
