#pragma once
// The floating status panel in the bottom-right corner that every dictation and tool run reports to:
// one short text, the level bars while listening, a small animated icon while a pass runs, and the
// quality ring; while listening a small badge above it shows the microphone quality. It never takes
// focus or clicks. show, hide and live are called on the event loop; level and mic().push from any
// thread.
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

#include "core/Clock.h"
#include "input/LevelMailbox.h"
#include "input/MicQuality.h"
#include "input/WaveModel.h"
#include "input/ui/HUDIconView.h"

class QLabel;
class QWidget;
class VisualEffect;
class WaveBars;
class MicRing;
class MicBadge;

class HUD : public QObject {
    Q_OBJECT
public:
    HUD();
    ~HUD() override;

    void show(const QString& text, const QColor& color, bool sweeping = false, bool massaging = false);
    void hide(double after);
    void live(const QString& text);
    void level(float peak);
    MicQuality& mic() { return *mic_; }

    // The hide delay actually used for a requested one: scaled by the message-stay setting from 1 s up.
    static double scaledDelay(double seconds);
    // Whether a text starts listening ("Listening…", "Hands-free…").
    static bool isListening(const QString& text);
    // The live words as shown: the last 45 characters after "…" when longer than 46.
    static QString liveText(const QString& text);

    // For the app's tests and pictures.
    QWidget* panel() const { return panel_; }
    QWidget* badge() const { return badge_; }
    QLabel* label() const { return label_; }
    WaveBars* bars() const { return bars_; }
    QWidget* iconHost() const { return iconView_; }
    MicRing* ring() const { return ring_; }
    MicBadge* badgeContent() const { return badgeContent_; }
    WaveModel& wave() { return *wave_; }
    HUDIconModel& icon() { return *icon_; }
    int labelLead() const { return labelLead_; }
    bool watching() const { return bool(stuckCheck_); }
    QDateTime lastTouch() const { return lastTouch_; }

private:
    void resize();
    void placeBadge();
    void watchForStuck();
    void drainLevels();
    void hidePanelNow();

    QWidget* panel_ = nullptr;
    VisualEffect* bg_ = nullptr;
    QLabel* label_ = nullptr;
    std::unique_ptr<WaveModel> wave_;
    WaveBars* bars_ = nullptr;
    int labelLead_ = 18;
    std::unique_ptr<HUDIconModel> icon_;
    HUDIconView* iconView_ = nullptr;
    std::unique_ptr<MicQuality> mic_;
    MicRing* ring_ = nullptr;
    QWidget* badge_ = nullptr;
    MicBadge* badgeContent_ = nullptr;
    Timer badgeHide_;
    Timer panelHide_;
    Timer levelTick_;
    QDateTime lastTouch_;
    Timer stuckCheck_;
    LevelMailbox levels_;
};
