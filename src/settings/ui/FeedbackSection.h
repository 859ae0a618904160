#pragma once
// The feedback form: a message and, if the user likes, how to answer them. Send keeps the form in the
// outbox, which posts it now when it can and again whenever the network comes back; the line under the
// form says how many are still waiting.
#include "look/SetSection.h"

class FeedbackOutbox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FeedbackSection final : public SetSection {
    Q_OBJECT
public:
    explicit FeedbackSection(QWidget* parent = nullptr);
    FeedbackSection(FeedbackOutbox& outbox, QWidget* parent = nullptr);

    QPlainTextEdit* message() const { return message_; }
    QLineEdit* contact() const { return contact_; }
    QPushButton* send() const { return send_; }
    QString status() const;

private:
    void refresh();

    FeedbackOutbox& outbox_;
    QPlainTextEdit* message_;
    QLineEdit* contact_;
    QPushButton* send_;
    QLabel* status_;
    QString note_;
};
