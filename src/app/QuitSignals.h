#pragma once
// Turns SIGTERM and SIGINT into an orderly QApplication::quit() on the event loop, so the stores are
// flushed exactly as for the menu's Quit.
#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    static void handle(int signal);
    QSocketNotifier* notifier_ = nullptr;
};
