#pragma once
// The target window of the end-to-end tests. It stands in for "the application in front": a text box
// (QPlainTextEdit), a button and a password field (QLineEdit in password mode).
//
// Reports, one line each on stdout:
//   ready                      once the window is shown
//   state {json}               after every change: {"box", "password", "focus" ("box", "button",
//                              "password" or "none"), "selection" [start, end] of the box, "active",
//                              "pasted" (number of pastes of text the box took), "copied" (copies it made),
//                              "shortcuts" (copy and paste shortcuts the box received)}
// Commands, one line each on stdin:
//   focus box|button|password  moves keyboard focus inside the window
//   set box|password <json>    replaces the field's text (a JSON string)
//   select <start> <end>       selects that range of the box (start == end puts the caret there)
//   activate                   raises and activates the window
//   second show|hide           shows (raised and active) or hides a second window of the program,
//                              "Target second", with a text box of its own
//   crowd <groups> <each>      adds groups of that many labels (20,000 elements for a large window);
//                              "crowd 0 0" takes them away
//   report                     writes a state line now
//   quit
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QWidget>
#include <functional>
#include <memory>

class TargetBox;

class TargetWindow : public QWidget {
    Q_OBJECT
public:
    TargetWindow();
    void report();

protected:
    bool event(QEvent* event) override;

private:
    void command(const QString& line);
    void readCommands();
    QString focusName() const;

    TargetBox* box_;
    QPushButton* button_;
    QLineEdit* password_;
    std::unique_ptr<QWidget> second_;  // a top-level window of its own, not a dialog of this one
    QWidget* crowd_ = nullptr;
    QSocketNotifier* input_;
    QByteArray pending_;
    QJsonObject last_;
};
