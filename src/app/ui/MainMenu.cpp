#include "app/ui/MainMenu.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// The editing commands are slots of Qt's text fields; a focused widget without the slot ignores them.
void toFocus(const char* slot) {
    if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, slot);
}

void add(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> action) {
    QAction* a = menu->addAction(title);
    a->setShortcut(key);
    QObject::connect(a, &QAction::triggered, a, [action = std::move(action)] { action(); });
}

}  // namespace

QMenuBar* MainMenu::make(QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    QMenu* app = bar->addMenu(QStringLiteral("Parlune"));
    add(app, QStringLiteral("Hide Parlune"), QKeySequence(Qt::CTRL | Qt::Key_H), [] {
        if (QWidget* window = QApplication::activeWindow()) window->hide();
    });
    app->addSeparator();
    add(app, QStringLiteral("Quit Parlune"), QKeySequence(Qt::CTRL | Qt::Key_Q), [] { QApplication::quit(); });

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    add(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [] { toFocus("undo"); });
    add(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [] { toFocus("redo"); });
    edit->addSeparator();
    add(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), [] { toFocus("cut"); });
    add(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [] { toFocus("copy"); });
    add(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [] { toFocus("paste"); });
    add(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), [] { toFocus("selectAll"); });

    QMenu* window = bar->addMenu(QStringLiteral("Window"));
    add(window, QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), [] {
        if (QWidget* w = QApplication::activeWindow()) w->close();
    });
    add(window, QStringLiteral("Minimise"), QKeySequence(Qt::CTRL | Qt::Key_M), [] {
        if (QWidget* w = QApplication::activeWindow()) w->showMinimized();
    });
    return bar;
}
