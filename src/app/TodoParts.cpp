#include "app/TodoParts.h"

#include <QPointer>

#include "app/AppDelegate.h"
#include "input/Hotkey.h"
#include "pill/Arsenal.h"
#include "pill/ui/ArsenalView.h"
#include "todos/TodoStore.h"
#include "todos/ui/TodayCard.h"
#include "todos/ui/TodoPad.h"

Notepad::Notepad(AppDelegate& app) : app_(app) {
    ArsenalView::makeTodayCard = [](Arsenal& tray, QWidget* parent) {
        return new TodayCard(
            TodoStore::shared(), [&tray] { tray.openToday(); }, parent);
    };
}

void Notepad::openToday(bool activate) {
    TodoPadModel& model = TodoPad::shared().model();
    QPointer<AppDelegate> app(&app_);
    model.onBack = [app] {
        if (app) app->openArsenal();
    };
    model.onTalk = [app, &model] {
        if (!app) return;
        model.setListening(app->run().state() == RunState::State::idle);
        app->talkButton();
    };
    TodoPad::shared().open(app_.hotkey().key().name(), activate);
}

bool Notepad::take(const QString& text) { return TodoPad::shared().take(text); }

TodoPadSeam::GiveWay Notepad::giveWayToMenu() {
    const TodoPad::GiveWay gave = TodoPad::shared().giveWayToMenu();
    return {gave.closed, gave.previous};
}
