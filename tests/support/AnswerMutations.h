#pragma once
// Odd answers of another program, made from one good answer: every field at every depth made null, of
// another type, missing, NaN, 1e309, a 10 MB string or 10,000 levels deep, and the body cut short. A
// reader test feeds each to its reader, which must neither throw nor end the program.
#include <QByteArray>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace AnswerMutations {

struct Mutant {
    std::string what;   // "/segments/0/no_speech_prob: null", "cut at 40 of 120 bytes"
    std::string field;  // the field's JSON pointer ("" for a change to the whole body)
    std::string kind;   // "null", "type", "missing", "NaN", "1e309", "huge", "deep", "cut"
    QByteArray body;
};

// Calls `each` with every mutant of `answer`, one at a time (the big ones are not all kept at once).
void forEach(const nlohmann::json& answer, const std::function<void(const Mutant&)>& each);

// The same for a text body (XML, a form): `value` stands for each text value in turn and is replaced by
// nothing, NaN, 1e309, a huge number, a 10 MB string, 10,000 nested elements; and the body cut short.
void forEachText(const QByteArray& body, const QList<QByteArray>& values,
                 const std::function<void(const Mutant&)>& each);

// A 10,000-deep nesting of JSON arrays.
QByteArray deepJson();

}  // namespace AnswerMutations
