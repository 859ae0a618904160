#pragma once
// How well the voice stands out from the background while the user speaks: fed with the loudness of
// every audio buffer, it keeps a smoothed quality and, when the listening spell closes, a final
// percentage that is also logged. Its state is read and changed on the event loop only.
#include <QObject>
#include <optional>
#include <vector>

#include "core/Clock.h"
#include "input/LevelMailbox.h"

class MicQuality : public QObject {
    Q_OBJECT
public:
    enum class Band { Clear, OK, Faint };

    explicit MicQuality(QObject* parent = nullptr);
    ~MicQuality() override;

    // One RMS loudness (linear), from any thread: converted to dB here and handed to the event loop.
    void push(float rms);
    // Starts a measurement (unless one runs) or closes the running one; from any thread.
    void setListening(bool listening);
    // Applies every report that has arrived so far (the event loop does this about 30 times a second).
    void drain();

    double quality() const { return quality_; }
    std::optional<int> final() const { return final_; }
    void clearFinal();
    bool active() const { return active_; }
    bool heardVoice() const { return heardVoice_; }
    const std::vector<double>& recent() const { return recent_; }
    const std::vector<double>& voiced() const { return voiced_; }
    double sum() const { return sum_; }
    int count() const { return count_; }

    // What the ring and the badge show, 0 … 1: the quality while measuring, else the final percentage.
    double shown() const;
    static Band band(double shown);
    static QString word(Band band);
    static double decibels(float rms);
    // The element at ⌊p·(n−1)⌋ of the sorted list; -60 for an empty one.
    static double pct(const std::vector<double>& values, double p);

signals:
    void changed();

private:
    void receive(double dB);
    void apply(bool listening);
    double floorOf() const;

    double quality_ = 0;
    std::optional<int> final_;
    bool active_ = false;
    bool heardVoice_ = false;
    std::vector<double> recent_;
    std::vector<double> voiced_;
    double sum_ = 0;
    int count_ = 0;
    LevelMailbox mailbox_;
    Timer tick_;
};
