#pragma once
// The main window's Meetings page. With no meeting open it shows the list page: the heading, the
// take-notes card (start or stop a two-sided recording with both live levels, the offer-on-a-call
// switch, the controller's last start problem), the ask box over all meetings, the import row and every
// kept meeting with its status. With a meeting open it shows that meeting's page instead. The page owns
// no data: it reads the meeting store and the controller on their signals, and takes requests to open a
// meeting from the navigation state while it is on screen. Event loop only.
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/Clock.h"
#include "meetings/Meeting.h"

class AskMeetingsBox;
class LevelBar;
class MeetingController;
class MeetingDetail;
class MeetingStore;
class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class StatusChip;

// One meeting in the list: its title, summary and facts, and its status chip; a click opens it.
class MeetingRow : public QWidget {
    Q_OBJECT
public:
    explicit MeetingRow(const Meeting& meeting, QWidget* parent = nullptr);
    const QUuid& id() const { return id_; }
    // Shows the meeting as it is now, touching only what changed.
    void showMeeting(const Meeting& meeting);
    QString title() const;
    QString summary() const;
    QString facts() const;
    QString chip() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // What the facts line is made from: it is written again only when one of these changes.
    struct Facts {
        QDateTime start;
        double seconds = 0;
        QString app;
        qsizetype actions = 0;
        bool operator==(const Facts&) const = default;
    };

    QUuid id_;
    QLabel* title_;
    QLabel* summary_;
    QLabel* facts_;
    StatusChip* chip_;
    std::optional<Facts> shownFacts_;
    QString shownStatus_;
};

class MeetingsPane : public QWidget {
    Q_OBJECT
public:
    // Asks the user for audio files to import; empty when cancelled.
    using Chooser = std::function<QStringList(QWidget* parent)>;

    // The shared store, controller and navigation state.
    explicit MeetingsPane(QWidget* parent = nullptr);
    MeetingsPane(MeetingStore& store, MeetingController& controller, QWidget* parent = nullptr);
    ~MeetingsPane() override;

    std::optional<QUuid> open() const { return open_; }
    std::optional<QUuid> focus() const { return focus_; }
    // Opens a meeting (none: back to the list) with a transcript line to go to.
    void setOpen(std::optional<QUuid> id, std::optional<QUuid> focus);
    // The meeting's page while one shows, else null.
    MeetingDetail* detail() const { return detail_; }

    // The list page's parts, for the tests.
    QList<MeetingRow*> rows() const { return rows_; }
    int dividers() const { return dividers_; }
    bool emptyShown() const;
    QWidget* listPage() const { return listPage_; }
    AskMeetingsBox* askBox() const { return ask_; }
    QString clockText() const;
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QAbstractButton* autoDetectSwitch() const { return autoDetect_; }
    QWidget* warning() const { return warning_; }
    QString warningText() const;
    LevelBar* meBar() const { return meBar_; }
    LevelBar* themBar() const { return themBar_; }

    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }
    // Runs the import panel and imports what was chosen.
    void importRecording();
    // Imports `paths` one after another and opens the last that came in.
    void importFiles(const QStringList& paths);

    static QStringList chooseRecordings(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void takeNav();
    void showFace();
    void refreshCard();
    void refreshClock();
    void refreshList();

    MeetingStore& store_;
    MeetingController& ctl_;
    std::optional<QUuid> open_;
    std::optional<QUuid> focus_;
    Chooser chooser_;

    QStackedLayout* stack_;
    QWidget* listPage_;
    MeetingDetail* detail_ = nullptr;
    AskMeetingsBox* ask_ = nullptr;

    QWidget* idle_;
    QWidget* recording_;
    QPushButton* start_;
    QPushButton* stop_;
    QAbstractButton* autoDetect_;
    QLabel* clock_;
    LevelBar* meBar_;
    LevelBar* themBar_;
    QWidget* warning_;
    QLabel* warningText_;
    Timer tick_;

    QWidget* listCard_;
    QVBoxLayout* listLayout_;
    QWidget* empty_;
    QList<MeetingRow*> rows_;  // in the store's order
    QList<QWidget*> rules_;    // the dividers, one before every row but the first
    int dividers_ = 0;
    bool listStale_ = false;  // the store changed while a meeting's page hid the list
};
