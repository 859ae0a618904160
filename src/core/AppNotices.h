#pragma once
// Requests any part of the program may post to the application controller without knowing it: the
// pages and the setup window ask for the microphone or typing access, a restart or a dictation by the
// talk button; the settings ask for the pill preview and for the tool shortcuts to be taken up again; a
// paste tells of a clipboard it could not put back.
// Posting with nobody listening does nothing. Event loop only.
#include <QObject>

class AppNotices : public QObject {
    Q_OBJECT
public:
    static AppNotices& shared();

signals:
    void parlunePillPreview();
    void parluneTalkButton();
    void parluneAskMic();
    void parluneAskAX();
    void parluneRestart();
    void parluneToolKeysChanged();
    // A paste could not keep the user's clipboard whole, so it was not put back.
    void parluneClipboardNotKept();

private:
    AppNotices() = default;
};
