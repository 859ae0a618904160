#pragma once
// One kept screenshot. Only its identifier so far: what opens it in the screenshots page.
#include <QUuid>

struct Shot {
    QUuid id;
    static Shot make();  // a new shot with a fresh identifier
    bool operator==(const Shot&) const = default;
};
