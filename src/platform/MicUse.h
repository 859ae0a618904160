#pragma once
// Whether another program records from the default microphone: a call application holding it open is
// what call detection looks for. The program's own recordings (dictation, meetings, narration) never count.
#include <QtGlobal>

class MicUse {
public:
    virtual ~MicUse() = default;
    // The latest answer; never waits for the sound server (the answer is kept up to date elsewhere).
    virtual bool inUse() = 0;
    // A count that moves whenever the sound server reports a change of its devices, its defaults or its
    // recording streams, or comes or goes; 0 when changes are not followed, so nothing can be kept.
    virtual quint64 changes() { return 0; }

    // The service in use (the desktop's sound server unless a test installed another).
    static MicUse& shared();
    // Installs `use` (not owned); nullptr goes back to the sound server.
    static void setShared(MicUse* use);
};
