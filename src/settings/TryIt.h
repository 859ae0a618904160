#pragma once
// Where text dictated into Parlune's own windows goes while the first-run "Try it" box is shown: the page
// sets `tryItSink` while its box is on screen and clears it when the box goes; the dictation's delivery
// hands its text to it when set. Main thread only.
#include <QString>
#include <functional>

inline std::function<void(const QString& text)> tryItSink;
