#pragma once
// One meeting's page: back to the list, the editable title, the date, status, "Try again" and delete,
// who was on the call, progress while the notes are made, the breakdown with the talk share, the summary
// with key points, decisions and actions, an ask box over this meeting, the export card and the full
// transcript, every line of which plays its own track from its moment. The page keeps no copy of the
// meeting: it reads the store on every change and writes back through it, so a notes run finishing in the
// background shows at once and a deleted meeting leaves the page empty. Its delayed steps (the jump to a
// line, lighting it, playing it) die with the page. Event loop only.
#include <QLabel>
#include <QList>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Clock.h"
#include "meetings/Meeting.h"

class AskMeetingsBox;
class MeetingController;
class MeetingStore;
class QAbstractButton;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class StatusChip;
class TalkShareBar;
class TrackPlayer;

// One transcript line: its time (which plays it), who spoke and what was said; lit after a jump.
class TranscriptRow : public QWidget {
    Q_OBJECT
public:
    TranscriptRow(const Segment& segment, const QString& who, QWidget* parent = nullptr);
    QUuid segment() const { return segment_; }
    QPushButton* timeButton() const { return time_; }
    QString who() const { return who_->text(); }
    QString text() const { return text_->text(); }
    bool lit() const { return lit_; }
    void setLit(bool lit);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QUuid segment_;
    QPushButton* time_;
    QLabel* who_;
    QLabel* text_;
    bool lit_ = false;
};

class MeetingDetail : public QWidget {
    Q_OBJECT
public:
    MeetingDetail(MeetingStore& store, MeetingController& controller, const QUuid& id, std::optional<QUuid> focus,
                  std::function<void()> back, QWidget* parent = nullptr);
    ~MeetingDetail() override;

    QUuid id() const { return id_; }

    // Goes to a transcript line (opening the transcript, then 0.2 s later centring, lighting and playing
    // it) or, for none or a line the meeting lacks, to the summary.
    void jump(std::optional<QUuid> segment);
    // Plays the line's track from 0.3 s before it; nothing when the track is missing or unreadable.
    void play(const Segment& segment);
    void stopPlaying();
    // Stores the names typed (trimmed of spaces and tabs; none when nothing is left).
    void savePeople();

    // The page's parts, for the tests.
    bool drawn() const;
    QPushButton* backButton() const { return back_; }
    QLineEdit* titleField() const { return title_; }
    QString dateText() const { return date_->text(); }
    QString chipText() const;
    QPushButton* tryAgainButton() const { return tryAgain_; }
    // "Stop and write notes", while this meeting is the one being recorded.
    QPushButton* stopButton() const { return stop_; }
    QPushButton* deleteButton() const { return delete_; }
    QString peopleCaption() const { return peopleCaption_->text(); }
    QLineEdit* peopleField() const { return people_; }
    QPushButton* rewriteButton() const { return rewrite_; }
    bool progressShown() const;
    QString progressText() const { return progressText_->text(); }
    // The breakdown's five values, in order: minutes, words, key points, decisions, actions.
    QStringList figures() const;
    // The words under them, singular for a value of 1.
    QStringList figureNames() const;
    bool shareShown() const;
    QString shareYou() const { return shareYou_->text(); }
    QString shareThem() const { return shareThem_->text(); }
    double shareValue() const { return share_; }
    QWidget* summaryCard() const { return summaryCard_; }
    // The summary card's texts, top to bottom (the summary or its stand-in, then each list's title and items).
    QStringList summaryTexts() const;
    AskMeetingsBox* askBox() const { return ask_; }
    // Where the export card goes.
    QVBoxLayout* exportSlot() const { return exportSlot_; }
    QAbstractButton* transcriptToggle() const { return toggle_; }
    bool transcriptOpen() const { return showTranscript_; }
    QList<TranscriptRow*> transcriptRows() const { return rows_; }
    std::optional<QUuid> lit() const { return lit_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The player started by the last "Play from here" (none once stopped).
    const TrackPlayer* player() const { return player_.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void refresh();
    void refreshBreakdown(const Meeting& m);
    void refreshSummary(const Meeting& m);
    void refreshTranscript(const Meeting& m);
    void setShowTranscript(bool open);
    void setLit(std::optional<QUuid> segment);
    void scrollToRow(const QUuid& segment);
    void scrollToSummary();
    void later(double seconds, std::function<void()> step);

    MeetingStore& store_;
    MeetingController& ctl_;
    QUuid id_;
    std::optional<QUuid> focus_;
    std::function<void()> backAction_;

    std::optional<QUuid> lit_;
    bool showTranscript_ = false;
    std::unique_ptr<TrackPlayer> player_;
    std::vector<Timer> timers_;  // every delayed step still to come; cancelled with the page
    QList<Segment> shownSegments_;
    std::optional<QString> shownThem_;
    double share_ = 0;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* back_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLabel* date_ = nullptr;
    StatusChip* chip_ = nullptr;
    QPushButton* tryAgain_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* delete_ = nullptr;
    QLabel* peopleCaption_ = nullptr;
    QLineEdit* people_ = nullptr;
    QPushButton* rewrite_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QList<QLabel*> figures_;
    QList<QLabel*> figureNames_;
    QWidget* share_box_ = nullptr;
    TalkShareBar* shareBar_ = nullptr;
    QLabel* shareYou_ = nullptr;
    QLabel* shareThem_ = nullptr;
    QWidget* summaryCard_ = nullptr;
    QVBoxLayout* summaryLayout_ = nullptr;
    QStringList summaryTexts_;
    // What the summary card was drawn from: it is drawn again only when one of these changes.
    struct SummaryShown {
        QString summary;
        QStringList keyPoints, decisions, actions;
        bool ended = false;
        bool operator==(const SummaryShown&) const = default;
    };
    std::optional<SummaryShown> summaryShown_;
    AskMeetingsBox* ask_ = nullptr;
    QVBoxLayout* exportSlot_ = nullptr;
    QAbstractButton* toggle_ = nullptr;
    QWidget* transcriptBody_ = nullptr;
    QVBoxLayout* transcriptLayout_ = nullptr;
    QList<TranscriptRow*> rows_;
};
