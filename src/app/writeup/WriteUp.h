#pragma once
// The write-up of one dictation, from the recording to the typed text: the transcript, the spoken
// commands (teach a word, a to-do, an edit of the last text, an instruction about the highlight, a whole
// voice shortcut), the clean-up by mode, the faithfulness guard, the tone rewrite, voice shortcuts,
// sound-alike snapping, translation, the recording kept or deleted, and the capture. Built from the run's
// fixed inputs and run once on a worker thread; it reaches the controller only through `WriteUpSteps`.
#include <QString>
#include <QStringList>
#include <optional>

#include "app/writeup/CleanRoute.h"
#include "app/writeup/WriteUpInputs.h"
#include "app/writeup/WriteUpPasses.h"
#include "app/writeup/WriteUpSteps.h"
#include "input/SpeechDoubt.h"

class CaptureStore;
class SnippetStore;
class WordStore;

// The stores a write-up reads and writes (the program's shared ones, or a test's).
struct WriteUpStores {
    WordStore& words;
    SnippetStore& snippets;
    CaptureStore& captures;
    QString audioFolder;

    static WriteUpStores shared();
};

class WriteUp {
public:
    WriteUp(WriteUpInputs inputs, WriteUpSteps& steps, WriteUpStores stores,
            WriteUpPasses passes = WriteUpPasses::real());

    // Runs the whole write-up; returns once the run was handed to the controller's last step.
    void run();

    // The text of the first `n` characters (user-perceived), for status lines.
    static QString firstCharacters(const QString& text, int n);

private:
    bool transcript();
    bool commands();
    bool instruction();
    void dictation();
    // Moves the recording into the audio folder under the capture's id when recordings are kept; the
    // file name on success. Otherwise (or when the move fails) deletes it.
    std::optional<QString> keepOrDelete(const QUuid& id);
    void deleteRecording();
    QString appName() const;
    std::optional<double> seconds() const;

    WriteUpInputs in_;
    WriteUpSteps& steps_;
    WriteUpStores stores_;
    WriteUpPasses passes_;

    std::optional<double> duration_;
    double taskStart_ = 0;
    QString heard_;
    QList<SpeechDoubt> doubts_;
    QList<qsizetype> phraseEnds_;  // from a recogniser without sentence marks
    bool failed_ = false;
};
