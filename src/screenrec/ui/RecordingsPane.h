#pragma once
// The main window's page of screen recordings: a start card that starts, pauses and stops a recording,
// the recorder's last problem, and the stored recordings as a grid of cards. A card (or a request left
// in the navigation hub) opens that recording's detail in place of the list.
#include <QUuid>
#include <QWidget>
#include <optional>

#include "screenrec/ScreenRecording.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class RecordingDetail;

// One recording's card: its first step's picture (or a placeholder) with the length over it, the title
// and a line under it that says how far it has come.
class RecordingCard : public QWidget {
    Q_OBJECT
public:
    explicit RecordingCard(const ScreenRecording& r, QWidget* parent = nullptr);
    static QString sub(const ScreenRecording& r);
    // The placeholder's symbol, or none when the first step's picture is shown.
    std::optional<QString> placeholder() const { return placeholder_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ScreenRecording r_;
    QPixmap picture_;
    std::optional<QString> placeholder_;
};

class RecordingsPane : public QWidget {
    Q_OBJECT
public:
    explicit RecordingsPane(QWidget* parent = nullptr);

    std::optional<QUuid> open() const { return open_; }
    void setOpen(std::optional<QUuid> id);
    RecordingDetail* detail() const { return detail_; }

    QString heading() const;
    QString help() const;
    QStringList buttons() const;
    bool hintShown() const;
    QList<RecordingCard*> cards() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void takeNav();
    void showOpen();
    void refreshStart();
    void refreshList();

    std::optional<QUuid> open_;
    QStackedLayout* stack_;
    QWidget* listPage_;
    RecordingDetail* detail_ = nullptr;
    QLabel* heading_;
    QLabel* help_;
    QPushButton* record_;
    QPushButton* pause_;
    QPushButton* stop_;
    QLabel* error_;
    QWidget* hint_;
    QGridLayout* grid_;
    QList<RecordingCard*> cards_;
};
