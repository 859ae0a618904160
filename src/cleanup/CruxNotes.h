#pragma once
// The crux of a text for a busy reader, as the model writes it: the point in one sentence, the key
// points, and what the reader is asked to do. The Crux panel and the tools page show it.
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "model/Generable.h"

struct CruxNotes {
    QString tldr;
    QStringList points;   // at most 4
    QStringList actions;  // at most 3

    static const Generable::Schema& schema();
    // None when any of the three properties is missing or holds another kind of value.
    static std::optional<CruxNotes> from(const GeneratedContent& content);
    // The record as generated content again: "tldr", "points", "actions", in that order.
    nlohmann::ordered_json content() const;

    bool operator==(const CruxNotes&) const = default;
};
