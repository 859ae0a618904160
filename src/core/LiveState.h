#pragma once
// The four live facts pages and background watches look at: whether a dictation is recording or being
// written up, and whether microphone and typing access are granted. Written by the app controller on the
// event loop's thread; every write is announced there.
#include <QObject>

class LiveState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY recordingChanged)
    Q_PROPERTY(bool processing READ processing WRITE setProcessing NOTIFY processingChanged)
    Q_PROPERTY(bool micAllowed READ micAllowed NOTIFY micAllowedChanged)
    Q_PROPERTY(bool typingAllowed READ typingAllowed NOTIFY typingAllowedChanged)
public:
    static LiveState& shared();
    explicit LiveState(QObject* parent = nullptr);  // all four false (tests make their own)

    bool recording() const { return recording_; }
    bool processing() const { return processing_; }
    bool micAllowed() const { return micAllowed_; }
    bool typingAllowed() const { return typingAllowed_; }

    // Written at the dictation's moments and announced each time, changed or not.
    void setRecording(bool on);
    void setProcessing(bool on);
    // The permission refresh: a flag is written, and announced, only when it differs.
    void refreshPermissions(bool micAllowed, bool typingAllowed);

signals:
    void recordingChanged(bool recording);
    void processingChanged(bool processing);
    void micAllowedChanged(bool micAllowed);
    void typingAllowedChanged(bool typingAllowed);
    // Any of the four was written.
    void changed();

private:
    bool recording_ = false;
    bool processing_ = false;
    bool micAllowed_ = false;
    bool typingAllowed_ = false;
};
