#pragma once
// Handing a written-up text to the user: the steps on the event loop that type it into the
// application in front, each carrying its run number so an outdated run delivers nothing. Also the
// controller's memory of what it typed lately. Event loop only.
#include <QDateTime>
#include <QString>

class AppDelegate;

class Delivery {
public:
    explicit Delivery(AppDelegate& app);

    // The write-up of run `job` ended with `text`. Until typing is linked in, the run just ends.
    void deliver(int job, const QString& text);

    QDateTime lastPasteAt() const { return lastPasteAt_; }

private:
    AppDelegate& app_;
    QDateTime lastPasteAt_ = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
};
