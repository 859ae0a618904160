#include "app/ui/AppWindows.h"

#include "settings/FeedbackOutbox.h"
#include "settings/ui/SetupWindow.h"
#include "window/ui/MainWindow.h"

DesktopWindows::DesktopWindows() {
    QObject::connect(&SetupWindow::shared(), &SetupWindow::askMic, &context_, [this] {
        if (askMic) askMic();
    });
    QObject::connect(&SetupWindow::shared(), &SetupWindow::askAX, &context_, [this] {
        if (askAX) askAX();
    });
}

QWidget* DesktopWindows::makeMain() { return new MainWindow; }

void DesktopWindows::showSetup() { SetupWindow::shared().show(); }

QWidget* DesktopWindows::setupWindow() const { return SetupWindow::shared().window(); }

void DesktopWindows::startFeedback() { FeedbackOutbox::shared().start(); }
