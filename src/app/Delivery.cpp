#include "app/Delivery.h"

#include "app/AppDelegate.h"

Delivery::Delivery(AppDelegate& app) : app_(app) {}

void Delivery::deliver(int job, const QString& text) {
    (void)text;
    app_.done(job);
}
