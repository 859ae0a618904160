#pragma once
// The card in which the user asks past meetings a question and reads the answer with the places it came
// from: all meetings, or one meeting when given its id. It shows whether there is anything to ask, the
// example questions, the progress of a question and the answer with its sources. Event loop only.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

#include "meetings/MeetingAnswers.h"

class MeetingStore;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class AskMeetingsBox : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const QUuid& meeting, const std::optional<QUuid>& segment)>;
    // Answers a question off the event loop and hands the result to `done` on it.
    using Asker = std::function<void(const QString& question, const QList<Meeting>& meetings,
                                     const std::optional<QUuid>& scope, std::function<void(AskResult)> done)>;

    AskMeetingsBox(MeetingStore& store, std::optional<QUuid> scope, Open open, std::optional<AskResult> preset = {},
                   QWidget* parent = nullptr, Asker asker = {});

    // The label of a source: "Weekly sync · 3 Mar · 12:04" for all meetings, "At 12:04" for one.
    static QString sourceLabel(const AskSource& source, bool scoped);
    static QStringList examples(bool scoped);

    bool hasAny() const;
    bool busy() const { return busy_; }
    const std::optional<AskResult>& result() const { return result_; }
    QLineEdit* field() const { return field_; }
    QPushButton* askButton() const { return ask_; }

    // Starts a question with the field's text (Return, "Ask" or an example chip).
    void go();
    // Back to an empty field with the cursor in it and the examples showing.
    void askAnother();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showAnswer();

    MeetingStore& store_;
    std::optional<QUuid> scope_;
    Open open_;
    std::optional<AskResult> preset_;
    bool answersHere_;  // the questions go to the engine in this process, not to a stand-in
    Asker asker_;
    bool busy_ = false;
    std::optional<AskResult> result_;

    QLineEdit* field_ = nullptr;
    QPushButton* ask_ = nullptr;
    QLabel* nothing_ = nullptr;
    QWidget* chips_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* answer_ = nullptr;
    QVBoxLayout* answerLayout_ = nullptr;
};
