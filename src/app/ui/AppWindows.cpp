#include "app/ui/AppWindows.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* PlainWindows::makeMain() {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Parlune"));
    window->resize(980, 640);
    return window;
}

QWidget* PlainWindows::makeSetup(std::function<void()> finish) {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Set up Parlune"));
    window->resize(620, 560);
    auto* layout = new QVBoxLayout(window);
    layout->addStretch();
    auto* done = new QPushButton(QStringLiteral("Finish"), window);
    layout->addWidget(done, 0, Qt::AlignHCenter);
    QObject::connect(done, &QPushButton::clicked, window, [finish = std::move(finish)] { finish(); });
    return window;
}
