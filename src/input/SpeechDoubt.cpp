#include "input/SpeechDoubt.h"

#include <nlohmann/json.hpp>

nlohmann::json SpeechDoubt::toJson() const {
    nlohmann::json options_json = nlohmann::json::array();
    for (const QString& option : options) options_json.push_back(option.toStdString());
    return nlohmann::json{{"heard", heard.toStdString()}, {"options", options_json}};
}

std::optional<SpeechDoubt> SpeechDoubt::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto heard = json.find("heard");
    const auto options = json.find("options");
    if (heard == json.end() || !heard->is_string() || options == json.end() || !options->is_array())
        return std::nullopt;
    SpeechDoubt doubt;
    doubt.heard = QString::fromStdString(heard->get<std::string>());
    for (const auto& option : *options) {
        if (!option.is_string()) return std::nullopt;
        doubt.options << QString::fromStdString(option.get<std::string>());
    }
    return doubt;
}
