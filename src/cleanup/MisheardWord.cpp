#include "cleanup/MisheardWord.h"

#include <QHash>

nlohmann::ordered_json MisheardWord::toJson() const {
    return {{"heard", heard.toStdString()}, {"meant", meant.toStdString()}};
}

std::optional<MisheardWord> MisheardWord::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto heard = json.find("heard");
    const auto meant = json.find("meant");
    if (heard == json.end() || meant == json.end() || !heard->is_string() || !meant->is_string()) return std::nullopt;
    return MisheardWord{QString::fromStdString(heard->get<std::string>()),
                        QString::fromStdString(meant->get<std::string>())};
}

size_t qHash(const MisheardWord& word, size_t seed) { return qHashMulti(seed, word.heard, word.meant); }
