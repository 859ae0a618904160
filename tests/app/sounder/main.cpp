// Plays the program's sound named by the first argument and quits straight away, as the program does
// when it quits right after a sound: the sounds object goes while the sound still plays, and the rest
// of the quit takes a moment more. With "hold" second it waits a second before it quits.
#include <QCoreApplication>
#include <QThread>
#include <cstring>

#include "app/Sounds.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    {
        Sounds sounds;
        sounds.play(QString::fromLocal8Bit(argv[1]));
        if (argc > 2 && std::strcmp(argv[2], "hold") == 0) QThread::msleep(1000);
    }
    QThread::msleep(300);  // the rest of the quit: windows and stores go
    return 0;
}
