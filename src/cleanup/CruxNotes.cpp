#include "cleanup/CruxNotes.h"

namespace {

constexpr int mostPoints = 4;
constexpr int mostActions = 3;

nlohmann::ordered_json list(const QStringList& texts) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const QString& text : texts) out.push_back(text.toStdString());
    return out;
}

}  // namespace

const Generable::Schema& CruxNotes::schema() {
    // The field descriptions are prompt text: word for word.
    static const Generable::Schema schema{
        QStringLiteral("CruxNotes"),
        {Generable::text("tldr", QStringLiteral("The crux in one plain sentence: what this is and what matters most.")),
         Generable::texts("points", QStringLiteral("The key points, each a short phrase."), mostPoints),
         Generable::texts("actions",
                          QStringLiteral("Anything the reader is asked to do or must act on, with any dates. Empty if "
                                         "none."),
                          mostActions)}};
    return schema;
}

std::optional<CruxNotes> CruxNotes::from(const GeneratedContent& content) {
    std::optional<QString> tldr = content.text("tldr");
    std::optional<QStringList> points = content.texts("points", mostPoints);
    std::optional<QStringList> actions = content.texts("actions", mostActions);
    if (!tldr || !points || !actions) return std::nullopt;
    return CruxNotes{*tldr, *points, *actions};
}

nlohmann::ordered_json CruxNotes::content() const {
    nlohmann::ordered_json out;
    out["tldr"] = tldr.toStdString();
    out["points"] = list(points);
    out["actions"] = list(actions);
    return out;
}
