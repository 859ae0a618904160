#pragma once
// The screen under Wayland, where a program may not read it itself: stills through the desktop's
// Screenshot portal (no dialog; the file it writes is read and removed at once) and recordings through
// the ScreenCast portal, whose first start asks the user what to share and gives a token that lets
// later starts skip the question (kept in the settings, never logged). The desktop has no list of other
// programs' windows for us, so only whole displays are offered.
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <deque>
#include <optional>

#include "platform/ScreenCapture.h"

class PortalScreenCapture final : public ScreenCapture {
public:
    explicit PortalScreenCapture(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalScreenCapture() override;

    std::optional<CaptureContent> content(QString& error) override;
    void prepare(std::function<void(const QString& error)> done) override;
    std::unique_ptr<ScreenFrames> open(const QRect& area, quint64 window, QString& error) override;
    void stills(std::optional<QRect> only, StillsDone done) override;

    // The settings key of the screen-sharing token.
    static QString tokenKey();
    // The displays' pictures cut from one picture of the whole desktop, which spans `screens` (their
    // frames as the program's screens give them); only the one whose frame is `only`, when given.
    static QList<CaptureStill> cut(const QImage& whole, const QList<QRect>& screens, std::optional<QRect> only);
    // The picture at `path` the portal wrote for a request made at `since` (seconds since the epoch):
    // read, then removed when it is a plain file written since then (the portal's file is only the way
    // the picture came). Null when it is no picture.
    static QImage take(const QString& path, qint64 since);

private:
    struct Ask {
        std::optional<QRect> only;
        StillsDone done;
    };
    struct Shared;
    void nextStill();
    void closeShared();

    QDBusConnection bus_;
    std::deque<Ask> asks_;  // one screenshot at a time: the desktop names its files by the second
    bool asking_ = false;
    std::unique_ptr<Shared> shared_;  // a started screen-sharing session not yet opened
    quint64 preparing_ = 0;
};
