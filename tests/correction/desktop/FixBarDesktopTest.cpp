// The fix bar on the desktop rig: it comes up over the application in front without taking its focus,
// a click on it reaches its row, and that click is not counted as the user's input elsewhere.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QWindow>

#include "correction/InPlaceFix.h"
#include "correction/KeepStore.h"
#include "correction/ui/FixBarWindow.h"
#include "correction/ui/FixChooserView.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/XDriver.h"

namespace {

TEST(FixBarDesktopTest, AClickOnTheBarPicksWithoutTakingTheFocusOrCountingAsOutsideInput) {
    TestHome::renew();
    KeepStore::resetForTests();
    InPlaceFix::resetForTests();
    Desktop* desktop = Desktop::current();
    ASSERT_NE(desktop, nullptr);
    TargetApp* target = desktop->target();
    ASSERT_NE(target, nullptr) << desktop->error().toStdString();
    ASSERT_TRUE(Desktop::waitFor([&] { return desktop->activePid() == target->pid(); }));
    InPlaceFix::startWatching();

    FixChooser bar(FixBarWindow::factory());
    std::optional<QString> picked;
    const FixOffer offer = FixOffer::make("olama", "olama", {"Ollama"});
    bar.targetPID = target->pid();
    bar.watchConversation();
    bar.show({offer},
             [&](const FixOffer&, const std::optional<QString>& option, std::function<void(FixOffer::State)> done) {
                 picked = option;
                 done(option ? FixOffer::State::fixed(*option) : FixOffer::State::kept());
             });
    auto* window = static_cast<FixBarWindow*>(bar.panel());
    QAbstractButton* button = nullptr;
    ASSERT_TRUE(Desktop::waitFor([&] {
        QCoreApplication::processEvents();
        for (auto* b : window->view()->findChildren<QAbstractButton*>("option"))
            if (b->isVisibleTo(window) && b->text() == "Ollama") button = b;
        return window->isVisible() && button && window->windowHandle() && window->windowHandle()->isExposed();
    }));
    EXPECT_EQ(desktop->activePid(), target->pid());  // shown without taking the focus

    const QPoint at = button->mapToGlobal(button->rect().center());
    ASSERT_TRUE(XDriver::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    EXPECT_TRUE(Desktop::waitFor([&] {
        QCoreApplication::processEvents();
        return picked.has_value();
    }));
    EXPECT_EQ(picked, QString("Ollama"));
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop->activePid(), target->pid());
    EXPECT_FALSE(InPlaceFix::lastOutsideInput().isValid());  // a click on our own bar is not the user's elsewhere
    InPlaceFix::resetForTests();
}

}  // namespace
