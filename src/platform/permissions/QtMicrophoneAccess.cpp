#include "platform/permissions/QtMicrophoneAccess.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

bool QtMicrophoneAccess::allowed() {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        opened_.clear();
        return false;
    }
    if (device.id() == opened_) return true;
    QAudioSource source(device, device.preferredFormat());
    QIODevice* stream = source.start();
    const bool ok = stream && source.error() == QAudio::NoError;
    source.stop();
    opened_ = ok ? device.id() : QByteArray();
    return ok;
}
