#pragma once
// A compiled ICU regular expression over QString text (both are UTF-16, so offsets are QString
// offsets). The pattern is immutable after construction and may be shared between threads; every call
// makes its own matcher.
#include <unicode/uversion.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

class IcuRegex {
public:
    struct Span {
        qsizetype start = -1;  // -1: the group took no part in the match
        qsizetype end = -1;
    };
    struct Match {
        Span whole;
        QList<Span> groups;  // groups[0] is group 1
        QString group(const QString& text, int n) const;
    };

    explicit IcuRegex(const QString& pattern);
    ~IcuRegex();
    IcuRegex(IcuRegex&&) noexcept;
    IcuRegex& operator=(IcuRegex&&) noexcept;

    bool isValid() const { return pattern_ != nullptr; }
    std::optional<Match> first(const QString& text) const;
    // Every match, scanning from `from` (the text before it stays visible to look-arounds).
    QList<Match> all(const QString& text, qsizetype from = 0) const;
    // Every match replaced by `replacement`, taken literally (no group references).
    QString replaceAll(const QString& text, const QString& replacement) const;
    // The first of `starts` (ascending offsets into `text`) at which a match begins, and that match. The
    // text around each start stays visible to look-arounds and word boundaries.
    std::optional<Match> firstStartingAt(const QString& text, const QList<qsizetype>& starts) const;

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};
