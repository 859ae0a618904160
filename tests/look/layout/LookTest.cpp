// What the pages' controls look like where a wrong colour hides them: symbols on filled buttons, the
// segmented tabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "meetings/ui/MeetingsPane.h"
#include "pill/PillTour.h"
#include "pill/ui/PillTourControls.h"
#include "screenrec/ScreenRecorder.h"
#include "screenrec/ui/RecChooser.h"
#include "screenrec/ui/RecordingsPane.h"
#include "support/TestHome.h"
#include "window/ui/MainView.h"
#include "window/ui/MainWindow.h"
#include "window/ui/Sidebar.h"
#include "window/ui/YourWordsPane.h"

namespace {

using LookTest = HomeTest;

// The colours a picture is drawn in, where it is drawn (nearly opaque pixels).
QList<QColor> inked(const QPixmap& picture) {
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QList<QColor> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200) out << c;
        }
    return out;
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

void expectDrawnIn(const QPixmap& picture, const QColor& colour, const char* what) {
    const QList<QColor> ink = inked(picture);
    ASSERT_FALSE(ink.isEmpty()) << what << ": nothing drawn";
    for (const QColor& c : ink) ASSERT_TRUE(near(c, colour)) << what << ": drawn in " << c.name().toStdString();
}

QPushButton* button(QWidget& page, const QString& text) {
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST_F(LookTest, SymbolsOnFilledButtonsTakeTheButtonsWhiteText) {
    MeetingsPane meetings;
    RecordingsPane recordings;
    PillTourControls tour(PillTour::shared());
    const std::pair<QWidget*, const char*> cases[] = {
        {&meetings, "Start"}, {&recordings, "Record the screen"}, {&tour, "Open the pill"}};
    for (const auto& [page, text] : cases) {
        QPushButton* b = button(*page, QString::fromUtf8(text));
        ASSERT_NE(b, nullptr) << text;
        expectDrawnIn(b->icon().pixmap(16, 16), Qt::white, text);
    }
}

TEST_F(LookTest, TheRecordingChoosersSymbolTakesItsTitlesColour) {
    RecChooser chooser(ScreenRecorder::shared());
    auto* symbol = chooser.findChild<QLabel*>(QStringLiteral("headerSymbol"));
    ASSERT_NE(symbol, nullptr);
    expectDrawnIn(symbol->pixmap(), TextLook::primary(&chooser), "chooser header");
}

TEST_F(LookTest, TheYourWordsTabsAreOneSegmentedSwitch) {
    YourWordsPane page;
    page.resize(900, 600);
    page.show();
    QApplication::processEvents();
    const QList<QAbstractButton*> tabs = page.tabs()->buttons();
    ASSERT_EQ(tabs.size(), 2);
    // The chosen segment is filled with the accent, the other with the card colour, and they touch.
    const auto fill = [](QAbstractButton* b) { return b->grab().toImage().pixelColor(b->width() / 2, 3); };
    EXPECT_TRUE(near(fill(tabs[0]), Theme::accent().resolve())) << fill(tabs[0]).name().toStdString();
    EXPECT_TRUE(near(fill(tabs[1]), Theme::card().resolve())) << fill(tabs[1]).name().toStdString();
    EXPECT_EQ(tabs[0]->geometry().right() + 1, tabs[1]->geometry().left());
    tabs[1]->click();
    EXPECT_TRUE(near(fill(tabs[1]), Theme::accent().resolve()));
    EXPECT_FALSE(near(fill(tabs[0]), Theme::accent().resolve()));
}

// What grows with a larger font keeps the designed sizes at the desktop's own font.
TEST_F(LookTest, TheWindowAndTheChooserKeepTheirDesignedSizesAtTheDesktopFontAndGrowWithALargerOne) {
    const QFont desktop = QApplication::font();
    int sidebar = 0;
    {
        MainView view;
        sidebar = view.sidebar()->width();
        EXPECT_GE(sidebar, Sidebar::designWidth);
        EXPECT_EQ(view.minimumSize(), QSize(MainView::minWidth, MainView::minHeight));
        RecChooser chooser(ScreenRecorder::shared());
        EXPECT_EQ(chooser.size(), QSize(460, 520));
    }
    QFont larger = desktop;
    larger.setPointSizeF(TextLook::standardPoints * 1.5);
    QApplication::setFont(larger);
    {
        MainView view;
        EXPECT_GT(view.sidebar()->width(), sidebar);
        // The height stays: a sidebar taller than the window scrolls, its last row reachable.
        EXPECT_EQ(view.minimumHeight(), MainView::minHeight);
        view.resize(MainView::minWidth, MainView::minHeight);
        view.show();
        QApplication::processEvents();
        auto* scroll = view.findChild<QScrollArea*>("sidebarScroll");
        ASSERT_NE(scroll, nullptr);
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        EXPECT_GE(scroll->viewport()->width(), view.sidebar()->width());
        RecChooser chooser(ScreenRecorder::shared());
        EXPECT_GT(chooser.width(), 460);
    }
    QApplication::setFont(desktop);
}

// The window opens on its screen and keeps its designed least height at a larger font too (the sidebar
// scrolls), so an 800-high screen holds it.
TEST_F(LookTest, TheWindowOpensInsideItsScreen) {
    const QFont desktop = QApplication::font();
    QFont larger = desktop;
    larger.setPointSizeF(TextLook::standardPoints * 1.25);
    QApplication::setFont(larger);
    {
        MainWindow window;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Never at a negative place, and no taller at the least than the window is designed.
        EXPECT_TRUE(area.contains(window.geometry().topLeft())) << window.x() << "," << window.y();
        EXPECT_LE(window.minimumSizeHint().height(), MainView::minHeight);
    }
    QApplication::setFont(desktop);
}

}  // namespace
