#pragma once
// The Screenshots page: the capture buttons, import by the open dialog or by dropping pictures, and
// every kept shot as a grid of tiles, searched by the words in them and filtered by kind or star. It
// owns no data: the list is the store's. It also answers requests to open a shot (ShotsNav::openShot).
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "screenshots/Shot.h"

class QLabel;
class QLineEdit;
class ParChip;
class SectionHead;
class ShotGrid;
class QScrollArea;

class ShotsPane : public QWidget {
    Q_OBJECT
public:
    explicit ShotsPane(QWidget* parent = nullptr);

    QList<Shot> shown() const;
    QString search() const;
    void setSearch(const QString& text);
    QString filter() const { return filter_; }
    void setFilter(const QString& filter);
    bool dropping() const { return dropping_; }

    void importFiles();
    void openFromNav();
    // Hides the main window, waits `delay`, runs `op`, and brings the window back when it answers false.
    void run(double delay, std::function<void(std::function<void(bool)>)> op);

    QLabel* message() const { return message_; }
    ShotGrid* grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QString filter_ = QStringLiteral("all");
    bool dropping_ = false;
    QLineEdit* search_ = nullptr;
    SectionHead* head_ = nullptr;
    QList<std::pair<QString, ParChip*>> chips_;
    ShotGrid* grid_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* messageCard_ = nullptr;
    QWidget* banner_ = nullptr;
};
