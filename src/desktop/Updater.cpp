#include "desktop/Updater.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QXmlStreamReader>

#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/Workers.h"

#ifndef PARLUNE_UPDATE_FEED
#define PARLUNE_UPDATE_FEED ""
#endif
#ifndef PARLUNE_UPDATE_KEY
#define PARLUNE_UPDATE_KEY ""
#endif
#ifndef PARLUNE_VERSION
#define PARLUNE_VERSION "0"
#endif

Updater& Updater::shared() {
    static Updater* updater =
        new Updater(QStringLiteral(PARLUNE_UPDATE_FEED), QStringLiteral(PARLUNE_UPDATE_KEY));  // kept until quit
    return *updater;
}

Updater::Updater(QString feed, QString key, QObject* parent)
    : QObject(parent), feed_(std::move(feed)), key_(std::move(key)), fetch_(&Http::send) {}

bool Updater::isConfigured(const QString& feed, const QString& key) {
    return feed.startsWith(QLatin1String("https://")) && !key.isEmpty();
}

void Updater::startIfConfigured() {
    if (isConfigured() && !started_) started_ = true;
}

std::optional<Updater::Release> Updater::newest(const QByteArray& feed) {
    QXmlStreamReader xml(feed);
    std::optional<Release> best;
    // Per item: the readable version and the build number, each from an element or an enclosure
    // attribute, in whatever order the feed gives them. The readable one is the version when present.
    QVersionNumber shortVersion, buildNumber;
    QString link;
    bool inItem = false;
    const auto take = [&](QStringView name, const QString& value) {
        const QVersionNumber v = QVersionNumber::fromString(value.trimmed());
        if (v.isNull()) return;
        if (name == QLatin1String("shortVersionString")) {
            if (shortVersion.isNull()) shortVersion = v;
        } else if (name == QLatin1String("version")) {
            if (buildNumber.isNull()) buildNumber = v;
        }
    };
    const auto keep = [&] {
        const QVersionNumber version = shortVersion.isNull() ? buildNumber : shortVersion;
        if (!version.isNull() && (!best || version > best->version)) best = Release{version, link};
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("item")) {
                inItem = true;
                shortVersion = buildNumber = QVersionNumber();
                link.clear();
            } else if (inItem && name == QLatin1String("enclosure")) {
                for (const QXmlStreamAttribute& a : xml.attributes()) take(a.name(), a.value().toString());
            } else if (inItem && (name == QLatin1String("shortVersionString") || name == QLatin1String("version"))) {
                const QString elementName = name.toString();  // the name's storage ends with the element
                take(elementName, xml.readElementText());
            } else if (inItem && name == QLatin1String("link")) {
                const QUrl url(xml.readElementText().trimmed());
                if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
                    link = url.toString();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item")) {
            inItem = false;
            keep();
        }
    }
    if (xml.hasError() && !best) return std::nullopt;
    return best;
}

Updater::Verdict Updater::verdict(const Http::Reply& reply, const QVersionNumber& current) {
    if (!reply.delivered || reply.status != 200)
        return {QStringLiteral("Update check"), QStringLiteral("Couldn't reach the update feed. Try again later."),
                false};
    const std::optional<Release> release = newest(reply.body);
    if (!release) return {QStringLiteral("Update check"), QStringLiteral("The update feed couldn't be read."), false};
    if (release->version <= current)
        return {QStringLiteral("Update check"),
                QStringLiteral("You have the latest version of Parlune (%1).").arg(current.toString()), false};
    QString text = QStringLiteral("Parlune %1 is available; you have %2.")
                       .arg(release->version.toString().toHtmlEscaped(), current.toString());
    if (!release->link.isEmpty())
        text += QStringLiteral("<br><a href=\"%1\">%2</a>")
                    .arg(release->link.toHtmlEscaped(), release->link.toHtmlEscaped());
    return {QStringLiteral("Update available"), text, true};
}

void Updater::checkNow() {
    if (!started_ || running_) return;
    running_ = true;
    Http::Request request;
    request.url = feed_;
    request.timeout = 30;
    request.maxBytes = 1024 * 1024;
    request.followRedirects = true;
    request.stop = MainLoop::untilQuit();  // nobody is there for the answer after the quit
    const QVersionNumber current = QVersionNumber::fromString(QStringLiteral(PARLUNE_VERSION));
    QPointer<Updater> self(this);
    Fetch fetch = fetch_;
    Workers::start([self, fetch, request, current] {
        const Http::Reply reply = fetch(request);
        const Verdict v = verdict(reply, current);
        if (!reply.delivered) slog(QStringLiteral("update check: ") + reply.error);
        MainLoop::post([self, v] {
            if (!self) return;
            self->running_ = false;
            if (self->show_)
                self->show_(v);
            else {
                QMessageBox box(v.newer ? QMessageBox::Information : QMessageBox::NoIcon, v.title, v.text);
                box.setTextFormat(Qt::RichText);
                box.setTextInteractionFlags(Qt::TextBrowserInteraction);  // the link opens in the browser
                box.exec();
            }
            emit self->checked(v.newer);
        });
    });
}
