// The screen-word scan against the tests' own target application on the desktop rig: the names it
// shows are picked, its password field is never read, and a window of 20,000 elements is walked within
// the scan's bounds. And against a GTK text editor's body text.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "correction/Mirror.h"
#include "platform/Accessibility.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

namespace {

class ScreenWordsRig : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_NE(Desktop::current(), nullptr);
        target_ = Desktop::current()->target();
        ASSERT_NE(target_, nullptr) << Desktop::current()->error().toStdString();
        Accessibility::shared().setTimeout(5.0);  // a loaded machine is slow, not hung
        ASSERT_TRUE(
            target_->set(QStringLiteral("box"), QStringLiteral("Hi Sarah, the Acme Corp rollout starts next week")));
        ASSERT_TRUE(target_->set(QStringLiteral("password"), QStringLiteral("Hunter2 Zanzibarish Quixotrel")));
        ASSERT_TRUE(target_->send(QStringLiteral("activate")));
    }
    // Scans until the target's window answers with terms (its accessibility appears shortly after start).
    MirrorScan scanTarget() {
        MirrorScan scan;
        Desktop::waitFor([&] {
            scan = Mirror::scan(target_->pid(), {});
            return !scan.terms.isEmpty();
        });
        return scan;
    }
    static void expectNoSecret(const MirrorScan& scan) {
        for (const char* secret : {"Hunter2", "Zanzibarish", "Quixotrel"}) {
            for (const QString& w : scan.words()) EXPECT_FALSE(w.contains(secret)) << secret;
            for (const QString& w : scan.pool) EXPECT_FALSE(w.contains(secret)) << secret;
        }
    }
    TargetApp* target_ = nullptr;
};

}  // namespace

TEST_F(ScreenWordsRig, NamesInTheWindowArePickedAndThePasswordIsNeverRead) {
    const MirrorScan scan = scanTarget();
    const QStringList words = scan.words();
    for (const char* name : {"Sarah", "Acme", "Corp", "Acme Corp"}) EXPECT_TRUE(words.contains(name)) << name;
    expectNoSecret(scan);
    EXPECT_TRUE(scan.window);
    // The box's words can be placed on the screen through its text.
    bool placed = false;
    for (const MirrorTerm& t : scan.terms) placed = placed || !t.rects.isEmpty();
    EXPECT_TRUE(placed);
    const QStringList lines = TestHome::logLinesStarting("mirror: ");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                R"(^mirror: \d+ pieces of text, \d+ words picked, \d+ in the sounds-like pool \(\d+ placed on screen\) in \d+ ms$)"))
            .match(lines.last())
            .hasMatch())
        << lines.last().toStdString();
}

TEST_F(ScreenWordsRig, AWindowOfTwentyThousandElementsIsWalkedWithinItsBounds) {
    ASSERT_TRUE(target_->send(QStringLiteral("crowd 100 200")));
    const MirrorScan scan = scanTarget();
    EXPECT_TRUE(scan.words().contains("Acme Corp"));
    expectNoSecret(scan);
    const QString line = TestHome::logLinesStarting("mirror: ").last();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(^mirror: (\d+) pieces of text)")).match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    EXPECT_LT(m.captured(1).toInt(), Mirror::kElements);
    ASSERT_TRUE(target_->send(QStringLiteral("crowd 0 0")));
}

// Body text of a GTK text view, as a text editor people use shows it (mousepad on a file).
using ScreenWordsGtkRig = HomeTest;

TEST_F(ScreenWordsGtkRig, TheBodyTextOfAGtkTextViewGivesItsNames) {
    Desktop* desktop = Desktop::current();
    ASSERT_NE(desktop, nullptr);
    Accessibility::shared().setTimeout(5.0);
    const QString file = QDir(TestHome::root()).filePath(QStringLiteral("letter.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Hi Sarah, the Acme Corp rollout starts next week\n");
    out.close();
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GNOME_ACCESSIBILITY", "1");
    env.remove("NO_AT_BRIDGE");
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral("mousepad"), {file});
    ASSERT_TRUE(editor.waitForStarted(30000));
    MirrorScan scan;
    Desktop::waitFor(
        [&] {
            if (desktop->activePid() != editor.processId()) desktop->activate(editor.processId());
            scan = Mirror::scan(editor.processId(), {});
            return scan.words().contains(QStringLiteral("Sarah"));
        },
        60000);
    const QStringList words = scan.words();
    for (const char* name : {"Sarah", "Acme"})
        EXPECT_TRUE(words.contains(name)) << name << ": " << words.join(", ").toStdString();
    editor.kill();
    editor.waitForFinished(10000);
}
