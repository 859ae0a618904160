/*
 * Makes damaged variants of one good answer and hands them to a callback. forEach() first lists
 * the pointers of the values below the root, then changes one value at a time in a fresh copy;
 * forEachText() does the same by replacing bytes in the body. Both end with the whole body cut
 * short at several points. A mutant is a temporary that lives only for its callback, so a caller
 * that wants to keep one must copy it.
 */
#include "support/AnswerMutations.h"

#include <QList>

namespace AnswerMutations {

namespace {

// Under AddressSanitizer every stack frame is several times larger, and a walk of a value nested this
// deep runs out of the test's stack there first; the ordinary build reads the full depth.
#if defined(__SANITIZE_ADDRESS__)
constexpr int depth = 1000;
#else
constexpr int depth = 10000;
#endif
constexpr qsizetype hugeBytes = 10 * 1024 * 1024;
// The control characters keep this from matching ordinary text in an answer.
const char* const marker = "\x01mutant\x01";

// Every value below the top, as JSON pointers, parents before their members.
void pointers(const nlohmann::json& value, const nlohmann::json::json_pointer& at,
              std::vector<nlohmann::json::json_pointer>& out) {
    // The root itself is not listed, so each pointer has a parent to erase from. {"a":[5]} gives
    // /a, then /a/0.
    if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it) {
            out.push_back(at / it.key());
            pointers(*it, at / it.key(), out);
        }
    else if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i) {
            out.push_back(at / i);
            pointers(value[i], at / i, out);
        }
}

// A value of another type than `value`.
nlohmann::json otherType(const nlohmann::json& value) {
    // A null falls through to the number 0 at the end, so it changes type too.
    if (value.is_string()) return 42;
    if (value.is_number()) return "0.5";
    if (value.is_boolean()) return "true";
    if (value.is_array()) return nlohmann::json::object({{"0", 1}});
    if (value.is_object()) return nlohmann::json::array({1, "two"});
    return 0;
}

// `answer` dumped with the marker at `at` replaced by `literal`.
QByteArray withLiteral(nlohmann::json answer, const nlohmann::json::json_pointer& at, const QByteArray& literal) {
    // A JSON value cannot be dumped as NaN or as 1e309, which is beyond a double's range. So a
    // marker string is dumped in its place and its bytes are swapped afterwards: {"p":0.5} becomes
    // {"p":NaN}.
    answer[at] = marker;
    QByteArray body = QByteArray::fromStdString(answer.dump());
    // The marker is dumped too, because dump() adds quotes and escapes the control characters; the
    // raw marker would not be found in the body.
    const QByteArray quoted = QByteArray::fromStdString(nlohmann::json(marker).dump());
    body.replace(quoted, literal);
    return body;
}

void cuts(const QByteArray& body, const std::function<void(const Mutant&)>& each) {
    for (const qsizetype at :
         {qsizetype(0), qsizetype(1), body.size() / 4, body.size() / 2, body.size() * 3 / 4, body.size() - 1}) {
        // An empty body gives no cuts. One of 120 bytes is cut at 0, 1, 30, 60, 90 and 119; very
        // short bodies repeat some offsets.
        if (at < 0 || at >= body.size()) continue;
        each({"cut at " + std::to_string(at) + " of " + std::to_string(body.size()) + " bytes", "", "cut",
              body.left(at)});
    }
}

}  // namespace

QByteArray deepJson() { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

void forEach(const nlohmann::json& answer, const std::function<void(const Mutant&)>& each) {
    std::vector<nlohmann::json::json_pointer> all;
    pointers(answer, nlohmann::json::json_pointer(), all);
    for (const auto& at : all) {
        const std::string name = at.to_string();
        auto give = [&](const char* kind, const QByteArray& body) { each({name + ": " + kind, name, kind, body}); };
        {
            nlohmann::json copy = answer;
            copy[at] = nullptr;
            give("null", QByteArray::fromStdString(copy.dump()));
        }
        {
            nlohmann::json copy = answer;
            copy[at] = otherType(answer[at]);
            give("type", QByteArray::fromStdString(copy.dump()));
        }
        {
            nlohmann::json copy = answer;
            // A reference into the copy, so erasing from it leaves the original answer whole for
            // the next mutant.
            nlohmann::json& parent = copy[at.parent_pointer()];
            if (parent.is_object())
                parent.erase(at.back());
            else
                parent.erase(std::size_t(std::stoul(at.back())));
            give("missing", QByteArray::fromStdString(copy.dump()));
        }
        give("NaN", withLiteral(answer, at, "NaN"));
        give("1e309", withLiteral(answer, at, "1e309"));
        // The literal goes into the body as it stands, so a string has to bring its own quotes.
        give("huge", withLiteral(answer, at, '"' + QByteArray(hugeBytes, 'a') + '"'));
        give("deep", withLiteral(answer, at, deepJson()));
    }
    cuts(QByteArray::fromStdString(answer.dump()), each);
}

void forEachText(const QByteArray& body, const QList<QByteArray>& values,
                 const std::function<void(const Mutant&)>& each) {
    const QByteArray deep = QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth);
    const QList<std::pair<const char*, QByteArray>> replacements{
        {"missing", QByteArray()},
        {"NaN", "NaN"},
        {"1e309", "1e309"},
        {"type", "99999999999999999999999.4294967296.-1"},
        {"huge", QByteArray(hugeBytes, '7')},
        {"deep", deep},
    };
    for (const QByteArray& value : values) {
        // Only the first occurrence is replaced, and a value that is not in the body is skipped
        // without a mutant.
        const qsizetype at = body.indexOf(value);
        if (at < 0) continue;
        for (const auto& [kind, replacement] : replacements) {
            QByteArray mutated = body;
            mutated.replace(at, value.size(), replacement);
            each({value.toStdString() + ": " + kind, value.toStdString(), kind, mutated});
        }
    }
    cuts(body, each);
}

}  // namespace AnswerMutations
