#include "screenshots/Shot.h"

#include "core/Uuid.h"

Shot Shot::make() { return Shot{Uuid::make()}; }
