#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include "core/CaptureStore.h"
#include "core/Settings.h"
#include "core/WordStore.h"
#include "look/PageBits.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "texttools/ui/PlainPaste.h"
#include "window/ui/MetricsPane.h"
#include "window/ui/PlaceholderPage.h"
#include "window/ui/YourWordsPane.h"

namespace {

class OtherPagesTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        Settings::shared().resetForTests();
        const QString root = TestHome::root();
        store = std::make_unique<CaptureStore>(root + "/captures.json", root + "/history.md", root + "/audio");
        words = std::make_unique<WordStore>(root + "/words.json");
        for (const Word& w : words->words()) words->remove(w.word);  // no starter words
    }
    void TearDown() override { CaptureStore::waitForWrites(); }
    ManualClock clock{QDateTime(QDate(2026, 3, 12), QTime(15, 0)).toUTC()};
    std::unique_ptr<CaptureStore> store;
    std::unique_ptr<WordStore> words;
};

TEST_F(OtherPagesTest, WordsItKnowsAddsSortsAndRemoves) {
    words->teach("Paris");
    WordsPane pane(*words);
    pane.show();
    EXPECT_FALSE(pane.addButton()->isEnabled());
    pane.spelling()->setText("  \t ");
    EXPECT_FALSE(pane.addButton()->isEnabled());
    pane.spelling()->setText("paris");
    pane.heardAs()->setText("Pear Is");
    pane.addButton()->click();
    pane.spelling()->setText("zoo");
    pane.addButton()->click();
    pane.spelling()->setText("apple");
    pane.addButton()->click();
    pane.spelling()->setText("Zebra");
    QTest::keyClick(pane.spelling(), Qt::Key_Return);  // Return does not add
    pane.addButton()->click();
    EXPECT_TRUE(pane.spelling()->text().isEmpty());
    EXPECT_TRUE(pane.heardAs()->text().isEmpty());
    const QList<QPair<QString, QString>> expected = {
        {"apple", ""}, {"Paris", "was heard as \"pear is\""}, {"Zebra", ""}, {"zoo", ""}};
    EXPECT_EQ(pane.rows(), expected);
    pane.spelling()->setText("the");  // an everyday word: refused, fields cleared all the same
    pane.addButton()->click();
    EXPECT_TRUE(pane.spelling()->text().isEmpty());
    EXPECT_EQ(pane.rows().size(), 4);
    pane.remove("zoo");
    EXPECT_EQ(pane.rows().size(), 3);
}

TEST_F(OtherPagesTest, YourWordsKeepsItsTabInTheSettings) {
    YourWordsPane page(*words);
    EXPECT_NE(qobject_cast<WordsPane*>(page.content()), nullptr);
    QAbstractButton* grow = page.tabs()->buttons()[1];
    // A screen reader hears page tabs, the chosen one selected.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(grow);
    EXPECT_EQ(heard->role(), QAccessible::PageTab);
    EXPECT_FALSE(heard->state().selected);
    EXPECT_FALSE(heard->text(QAccessible::Name).isEmpty());
    grow->click();
    EXPECT_TRUE(heard->state().selected);
    EXPECT_EQ(Settings::shared().string("yourWordsTab"), "grow");
    EXPECT_EQ(qobject_cast<WordsPane*>(page.content()), nullptr);
    Settings::shared().set("yourWordsTab", "odd");
    YourWordsPane other(*words);
    EXPECT_EQ(qobject_cast<WordsPane*>(other.content()), nullptr);
    for (QAbstractButton* b : other.tabs()->buttons()) EXPECT_FALSE(b->isChecked());
}

TEST_F(OtherPagesTest, MetricsShowTheFiguresAndFollowTheRange) {
    Capture c;
    c.id = QUuid::createUuid();
    c.at = clock.now();
    c.app = "Notes";
    c.text = QString("w ").repeated(400).trimmed();
    c.raw = c.text;
    c.mode = "groom";
    c.seconds = 300;
    store->add(c);
    MetricsPane page(*store);
    EXPECT_EQ(page.tileValues(), QStringList({"400", "1", "5 min", "5 min", "400", "80", "400", "1 day"}));
    EXPECT_EQ(page.dayBars(), 14);
    EXPECT_EQ(page.dayLabels().size(), 7);
    page.setRange(90);
    EXPECT_EQ(page.dayBars(), 90);
    EXPECT_EQ(page.dayLabels().size(), 7);  // every 14 days, counted back from today
    EXPECT_EQ(page.appsShown(), QStringList{"Notes"});
    store->remove(c.id);
    EXPECT_EQ(page.tileValues(), QStringList({"0", "0", "0s", "0s", "0", "–", "0", "0 days"}));
    EXPECT_TRUE(page.appsShown().isEmpty());
}

TEST_F(OtherPagesTest, PlainPasteMakesEditableEditorsOfItsWindowPlain) {
    QWidget window;
    auto* editable = new QTextEdit(&window);
    editable->setHtml("<span style='background:yellow;color:red'>marked</span> text");
    auto* readOnly = new QTextEdit(&window);
    readOnly->setHtml("<b>bold</b>");
    readOnly->setReadOnly(true);
    auto* finder = new PlainPaste(&window);
    finder->fix();
    EXPECT_FALSE(editable->acceptRichText());
    EXPECT_EQ(editable->toPlainText(), "marked text");
    QTextCursor cursor(editable->document());
    cursor.setPosition(2);
    EXPECT_FALSE(cursor.charFormat().hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(cursor.charFormat().foreground().color(), editable->palette().color(QPalette::Text));
    EXPECT_TRUE(readOnly->acceptRichText());

    // Turned back to rich text, it is made plain again by the next run.
    editable->setAcceptRichText(true);
    finder->fix();
    EXPECT_FALSE(editable->acceptRichText());

    PlainPaste alone;
    alone.fix();  // in no window of its own: nothing to do
}

TEST_F(OtherPagesTest, TooltipsShowArchiveTextAsItStands) {
    const QString text = "May be misheard: <b>Kwor</b>, a & b";
    ASSERT_TRUE(Qt::mightBeRichText(text));  // shown as it is, a tooltip would draw bold
    QTextDocument shown;
    shown.setHtml(PageBits::plainTip(text));
    EXPECT_EQ(shown.toPlainText(), text);
}

}  // namespace
