#pragma once
// Everything a dictation's write-up works from, fixed when the talk key is let go: later changes of the
// settings or of the controller's fields do not reach a write-up already running.
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

#include "app/writeup/MirrorScan.h"
#include "app/writeup/TextBox.h"
#include "cleanup/Style.h"
#include "platform/Accessibility.h"
#include "platform/Apps.h"

class LiveTranscriber;
class StreamGroom;

struct WriteUpInputs {
    QString url;                             // the run's temporary recording; the write-up owns it
    std::shared_ptr<LiveTranscriber> live;   // the run's live transcriber, when one was started
    int job = 0;                             // the run number; current while the controller's equals it
    std::optional<QString> selectedAtStart;  // highlighted in the target at key-down
    std::optional<RunningApp> targetApp;     // in front at key-down
    bool targetIsSelf = false;               // the target is this program's own window
    bool keepAudio = true;                   // recordings are kept (retention is not "none")
    QString autoMode = QStringLiteral("groom");
    bool massage = false;  // a tone rewrite applies
    QString tone;          // the stored tone blend
    std::shared_ptr<StreamGroom> streamGroom;
    std::optional<MirrorScan> mirrorScan;
    std::optional<QString> translateTo;
    bool pasteTranslation = false;
    AxRef boxAtStart;                   // the focused element at key-down
    std::optional<QString> boxContext;  // the text before the caret at key-down, when it was read
};

// What the delivery step is given to type one dictation.
struct DeliveryInputs {
    int job = 0;
    QString typedText;  // the translation when that is to be typed, else the written-up text
    QString written;    // the capture's text
    QDateTime readyAt;
    std::optional<RunningApp> targetApp;
    bool targetIsSelf = false;
    AxRef boxAtStart;
    QUuid captureID;
    Style style = Style::plain;
    TextBoxRef box;
};
