#pragma once
// What the floating Crux panel shows: the finished crux when there is one, whether a request is working,
// and the word count of the text being summed up. Each request gets a number, so an earlier request's
// answer that arrives late never replaces a later one's. Event loop only.
#include <QObject>
#include <optional>

#include "cleanup/CruxNotes.h"

class CruxModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<CruxNotes>& notes() const { return notes_; }
    bool working() const { return working_; }
    int words() const { return words_; }
    int request() const { return request_; }

    // A new request: no notes, working, the count. Answers the request's number.
    int start(int words);
    // The answer of request `request`; false (and nothing changes) when a newer request started since.
    // `modelThere` false: no language model was there to ask, and the panel says so.
    bool finish(int request, const std::optional<CruxNotes>& notes, bool modelThere = true);
    bool modelThere() const { return modelThere_; }

signals:
    void changed();
    // `working` changed value.
    void workingChanged();

private:
    std::optional<CruxNotes> notes_;
    bool working_ = true;
    int words_ = 0;
    int request_ = 0;
    bool modelThere_ = true;
};
