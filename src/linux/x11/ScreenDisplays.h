#pragma once
// The program's screens as the displays a recording may take, numbered from 1, in device pixels.
#include <QList>

#include "platform/ScreenCapture.h"

QList<CaptureDisplay> screenDisplays();
