#include "settings/FeedbackOutbox.h"

#include <QCoreApplication>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Http.h"
#include "core/Iso8601.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "core/StoreQueue.h"
#include "core/Uuid.h"
#include "linux/network/QtNetworkPath.h"

namespace {

const QString kAddressKey = QStringLiteral("feedbackAddress");

std::string utf8(const QString& text) { return text.toStdString(); }

nlohmann::ordered_json encode(const FeedbackForm& form) {
    nlohmann::ordered_json entry = {
        {"id", utf8(Uuid::text(form.id))}, {"date", utf8(Iso8601::format(form.date))}, {"message", utf8(form.message)}};
    if (!form.contact.isEmpty()) entry["contact"] = utf8(form.contact);
    return entry;
}

std::optional<QString> text(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QList<FeedbackForm>> decode(const QByteArray& data) {
    const nlohmann::json doc = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
    QList<FeedbackForm> forms;
    for (const nlohmann::json& entry : doc) {
        if (!entry.is_object()) return std::nullopt;
        const auto id = text(entry, "id");
        const auto date = text(entry, "date");
        const auto message = text(entry, "message");
        if (!id || !date || !message) return std::nullopt;
        const auto uuid = Uuid::parse(*id);
        const auto when = Iso8601::parse(*date);
        if (!uuid || !when) return std::nullopt;
        forms.append({*uuid, *when, *message, text(entry, "contact").value_or(QString())});
    }
    return forms;
}

bool isLoopback(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

}  // namespace

FeedbackOutbox& FeedbackOutbox::shared() {
    static QtNetworkPath* path = new QtNetworkPath();  // both live until quit
    static FeedbackOutbox* outbox = new FeedbackOutbox(Paths::file(QStringLiteral("feedback.json")), *path);
    return *outbox;
}

FeedbackOutbox::FeedbackOutbox(QString file, NetworkPath& path, QObject* parent)
    : QObject(parent),
      file_(std::move(file)),
      path_(path),
      stop_(std::make_shared<std::stop_source>()),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("feedback"))) {
    load();
}

FeedbackOutbox::~FeedbackOutbox() {
    stop_->request_stop();  // a post under way ends now; its form stays stored for the next run
    queue_.reset();
}

std::optional<QString> FeedbackOutbox::endpoint(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(url.host())))
        return std::nullopt;
    QString base = url.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QStringLiteral("/v1/feedback");
}

void FeedbackOutbox::load() {
    const std::optional<QByteArray> data = Files::read(file_);
    if (const auto forms = data ? decode(*data) : std::nullopt) {
        pending_ = *forms;
        return;
    }
    // Damaged or unopenable, kept aside rather than overwritten: the user's unsent words stay on disk.
    // No file yet: nothing waiting.
    blocked_ = !StoreSaves::mayWriteOver(file_, QStringLiteral("feedback: new forms will not be saved this run"),
                                         StoreSaves::Folder::leave);
}

void FeedbackOutbox::save() {
    if (blocked_) {
        slog(QStringLiteral("feedback: not saved, the unreadable file is still in the way"));
        return;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FeedbackForm& form : pending_) list.push_back(encode(form));
    const std::string dumped = list.dump(2);
    if (!Files::writeAtomic(file_, QByteArray::fromStdString(dumped), true))
        slog(QStringLiteral("feedback: could not save the outbox"));
}

void FeedbackOutbox::start() {
    if (started_) return;
    started_ = true;
    path_.watch([this](bool online) {
        if (online) send();
    });
    if (path_.online()) send();
}

bool FeedbackOutbox::submit(const QString& message, const QString& contact) {
    if (message.trimmed().isEmpty()) return false;
    pending_.append({Uuid::make(), Iso8601::wholeSeconds(Clock::shared().now()), message, contact.trimmed()});
    save();
    emit pendingChanged();
    if (started_ && path_.online()) send();
    return true;
}

void FeedbackOutbox::send() {
    if (pending_.isEmpty()) return;
    if (sending_) {
        again_ = true;
        return;
    }
    const QString address = Settings::shared().string(kAddressKey);
    if (address.trimmed().isEmpty()) return;  // no address: feedback stays on this computer
    const std::optional<QString> url = endpoint(address);
    if (!url) {
        slog(QStringLiteral("feedback: the feedback address is not https, nothing sent"));
        return;
    }
    sending_ = true;
    const QList<FeedbackForm> batch = pending_;
    const QString version = QCoreApplication::applicationVersion();
    const std::stop_token stop = stop_->get_token();
    queue_->async([this, batch, url = *url, version, stop] {
        QList<Outcome> outcomes;
        for (const FeedbackForm& form : batch) {
            if (stop.stop_requested()) break;
            nlohmann::ordered_json body = encode(form);
            if (!version.isEmpty()) body["version"] = utf8(version);
            Http::Request request;
            request.method = "POST";
            request.url = url;
            request.headers = {{"Content-Type", "application/json"}};
            request.body = QByteArray::fromStdString(body.dump());
            request.timeout = timeout;
            request.maxBytes = 64 * 1024;
            request.stop = stop;
            const Http::Reply reply = Http::send(request);
            Outcome outcome{form.id, reply.delivered && reply.status >= 200 && reply.status < 300, {}};
            if (!outcome.sent)
                outcome.why = reply.delivered ? QStringLiteral("status ") + QString::number(reply.status) : reply.error;
            outcomes.append(outcome);
        }
        // Dropped unseen when the outbox is gone by then.
        QMetaObject::invokeMethod(
            this, [this, outcomes] { finished(outcomes); }, Qt::QueuedConnection);
    });
}

void FeedbackOutbox::finished(const QList<Outcome>& outcomes) {
    sending_ = false;
    int sent = 0;
    for (const Outcome& outcome : outcomes) {
        if (outcome.sent) {
            ++sent;
            pending_.removeIf([&](const FeedbackForm& f) { return f.id == outcome.id; });
        } else {
            slog(QStringLiteral("feedback: not sent (") + outcome.why + QStringLiteral("), kept for later"));
        }
    }
    if (sent > 0) {
        slog(QStringLiteral("feedback: sent ") + QString::number(sent));
        save();
        emit pendingChanged();
    }
    emit sendFinished();
    if (again_) {  // something asked for a send while this round ran
        again_ = false;
        send();
    }
}
