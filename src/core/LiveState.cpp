#include "core/LiveState.h"

#include <QCoreApplication>

LiveState& LiveState::shared() {
    static LiveState* state = [] {
        auto* s = new LiveState();  // lives until exit
        if (QCoreApplication* app = QCoreApplication::instance()) s->moveToThread(app->thread());
        return s;
    }();
    return *state;
}

LiveState::LiveState(QObject* parent) : QObject(parent) {}

void LiveState::setRecording(bool on) {
    recording_ = on;
    emit recordingChanged(on);
    emit changed();
}

void LiveState::setProcessing(bool on) {
    processing_ = on;
    emit processingChanged(on);
    emit changed();
}

void LiveState::refreshPermissions(bool micAllowed, bool typingAllowed) {
    if (micAllowed_ != micAllowed) {
        micAllowed_ = micAllowed;
        emit micAllowedChanged(micAllowed);
        emit changed();
    }
    if (typingAllowed_ != typingAllowed) {
        typingAllowed_ = typingAllowed;
        emit typingAllowedChanged(typingAllowed);
        emit changed();
    }
}
