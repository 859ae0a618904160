#pragma once
// One possibly misheard word, as the misheard-word check returns it: the phrase as heard and what the
// speaker most likely said (empty when there is no suggestion). Stored as {"heard": …, "meant": …}.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

struct MisheardWord {
    QString heard;
    QString meant;

    bool operator==(const MisheardWord&) const = default;

    nlohmann::ordered_json toJson() const;
    // None unless both keys hold texts.
    static std::optional<MisheardWord> fromJson(const nlohmann::json& json);
};

size_t qHash(const MisheardWord& word, size_t seed = 0);
