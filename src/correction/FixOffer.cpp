#include "correction/FixOffer.h"

FixOffer FixOffer::make(const QString& heard, const QString& target, const QStringList& options) {
    return FixOffer{QUuid::createUuid(), heard, target, options, State::open()};
}
