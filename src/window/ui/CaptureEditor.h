#pragma once
// The editor of one archived capture, shown under its open row: the text box (every change goes to the
// archive), the possibly misheard words, the actions (Sweep, Massage, Translate, Copy, Undo) with their
// status line, what it heard with play, "Use this", "Remember my fixes" and delete, and the translation.
// Playback follows the player: the button shows Stop while it plays and returns when the player stops,
// whether at the end of the recording or on Stop.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "window/CaptureEditorModel.h"

class CaptureStore;
class MassageHands;
class SweepingBroom;
class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QTextEdit;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;
class WordStore;

class CaptureEditor : public QWidget {
    Q_OBJECT
public:
    CaptureEditor(CaptureStore& store, WordStore& words, QUuid id, QWidget* parent = nullptr);
    ~CaptureEditor() override;

    CaptureEditorModel& model() { return *model_; }
    QTextEdit* box() const { return box_; }
    QPushButton* playButton() const { return play_; }
    bool playing() const { return playing_; }
    // Plays the kept recording, or stops it while it plays. A file name that is not a plain name inside
    // the audio folder, or a file that is missing, plays nothing.
    void play();
    QWidget* actionArea() const { return actions_; }
    QLabel* statusLabel() const { return status_; }
    QWidget* misheardBox() const { return misheard_; }
    QWidget* translationCard() const { return translationCard_; }
    QPushButton* sweepButton() const { return sweep_; }
    QToolButton* massageButton() const { return massage_; }
    // The status line's busy symbol (the broom, the hands or a progress bar), and whether the Sweep and
    // Massage labels are moving now.
    QWidget* busyIcon() const { return busyIcon_; }
    bool labelsMoving() const { return frames_.isActive(); }

signals:
    void playingChanged(bool playing);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The labels move only while their action runs and the editor is on screen.
    void updateFrames();
    void refresh();
    void refreshStatus();
    void refreshMassageLabel();
    // The Sweep and Massage icons for the moment: moving while their action runs.
    void nextFrame();
    void setPlaying(bool on);
    void stopPlayer();

    std::unique_ptr<CaptureEditorModel> model_;
    QTextEdit* box_;
    QVBoxLayout* layout_;
    QWidget* misheard_ = nullptr;
    QWidget* actions_;
    QToolButton* massage_;
    QPushButton* sweep_;
    QPushButton* translate_;
    QPushButton* undo_;
    QWidget* busyIcon_ = nullptr;
    SweepingBroom* sweeping_;
    MassageHands* hands_;
    QTimer frames_;
    QLabel* status_;
    QHBoxLayout* statusRow_;
    QPushButton* play_;
    QLabel* heard_;
    QWidget* translationCard_;
    QLabel* translationTitle_;
    QLabel* translationText_;
    QStringList shownUnsure_;
    bool hasUnsure_ = false;
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    bool playing_ = false;
};
