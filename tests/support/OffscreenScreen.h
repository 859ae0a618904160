#pragma once
// A drawing test binary's offscreen screen of a given size: `screens/<name>.json` beside this header
// (small: 640 × 400, a 1280 × 800 laptop at a scale factor of 2; laptop: 1280 × 800). Used from a
// static initialiser, before the test main makes the application (which keeps a platform already named).
#include <QtGlobal>

namespace OffscreenScreen {
inline bool use(const char* name) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=" PARLUNE_SOURCE_DIR "/tests/support/screens/") +
                                   name + ".json");
    return true;
}
}  // namespace OffscreenScreen
