// On X the clipboard and the highlight of a program that has gone offer nothing: a paste of either
// into a text box (the paste keys, a middle click) is a paste of nothing, not a crash.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <csignal>

#include "look/PasteGuard.h"
#include "support/Desktop.h"
#include "support/TestHome.h"

namespace {

// Another program takes `selection` and goes without a word, as a program that crashes or is ended.
bool ownedByAProgramThatWent(const QString& selection) {
    QProcess owner;
    owner.start(QStringLiteral(PARLUNE_BINARY_DIR "/tests/support/clipowner/parlune_test_clipowner"),
                {selection, QStringLiteral("words")});
    if (!owner.waitForStarted(5000) || !owner.waitForReadyRead(10000) || owner.readLine() != "ready\n") return false;
    ::kill(pid_t(owner.processId()), SIGKILL);
    return owner.waitForFinished(5000);
}

TEST(PasteGuardDesktopTest, APasteFromAProgramThatWentIsAPasteOfNothing) {
    PasteGuard::install();
    ASSERT_TRUE(ownedByAProgramThatWent(QStringLiteral("CLIPBOARD")));
    ASSERT_TRUE(ownedByAProgramThatWent(QStringLiteral("PRIMARY")));
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("kept"));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(box.viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(box.toPlainText(), "kept");
}

}  // namespace
