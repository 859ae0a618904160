#pragma once
// What the language model writes about a meeting: the notes of a transcript (or of one chunk of it),
// and its verdicts on the action items. The field descriptions travel with each request as its schema,
// so they are part of the prompt.
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "model/Generable.h"

struct NotesDraft {
    QString title;
    QString summary;
    QStringList keyPoints;  // at most 8
    QStringList decisions;  // at most 6
    QStringList actions;    // at most 8

    static const Generable::Schema& schema();
    static std::optional<NotesDraft> from(const GeneratedContent& content);
    nlohmann::ordered_json content() const;
    bool operator==(const NotesDraft&) const = default;
};

struct ActionVerdict {
    QString item;
    bool isTask = false;

    static const Generable::Schema& schema();
    static std::optional<ActionVerdict> from(const GeneratedContent& content);
    bool operator==(const ActionVerdict&) const = default;
};

struct ActionCheck {
    QList<ActionVerdict> items;

    static const Generable::Schema& schema();
    static std::optional<ActionCheck> from(const GeneratedContent& content);
    nlohmann::ordered_json content() const;
    bool operator==(const ActionCheck&) const = default;
};
