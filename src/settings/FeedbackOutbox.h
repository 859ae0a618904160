#pragma once
// The feedback form's outbox. A submitted form is kept in feedback.json in the data folder until the
// feedback address accepts it: it is sent at once when it can be, and every stored form is sent again
// whenever the network comes back. The address is the setting `feedbackAddress`, empty by default; with
// no address nothing is ever sent. Forms are posted as JSON to <address>/v1/feedback from a worker
// thread; the list itself lives on the event loop's thread.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <stop_token>

class NetworkPath;
class SerialQueue;

struct FeedbackForm {
    QUuid id;
    QDateTime date;
    QString message;
    QString contact;  // how the user would like an answer; may be empty
    bool operator==(const FeedbackForm&) const = default;
};

class FeedbackOutbox : public QObject {
    Q_OBJECT
public:
    static constexpr double timeout = 30;  // seconds for one post

    // The program's outbox: feedback.json and the system's network path.
    static FeedbackOutbox& shared();
    // An outbox on `file` watching `path` (not owned; must outlive the outbox). Loads the file now.
    FeedbackOutbox(QString file, NetworkPath& path, QObject* parent = nullptr);
    ~FeedbackOutbox() override;

    // Starts watching the network: sends the stored forms now when the network is up, and again each time
    // it comes back. Calling it again does nothing.
    void start();
    // Keeps a new form and sends it when it can (at once, when started and the network is up). A form
    // with a blank message is refused (false).
    bool submit(const QString& message, const QString& contact = {});
    // Sends every stored form now, when there is an address and no send is under way.
    void send();

    const QList<FeedbackForm>& pending() const { return pending_; }
    bool sending() const { return sending_; }

    // The post's address for the setting's value: none when it is empty or not usable. Only https is
    // accepted, or plain http to this computer itself: the forms carry the user's words.
    static std::optional<QString> endpoint(const QString& address);

signals:
    void pendingChanged();
    // A round of sending finished (some forms may still be pending).
    void sendFinished();

private:
    struct Outcome {
        QUuid id;
        bool sent = false;
        QString why;  // when not sent
    };
    void load();
    void save();
    void finished(const QList<Outcome>& outcomes);

    QString file_;
    NetworkPath& path_;
    bool started_ = false;
    bool sending_ = false;
    bool again_ = false;    // a send was asked for while one was under way
    bool blocked_ = false;  // the file could not be read or moved aside: never saved over
    QList<FeedbackForm> pending_;
    std::shared_ptr<std::stop_source> stop_;
    std::unique_ptr<SerialQueue> queue_;  // last: stopped first when the outbox goes
};
