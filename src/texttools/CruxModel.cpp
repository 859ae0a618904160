/*
 * Tracks one crux request at a time by number, announcing each accepted change and, separately,
 * each flip of the working state.
 */
#include "texttools/CruxModel.h"

int CruxModel::start(int words) {
    const bool was = working_;
    notes_.reset();
    working_ = true;
    words_ = words;
    ++request_;
    emit changed();
    // The model begins as working, so the very first start does not emit this signal.
    if (!was) emit workingChanged();
    return request_;
}

bool CruxModel::finish(int request, const std::optional<CruxNotes>& notes, bool modelThere) {
    if (request != request_) return false;
    const bool was = working_;
    notes_ = notes;
    modelThere_ = modelThere;
    working_ = false;
    emit changed();
    if (was) emit workingChanged();
    return true;
}
