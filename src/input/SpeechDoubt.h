#pragma once
// A doubtful spot: a short phrase as it was heard, and the other wordings the recogniser offered for it.
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

struct SpeechDoubt {
    QString heard;
    QStringList options;

    bool operator==(const SpeechDoubt& other) const = default;

    // {"heard": "...", "options": ["...", ...]}; reading needs both keys with those types.
    nlohmann::json toJson() const;
    static std::optional<SpeechDoubt> fromJson(const nlohmann::json& json);
};
