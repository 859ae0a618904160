#pragma once
// The subsystems the controller reaches through a narrow interface each. Every slot starts with the
// do-nothing form; a subsystem's own issue puts its real class in the slot at start-up.
#include <memory>

#include "app/seams/FixSeams.h"
#include "app/seams/HighlightToolsSeam.h"
#include "app/seams/MeetingSeam.h"
#include "app/seams/PillSeams.h"
#include "app/seams/ScreenRecSeam.h"
#include "app/seams/ShotSeam.h"
#include "app/seams/SigningSeam.h"
#include "app/seams/TodoSeam.h"
#include "app/seams/WordBubbleSeam.h"

struct Seams {
    std::unique_ptr<ArsenalSeam> arsenal = std::make_unique<ArsenalSeam>();
    std::unique_ptr<DockPillSeam> dockPill = std::make_unique<DockPillSeam>();
    std::unique_ptr<PillTourSeam> tour = std::make_unique<PillTourSeam>();
    std::unique_ptr<ToolKeysSeam> toolKeys = std::make_unique<ToolKeysSeam>();
    std::unique_ptr<HighlightToolsSeam> highlightTools = std::make_unique<HighlightToolsSeam>();
    std::unique_ptr<FixBarSeam> fixer = std::make_unique<FixBarSeam>();
    std::unique_ptr<InPlaceFixSeam> inPlaceFix = std::make_unique<InPlaceFixSeam>();
    std::unique_ptr<WordBubbleSeam> bubble = std::make_unique<WordBubbleSeam>();
    std::unique_ptr<MeetingsSeam> meetings = std::make_unique<MeetingsSeam>();
    std::unique_ptr<TodoPadSeam> todoPad = std::make_unique<TodoPadSeam>();
    std::unique_ptr<ShotTakerSeam> shots = std::make_unique<ShotTakerSeam>();
    std::unique_ptr<ScreenRecorderSeam> screenRec = std::make_unique<ScreenRecorderSeam>();
    std::unique_ptr<SigningSeam> signing = std::make_unique<SigningSeam>();
};
