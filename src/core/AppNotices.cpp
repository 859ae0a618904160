#include "core/AppNotices.h"

AppNotices& AppNotices::shared() {
    static AppNotices* notices = new AppNotices;  // lives to the end of the process, like the stores
    return *notices;
}
