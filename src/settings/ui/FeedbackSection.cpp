/*
 * Builds the feedback form and passes what is typed to the outbox. Each edit and each
 * pendingChanged signal lead to refresh(), which works out the Send button and the status line
 * afresh from the message, note_ and the outbox's queue. The outbox is held by reference, so it
 * has to outlive the section.
 */
#include "settings/ui/FeedbackSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "look/PageBits.h"
#include "settings/FeedbackOutbox.h"

FeedbackSection::FeedbackSection(QWidget* parent) : FeedbackSection(FeedbackOutbox::shared(), parent) {}

FeedbackSection::FeedbackSection(FeedbackOutbox& outbox, QWidget* parent)
    : SetSection(QStringLiteral("Feedback"), parent), outbox_(outbox) {
    auto* form = new QWidget;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);
    col->addWidget(PageBits::label(QStringLiteral("Tell us what works and what doesn't"), 14, QFont::DemiBold));
    message_ = new QPlainTextEdit(form);
    message_->setPlaceholderText(QStringLiteral("What happened, or what you'd like"));
    message_->setFixedHeight(90);
    message_->setTabChangesFocus(true);
    message_->setAccessibleName(QStringLiteral("Feedback"));
    col->addWidget(message_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    contact_ = new QLineEdit(form);
    contact_->setPlaceholderText(QStringLiteral("Your email, if you'd like an answer (optional)"));
    contact_->setAccessibleName(QStringLiteral("Contact"));
    row->addWidget(contact_, 1);
    send_ = new QPushButton(QStringLiteral("Send"), form);
    row->addWidget(send_);
    col->addLayout(row);
    status_ = PageBits::label(QString(), 11, QFont::Normal, PageBits::Tone::secondary, true);
    col->addWidget(status_);
    add(form);

    connect(message_, &QPlainTextEdit::textChanged, this, &FeedbackSection::refresh);
    connect(send_, &QPushButton::clicked, this, [this] {
        // A refused submit leaves both fields as they were, so nothing typed is lost. The contact
        // also stays after a successful one, ready for the next message.
        if (!outbox_.submit(message_->toPlainText(), contact_->text().trimmed())) return;
        message_->clear();
        // clear() has already run refresh() through textChanged, with the old note_, so the new
        // note needs the refresh() below to show.
        note_ = QStringLiteral("Thank you. ");
        refresh();
    });
    connect(&outbox_, &FeedbackOutbox::pendingChanged, this, &FeedbackSection::refresh);
    refresh();
}

QString FeedbackSection::status() const { return status_->text(); }

void FeedbackSection::refresh() {
    // Spaces and line breaks alone count as an empty message.
    send_->setEnabled(!message_->toPlainText().trimmed().isEmpty());
    const qsizetype waiting = outbox_.pending().size();
    // After a send with one message pending the line reads "Thank you. 1 message is waiting...";
    // with none pending, "Thank you. It's been sent." Before the first send an empty queue leaves
    // no text, and the label is hidden.
    QString text = note_;
    if (waiting == 1)
        text += QStringLiteral("1 message is waiting to be sent; it goes as soon as it can.");
    else if (waiting > 1)
        text +=
            QString::number(waiting) + QStringLiteral(" messages are waiting to be sent; they go as soon as they can.");
    else if (!note_.isEmpty())
        text += QStringLiteral("It's been sent.");
    status_->setText(text.trimmed());
    status_->setVisible(!status_->text().isEmpty());
}
