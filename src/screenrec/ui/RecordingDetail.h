#pragma once
// One recording: its video, its title to rename, its guide's steps beside the player, and what can be
// done with it (show the file, copy, export or print the guide, trim, make the guide again, delete).
#include <QUuid>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QMediaPlayer;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QVideoWidget;

class RecordingDetail : public QWidget {
    Q_OBJECT
public:
    RecordingDetail(const QUuid& id, std::function<void()> back, QWidget* parent = nullptr);

    QUuid id() const { return id_; }
    QString titleText() const;
    QString countText() const;
    bool copyEnabled() const;
    QPushButton* copyButton() const { return copy_; }
    // Step cards' numbers and titles, in order, and whether the note for a guide without narration shows.
    QStringList stepTitles() const;
    bool noNarrationNote() const;
    bool makeButtonShown() const;
    QMediaPlayer* player() const { return player_; }

    // The actions, as the buttons and the menu call them.
    void copyGuide();
    void playStep(int index);
    void trimTo(double start, double end);
    void makeAgain();
    void deleteRecording();
    void submitTitle(const QString& text);

private:
    void refresh();
    void loadMovie();
    void exportGuide();
    void askTrim();

    QUuid id_;
    std::function<void()> back_;
    QLineEdit* title_;
    QLabel* meta_;
    QPushButton* copy_;
    QPushButton* export_;
    QPushButton* print_;
    QLabel* count_;
    QLabel* making_;
    QPushButton* make_;
    QVBoxLayout* steps_;
    QLabel* note_;
    QMediaPlayer* player_;
    QVideoWidget* video_;
    QString shownTitle_;
    QStringList stepTitles_;
    bool copied_ = false;
};
