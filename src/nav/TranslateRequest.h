#pragma once
// Text for the Translate page, and the application it came from when known; left in the navigation
// state for the page to take.
#include <QString>
#include <optional>

#include "platform/Apps.h"

struct TranslateRequest {
    QString text;
    std::optional<RunningApp> app;
};
