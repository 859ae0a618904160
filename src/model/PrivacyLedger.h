#pragma once
// Running totals of what the language-model work did on this computer: answered local requests, the bytes
// of text they carried, and the bytes of model files downloaded. Kept in the settings so they survive
// restarts; they only grow. Recording may be asked from any thread; the change runs on the event loop,
// in the order asked.
#include <QObject>

class PrivacyLedger : public QObject {
    Q_OBJECT
public:
    static PrivacyLedger& shared();

    // One answered local-model request carrying `bytes` of text (instructions, user text and answer).
    void recordLocal(qint64 bytes);
    // A verified model file of `bytes` downloaded.
    void recordDownload(qint64 bytes);

    qint64 localRequests() const { return localRequests_; }
    qint64 localBytes() const { return localBytes_; }
    qint64 downloadBytes() const { return downloadBytes_; }
    // Bytes of the user's words, voice or text sent online: always none.
    static constexpr qint64 sentOnline = 0;

    // Reads the totals again from the settings (tests give each case a fresh home).
    void reload();

signals:
    void changed();

private:
    PrivacyLedger();

    qint64 localRequests_ = 0;
    qint64 localBytes_ = 0;
    qint64 downloadBytes_ = 0;
};
