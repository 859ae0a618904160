#pragma once
// The typed answers the word suggestions ask the model runner for. The field descriptions are what the
// model is told each field holds.
#include <QList>
#include <QStringList>
#include <optional>

#include "model/Generable.h"
#include "vocabulary/VocabStore.h"

// Stronger words for one weak word.
struct WordIdeas {
    QStringList alternatives;
    static const Generable::Schema& schema();
    static std::optional<WordIdeas> from(const GeneratedContent& content);
};

// One suggested word as the model writes it.
struct TopicWordRecord {
    static const Generable::Schema& schema();
    static std::optional<TopicWordRecord> from(const GeneratedContent& content);
    TopicWord word;
};

// The week's suggested words.
struct TopicWords {
    QList<TopicWord> words;
    static const Generable::Schema& schema();
    static std::optional<TopicWords> from(const GeneratedContent& content);
};
