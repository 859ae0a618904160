#pragma once
// Recordings a run left behind when it ended mid-dictation (a signal, a crash, a power cut): found at
// the next launch in the recorder's work folder, and in the temporary folder where earlier versions
// recorded. One that holds sound is kept as an archive entry, as a recording that could not be
// transcribed is; the rest are deleted.
#include <QString>
#include <QStringList>

class CaptureStore;

namespace VoiceFragments {

// The mode a recovered recording is archived under.
QString recoveredMode();
// The recordings left in `folders` (names as the recorder makes them, regular files of this user's, none
// a recorder is writing now).
QStringList leftBehind(const QStringList& folders);
// Whether the recording has any sound in it: one sample above a faint noise floor.
bool holdsSound(const QString& path);
// Archives each of `files` that holds sound (with its audio moved into `audioFolder`) when recordings
// are kept at all, and deletes the rest; the number archived.
int recover(const QStringList& files, CaptureStore& captures, const QString& audioFolder, bool keepAudio);
// At launch, while nothing records yet: lists what earlier runs left now and deals with it on a worker.
void sweep();

}  // namespace VoiceFragments
