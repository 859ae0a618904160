#pragma once
// The passages questions are answered from, kept on disk beside the meeting store, so the first question
// after launch reads them instead of cutting a year of transcripts while the user waits. At start the file
// is read on a thread of low priority and whatever it does not hold as the meetings are now (a meeting
// added or changed since, or everything when the file is damaged or of another version) is made there;
// a few seconds after the meetings last changed, the file is written again. The file is a cache: it is
// checked against the store, never trusted, and losing it costs only the time to make it again.
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>

class MeetingStore;
class SerialQueue;

class MeetingIndex : public QObject {
    Q_OBJECT
public:
    // The index of the shared store, in the data folder; made on first use and kept until quit.
    static MeetingIndex& shared();
    // "meetings-index.bin" in the data folder, beside meetings.json.
    static QString file();

    // The index of `store`, kept at `path`; nothing happens before start().
    MeetingIndex(MeetingStore& store, QString path, QObject* parent = nullptr);
    ~MeetingIndex() override;  // finishes the work under way first

    // Reads the file and makes what it lacks, in the background, and from then on writes the file again
    // after the store changes. Once only; returns at once.
    void start();
    // Waits until the work handed to the background so far is done (tests and benchmarks).
    void waitForWork();
    // At quit: no more writes, the work under way ends at its next step, and this returns once it has.
    // A change not written yet costs the next launch the time to make that meeting's passages.
    void stop();
    // How long the store must stay unchanged before the file is written again.
    void setQuiet(int milliseconds) { quiet_.setInterval(milliseconds); }

private:
    void write();

    MeetingStore& store_;
    QString path_;
    QTimer quiet_;
    std::unique_ptr<SerialQueue> work_;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    // MeetingAsk::indexPrint() of what the file holds; 0 while unknown.
    std::shared_ptr<std::atomic<quint64>> onDisk_ = std::make_shared<std::atomic<quint64>>(0);
};
