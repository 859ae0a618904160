// A paste into a text box from a clipboard that offers nothing (its owner gone) is a paste of nothing;
// a paste of text still pastes. Qt 6.4's text boxes would crash on the first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "look/PasteGuard.h"

namespace {

class PasteGuardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PasteGuard::install(); }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
};

template <typename Box>
QString pasted(const std::function<void(QWidget&)>& paste) {
    Box box;
    box.setPlainText(QStringLiteral("kept"));
    box.show();
    paste(box);
    return box.toPlainText();
}

TEST_F(PasteGuardTest, TheKeysPasteTextAndNothingFromAClipboardThatOffersNothing) {
    const auto keys = [](QWidget& box) {
        QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier);
    };
    QGuiApplication::clipboard()->setMimeData(new QMimeData);  // formats: none
    EXPECT_EQ(pasted<QPlainTextEdit>(keys), "kept");
    EXPECT_EQ(pasted<QTextEdit>(keys), "kept");
    QGuiApplication::clipboard()->setText(QStringLiteral(" more"));
    EXPECT_EQ(pasted<QPlainTextEdit>(keys), "kept more more");
    EXPECT_EQ(pasted<QTextEdit>(keys), "kept more more");
}

}  // namespace
