#pragma once
// The update check. It exists only when the build names an update feed over https and a key (the
// PARLUNE_UPDATE_FEED and PARLUNE_UPDATE_KEY cache variables, empty by default); otherwise updating does
// not exist: no check, no menu item, no connection. A check reads the feed, and when it lists a newer
// version than this one tells the user, with a link to it. Nothing is downloaded or run. Main thread.
#include <QObject>
#include <QString>
#include <QVersionNumber>
#include <functional>
#include <memory>
#include <optional>

#include "core/Http.h"

class Updater : public QObject {
    Q_OBJECT
public:
    // The build's own set-up.
    static Updater& shared();
    Updater(QString feed, QString key, QObject* parent = nullptr);

    // A feed beginning exactly with "https://" and a non-empty key.
    static bool isConfigured(const QString& feed, const QString& key);
    bool isConfigured() const { return isConfigured(feed_, key_); }
    // Creates the checker once when configured; otherwise nothing.
    void startIfConfigured();
    bool started() const { return started_; }
    // Reads the feed now (a worker thread) and reports on the main thread; nothing when not started or
    // while a check runs.
    void checkNow();

    struct Release {
        QVersionNumber version;
        QString link;  // http(s) only; empty when the feed gives none
    };
    // The newest release a feed lists (items with a version element or an enclosure version attribute).
    static std::optional<Release> newest(const QByteArray& feed);

    // What a finished check tells the user: its title and text (rich text with the link).
    struct Verdict {
        QString title;
        QString text;
        bool newer = false;
    };
    static Verdict verdict(const Http::Reply& reply, const QVersionNumber& current);

    // Tests: how the feed is fetched, and what is shown instead of the message box.
    using Fetch = std::function<Http::Reply(const Http::Request&)>;
    void setFetch(Fetch fetch) { fetch_ = std::move(fetch); }
    void setShow(std::function<void(const Verdict&)> show) { show_ = std::move(show); }

signals:
    void checked(bool newer);

private:
    QString feed_, key_;
    bool started_ = false;
    bool running_ = false;
    Fetch fetch_;
    std::function<void(const Verdict&)> show_;
};
