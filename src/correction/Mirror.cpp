#include "correction/Mirror.h"

namespace Mirror {

const QSet<QString>& uiWords() {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* w :
             {"reply",       "forward",   "inbox",   "send",    "delete",   "archive",   "search", "drafts",
              "sent",        "junk",      "new",     "file",    "edit",     "view",      "window", "help",
              "settings",    "share",     "copy",    "paste",   "today",    "yesterday", "open",   "close",
              "save",        "cancel",    "done",    "more",    "less",     "home",      "back",   "next",
              "previous",    "menu",      "message", "subject", "from",     "to",        "cc",     "bcc",
              "attachments", "unread",    "flag",    "move",    "calendar", "people",    "tasks",  "notes",
              "favourites",  "favorites", "outlook", "mail",    "safari",   "chrome",    "slack"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

}  // namespace Mirror
