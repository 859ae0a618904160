#pragma once
// What the screen-word scan of the target window found; the write-up only reads it.
#include "correction/Mirror.h"
