#include "app/ui/AppWindows.h"

#include "settings/FeedbackOutbox.h"
#include "window/ui/MainWindow.h"

DesktopWindows::DesktopWindows() {
    QObject::connect(&setup_, &SetupWindow::askMic, &setup_, [this] {
        if (askMic) askMic();
    });
    QObject::connect(&setup_, &SetupWindow::askAX, &setup_, [this] {
        if (askAX) askAX();
    });
}

QWidget* DesktopWindows::makeMain() { return new MainWindow; }

void DesktopWindows::showSetup() { setup_.show(); }

QWidget* DesktopWindows::setupWindow() const { return setup_.window(); }

void DesktopWindows::startFeedback() { FeedbackOutbox::shared().start(); }
