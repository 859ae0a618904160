#pragma once
// The typed answers the clean-up passes ask the model runner for. Each has one field, whose name is also
// the key of the answer the model writes; the field's description is part of what the model is told.
// A record converts from generated content only when its field is there with the right kind of value;
// an empty text or an empty list is a valid record (rejecting it is the asking pass's business).
#include <QString>
#include <QStringList>
#include <optional>

#include "model/Generable.h"

// Asked for by the clean and groom passes, and the meeting-notes clean-up.
struct CleanedText {
    QString text;
    static const Generable::Schema& schema();
    static std::optional<CleanedText> from(const GeneratedContent& content);
    nlohmann::json content() const;
    bool operator==(const CleanedText&) const = default;
};

// Asked for by the command pass and proofread.
struct EditedText {
    QString text;
    static const Generable::Schema& schema();
    static std::optional<EditedText> from(const GeneratedContent& content);
    nlohmann::json content() const;
    bool operator==(const EditedText&) const = default;
};

// Asked for by the list pass.
struct ListItems {
    QStringList items;
    static const Generable::Schema& schema();
    static std::optional<ListItems> from(const GeneratedContent& content);
    nlohmann::json content() const;
    bool operator==(const ListItems&) const = default;
};

// Asked for by the context check.
struct BlankPicks {
    QStringList picks;
    static const Generable::Schema& schema();
    static std::optional<BlankPicks> from(const GeneratedContent& content);
    nlohmann::json content() const;
    bool operator==(const BlankPicks&) const = default;
};

// Asked for by the misheard-word check.
struct DoubtPicks {
    QStringList picks;
    static const Generable::Schema& schema();
    static std::optional<DoubtPicks> from(const GeneratedContent& content);
    nlohmann::json content() const;
    bool operator==(const DoubtPicks&) const = default;
};

// Asked for by the massage pass and the one-pass clean-and-tone rewrite.
struct MassagedText {
    QString text;
    static const Generable::Schema& schema();
    static std::optional<MassagedText> from(const GeneratedContent& content);
    nlohmann::json content() const;
    bool operator==(const MassagedText&) const = default;
};

// Asked for by translate.
struct TranslatedText {
    QString text;
    static const Generable::Schema& schema();
    static std::optional<TranslatedText> from(const GeneratedContent& content);
    nlohmann::json content() const;
    bool operator==(const TranslatedText&) const = default;
};
