#pragma once
// What the notepad shows and how it reaches the rest of the program: the day and week on screen, which
// page is up, the talk key's name for the hints, whether a dictation from the notepad is under way and
// whether the notepad floats on top. Every change emits `changed` so the notepad redraws.
#include <QDate>
#include <QLocale>
#include <QObject>
#include <QString>
#include <functional>

class TodoPadModel : public QObject {
    Q_OBJECT
public:
    TodoPadModel();

    const QString& day() const { return day_; }
    const QDate& weekStart() const { return weekStart_; }
    const QString& keyName() const { return keyName_; }
    bool listening() const { return listening_; }
    bool onTop() const { return onTop_; }
    bool backlog() const { return backlog_; }

    void setDay(const QString& day);
    void setWeekStart(const QDate& monday);
    void setKeyName(const QString& name);
    void setListening(bool on);
    void setOnTop(bool on);
    void setBacklog(bool on);

    // Each is called only when set.
    std::function<void()> onTalk;
    std::function<void()> onClose;
    std::function<void()> onBack;
    std::function<void(bool)> onPin;

    // The Monday that begins the week holding `date`.
    static QDate monday(const QDate& date);
    // The week strip's one-letter weekday (Monday 1 … Sunday 7) in `locale`. Where the locale has no
    // narrow names (the C locale gives "1" … "7") it is the first letter of the short name.
    static QString weekdayLetter(const QLocale& locale, int dayOfWeek);

signals:
    void changed();

private:
    QString day_;
    QDate weekStart_;
    QString keyName_ = QStringLiteral("Shift + Super");
    bool listening_ = false;
    bool onTop_ = true;
    bool backlog_ = false;
};
