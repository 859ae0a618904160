// Keyboard users see where they are: every control of every page that Tab reaches looks different while
// it has the focus (a ring, a frame, a text cursor), whether Qt's style draws it or the control paints
// itself.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "window/Pane.h"
#include "window/ui/MainView.h"

namespace {

class FocusShownTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        Clock::setShared(&clock);
    }
    void TearDown() override { Clock::setShared(nullptr); }

    // The controls of `root` that Tab stops at: shown, enabled and taking tab focus.
    static QList<QWidget*> tabStops(QWidget* root) {
        QList<QWidget*> stops;
        for (QWidget* widget : root->findChildren<QWidget*>())
            if (widget->isVisibleTo(root) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
                widget->width() > 0 && widget->height() > 0 && !widget->focusProxy())
                stops << widget;
        return stops;
    }

    ManualClock clock;
};

TEST_F(FocusShownTest, EveryControlOfEveryPageShowsItsFocus) {
    MainView view;
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // As after a Tab: the style draws its focus frames only once the keyboard has moved the focus.
    view.setAttribute(Qt::WA_KeyboardFocusChange);
    int checked = 0;
    for (Pane pane : Panes::all()) {
        view.setPane(pane);
        QApplication::processEvents();
        for (QWidget* control : tabStops(&view)) {
            const QString name = Panes::raw(pane) + QStringLiteral(": ") +
                                 QString::fromLatin1(control->metaObject()->className()) + QStringLiteral(" ") +
                                 control->objectName() + QStringLiteral(" ") + control->accessibleName() +
                                 (qobject_cast<QAbstractButton*>(control)
                                      ? QStringLiteral(" ") + qobject_cast<QAbstractButton*>(control)->text()
                                      : QString());
            SCOPED_TRACE(name.toStdString());
            view.setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            const QImage plain = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(control->hasFocus());
            EXPECT_NE(control->grab().toImage(), plain);
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}

// A screen reader names every control it reaches (a placeholder or a switch's word is no name), and
// hears a switch as a check box with its state.
TEST_F(FocusShownTest, EveryControlOfEveryPageHasANameAndTheRoleItShows) {
    MainView view;
    view.show();
    QStringList faults;
    int heardCount = 0;
    for (Pane pane : Panes::all()) {
        view.setPane(pane);
        QApplication::processEvents();
        for (QWidget* control : tabStops(&view)) {
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(control);
            if (!heard) continue;
            ++heardCount;
            const QString where = Panes::raw(pane) + QStringLiteral(": ") +
                                  QString::fromLatin1(control->metaObject()->className()) + QStringLiteral(" ") +
                                  control->objectName();
            // A combo box is named on this desktop by its own name: the bridge reports its current item.
            const QString name = (qobject_cast<QComboBox*>(control) ? control->accessibleName()
                                                                    : heard->text(QAccessible::Name))
                                     .trimmed();
            if (name.isEmpty() || name == QLatin1String("On") || name == QLatin1String("Off"))
                faults << where + QStringLiteral(" has no name");
            const auto* button = qobject_cast<QAbstractButton*>(control);
            if (button && button->isCheckable() && heard->role() != QAccessible::PageTab && !heard->state().checkable)
                faults << where + QStringLiteral(" \"") + name + QStringLiteral("\" is not heard as checkable");
        }
    }
    EXPECT_GT(heardCount, 20);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
