#pragma once
// Tidies a long dictation piece by piece while the user is still talking, so that at key-up only the
// last stretch is left for the language model. It gathers the live transcriber's finished phrases;
// whenever no tidy is running and the untidied stretch ends in a sentence end after at least 14 words,
// it tidies that stretch in the background (learned-word fixes, spoken self-corrections, the groom pass
// in fast mode, the plain clean-up when the groom pass gives nothing). At most one tidy runs at a time,
// and pieces are tidied strictly in order.
//
// A recogniser that writes no sentence marks still gives its units: there the end of every finished
// phrase (its final result after a pause) counts as a sentence end.
//
// One groomer lives for one dictation run. Dropping it asks a tidy still running to stop; the tidy then
// touches only state it shares with nobody.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "cleanup/Style.h"

class StreamGroom {
public:
    // Where a stretch may end: only at a sentence mark, or also where a finished phrase ends.
    enum class Ends { marks, marksAndPhrases };

    // The recogniser in use decides the ends: phrase ends count when it writes no sentence marks.
    StreamGroom(Style style, QStringList words);
    StreamGroom(Style style, QStringList words, Ends ends);
    ~StreamGroom();
    StreamGroom(const StreamGroom&) = delete;
    StreamGroom& operator=(const StreamGroom&) = delete;

    // One finished phrase, in order (the live transcriber's onFinal, on its thread). Returns at once.
    void add(const QString& phrase);

    // The tidied text of the whole dictation, given the final transcript as recognised; none when
    // nothing was tidied while talking or the transcript no longer begins with what was, and the
    // caller grooms the whole transcript itself. Waits up to 200 × 20 ms for a running tidy. Blocking:
    // call it from the write-up's worker thread.
    std::optional<QString> finish(const QString& raw);

    // How many pieces have been tidied so far.
    int tidiedPieces() const;

private:
    struct State;
    // Looks for a stretch to tidy and starts tidying it; again after every finished tidy.
    static void kick(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};
