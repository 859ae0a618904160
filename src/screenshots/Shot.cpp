/*
 * Sets only the identifier and time; other fields keep their defaults.
 */
#include "screenshots/Shot.h"

#include "core/Clock.h"
#include "core/Uuid.h"

Shot Shot::make() {
    Shot shot;
    shot.id = Uuid::make();
    shot.at = Clock::shared().now();
    return shot;
}
