#pragma once
// The settings that time and switch the floating pieces (pill, tool tray, fix bar, status panel, word
// bubble). Nothing is cached: each read looks the value up when it is needed.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace Pill {

// Keys and defaults of the timing settings (seconds, except pillMassageWords).
namespace Key {
inline constexpr auto barStay = "pillBarStay";
inline constexpr auto askStay = "pillAskStay";
inline constexpr auto messageStay = "pillMessageStay";
inline constexpr auto dialWait = "pillDialWait";
inline constexpr auto doneClose = "pillDoneClose";
inline constexpr auto massageWords = "pillMassageWords";
// Switches, all true when never written, except massageOn.
inline constexpr auto offerMassage = "offerMassage";
inline constexpr auto flagMisheard = "flagMisheard";
inline constexpr auto wordBubble = "pillWordBubble";
inline constexpr auto mirrorMessage = "pillMirrorMessage";
inline constexpr auto closeOnMoveOn = "pillCloseOnMoveOn";
inline constexpr auto closeOnClickAway = "pillCloseOnClickAway";
inline constexpr auto massageOn = "massageOn";
inline constexpr auto tapForTools = "pillTapForTools";
inline constexpr auto alwaysShow = "pillAlwaysShow";
inline constexpr auto useBoxContext = "useBoxContext";
inline constexpr auto mirrorOn = "mirrorOn";
inline constexpr auto mirrorVisual = "mirrorVisual";
inline constexpr auto offerOnHighlight = "offerOnHighlight";
}  // namespace Key

namespace Default {
inline constexpr double barStay = 20;
inline constexpr double askStay = 7;
inline constexpr double messageStay = 3;
inline constexpr double dialWait = 0.7;
inline constexpr double doneClose = 1.4;
inline constexpr double massageWords = 40;
}  // namespace Default

// The value stored under `key` when it is a number, else `fallback`.
double num(const QString& key, double fallback);
// The value stored under `key` when it is a Boolean, else true.
bool on(const QString& key);
// massageOn, read as a plain Boolean: false when never written.
bool massageOnStored();

// The size from which a dictated message counts as long: the stored number cut to a whole number.
int massageWords();

struct Preset {
    QString name;
    double bar;
    double ask;
    double msg;
    double dial;
    double done;
};
// Quick, Normal, Relaxed, in that order; Normal holds the defaults.
const QList<Preset>& presets();
// Writes the preset's five timing values; no other key is touched.
void apply(const Preset& preset);
// The name of the first preset whose five values all equal the stored ones (defaults where unset);
// none means "Custom".
std::optional<QString> presetInForce();

// The per-application tone entries are owned by the clean-up subsystem. Until its store is linked in,
// the pill asks through this seam: the tones of the first entry for an application id, or none when
// the application has no entry.
using ToneLookup = std::function<std::optional<QString>(const QString& appId)>;
void setToneLookup(ToneLookup lookup);

// Whether Massage may be used in the application with this id (its WM_CLASS or .desktop id). An entry
// for the application decides (tones allow, an empty tone list forbids); otherwise massageOn does.
bool massageAllowed(const std::optional<QString>& appId);

}  // namespace Pill
