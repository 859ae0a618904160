#pragma once
// The main window's sidebar: the logo and name, one row per page in order, and the privacy note at the
// bottom. It shows the current page and reports presses; the main view decides what is current.
#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "window/Pane.h"

class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarRow(Pane pane, QWidget* parent = nullptr);
    Pane pane() const { return pane_; }
    bool current() const { return current_; }
    void setCurrent(bool current);
    QSize sizeHint() const override;
    // The whole name always shows: the row is never narrower than its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Up (-1) or Down (+1) pressed on the row.
    void step(int by);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Pane pane_;
    bool current_ = false;
};

class Sidebar : public QWidget {
    Q_OBJECT
public:
    // The sidebar's width at the design's font; a larger desktop font widens it to the longest page name.
    static constexpr int designWidth = 220;

    explicit Sidebar(Pane current, QWidget* parent = nullptr);
    const QList<SidebarRow*>& rows() const { return rows_; }
    SidebarRow* row(Pane pane) const;
    void setCurrent(Pane pane);
    // As tall as the rows and the whole wrapped privacy note need at the sidebar's width.
    QSize minimumSizeHint() const override;

signals:
    void picked(Pane pane);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<SidebarRow*> rows_;
};
