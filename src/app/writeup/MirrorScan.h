#pragma once
// What the screen-word scan of the target window found: the terms it matched and the wider pool of words
// it read. Filled by the scan when it runs; the write-up only reads it.
#include <QStringList>

struct MirrorScan {
    QStringList words;  // terms worth knowing for this dictation
    QStringList pool;   // every candidate word read from the window
};
