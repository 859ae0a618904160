// The card of possibly misheard words: its chips and hints, the question each chip opens, when "Fix and
// learn" may be pressed, and what reaches the host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "correction/ui/BarSymbols.h"
#include "correction/ui/MisheardBox.h"

namespace {

class MisheardBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box = std::make_unique<MisheardBox>(
            QStringList{"teh", "Olama"}, QMap<QString, QString>{{"teh", "the"}},
            [this](const QString& heard, const QString& meant) { fixes << heard + "=" + meant; },
            [this](const QString& word) { dismissed << word; });
        box->resize(500, 200);
        box->show();
    }
    void TearDown() override { box.reset(); }
    QList<QPushButton*> chips() const { return box->findChildren<QPushButton*>("misheardChip"); }
    QWidget* question() const { return box->field() ? box->field()->window() : nullptr; }

    std::unique_ptr<MisheardBox> box;
    QStringList fixes, dismissed;
};

TEST_F(MisheardBoxTest, ChipsShowEachWordWithItsHint) {
    QStringList texts;
    for (QPushButton* chip : chips()) texts << chip->text();
    EXPECT_EQ(texts, QStringList({"teh  → the?", "Olama"}));
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->text(),
              "These may have been misheard. Click one to fix it (Parlune learns it), or play "
              "your voice to check.");
}

TEST_F(MisheardBoxTest, TheCardIsOutlinedInRedWithOutlinedChipsAndAMediumHeader) {
    QCoreApplication::processEvents();
    const QImage shot = box->grab().toImage();
    // The card's outline runs along its left edge, red and softened; the chips carry their own red one.
    auto reddish = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 140 && qBlue(c) < 140; };
    const int midY = shot.height() / 2;
    bool edge = false;
    for (int x = 0; x < 3; ++x) edge = edge || reddish(shot.pixel(x, midY));
    EXPECT_TRUE(edge);
    const QList<QWidget*> chipFrames = box->findChildren<QWidget*>("chip");
    ASSERT_EQ(chipFrames.size(), 2);
    const QImage chip = chipFrames[1]->grab().toImage();
    EXPECT_TRUE(reddish(chip.pixel(0, chip.height() / 2)));
    EXPECT_EQ(chipFrames[1]->layout()->contentsMargins(), QMargins(10, 4, 10, 4));
    EXPECT_EQ(chipFrames[1]->layout()->spacing(), 4);
    EXPECT_EQ(box->layout()->spacing(), 8);
    const QLabel* header = box->findChild<QLabel*>("misheardHeader");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->font().weight(), QFont::Medium);
    EXPECT_TRUE(box->findChild<SymbolMark*>());
    // The close mark is a painted symbol, not a letter.
    for (const QToolButton* close : box->findChildren<QToolButton*>()) {
        EXPECT_TRUE(close->text().isEmpty());
        EXPECT_FALSE(close->icon().isNull());
    }
}

TEST_F(MisheardBoxTest, TheQuestionOpensAnchoredUnderItsChip) {
    QCoreApplication::processEvents();  // the chips laid out
    for (QPushButton* pick : chips()) {
        const QWidget* chip = pick->parentWidget();
        const QPoint chipBottomLeft = chip->mapToGlobal(QPoint(0, chip->height()));
        pick->click();
        ASSERT_TRUE(question());
        // Within the few pixels a window frame may add.
        EXPECT_LE((question()->pos() - chipBottomLeft).manhattanLength(), 4)
            << question()->pos().x() << "," << question()->pos().y() << " for " << chipBottomLeft.x() << ","
            << chipBottomLeft.y();
        EXPECT_EQ(box->field()->width(), 220);
    }
}

TEST_F(MisheardBoxTest, AChipAsksWithItsHintAlreadyTyped) {
    QTest::mouseClick(chips()[0], Qt::LeftButton);
    ASSERT_NE(box->field(), nullptr);
    EXPECT_EQ(box->field()->text(), "the");
    EXPECT_EQ(box->field()->placeholderText(), "e.g. Ollama");
    EXPECT_TRUE(box->fixButton()->isEnabled());
    const QList<QLabel*> asked = question()->findChildren<QLabel*>();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0]->text(), "What did you say instead of “teh”?");

    // Another chip's question takes its place, with an empty field for a word without a hint.
    chips()[1]->click();
    ASSERT_NE(box->field(), nullptr);
    EXPECT_EQ(box->field()->text(), "");
    EXPECT_EQ(question()->findChildren<QLabel*>()[0]->text(), "What did you say instead of “Olama”?");
    box->edit("teh");
    EXPECT_EQ(box->field()->text(), "the");  // reset to the hint each time
}

TEST_F(MisheardBoxTest, FixAndLearnWaitsForAnAnswerAndTrimsItsSpacesAndTabs) {
    box->edit("Olama");
    QLineEdit* field = box->field();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(box->fixButton()->isEnabled());
    QTest::keyClicks(field, " \t ");
    EXPECT_FALSE(box->fixButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(fixes.isEmpty());
    EXPECT_TRUE(question()->isVisible());

    field->setText("\t Ollama  ");
    EXPECT_TRUE(box->fixButton()->isEnabled());
    QTest::mouseClick(box->fixButton(), Qt::LeftButton);
    EXPECT_EQ(fixes, QStringList{"Olama=Ollama"});
    EXPECT_FALSE(field->window()->isVisible());  // the question closes

    // Return in the field saves too.
    box->edit("teh");
    QTest::keyClick(box->field(), Qt::Key_Return);
    EXPECT_EQ(fixes, QStringList({"Olama=Ollama", "teh=the"}));
}

TEST_F(MisheardBoxTest, TheCloseButtonDismissesItsWord) {
    const QList<QToolButton*> closes = box->findChildren<QToolButton*>();
    ASSERT_EQ(closes.size(), 2);
    EXPECT_EQ(closes[1]->toolTip(), "It's right");
    QTest::mouseClick(closes[1], Qt::LeftButton);
    EXPECT_EQ(dismissed, QStringList{"Olama"});
    EXPECT_TRUE(fixes.isEmpty());
    EXPECT_EQ(box->words(), QStringList({"teh", "Olama"}));  // the host rebuilds the card
}

}  // namespace
