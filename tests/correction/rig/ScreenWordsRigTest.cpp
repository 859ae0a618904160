// The screen-word scan against the tests' own target application on the desktop rig: the names it
// shows are picked, its password field is never read, and a window of 20,000 elements is walked within
// the scan's bounds. And against programs people use: GTK 3 (read through the Collection question) and
// GTK 4.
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

// The target (Qt) answers no Collection question: its window is walked, and still gives its names.
TEST_F(ScreenWordsRig, AProgramWithoutTheCollectionQuestionIsWalked) {
    const MirrorScan scan = scanTarget();
    EXPECT_TRUE(scan.words().contains("Acme Corp"));
    const AxRef window = Accessibility::shared().activeWindow(target_->pid());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->readableDescendants(Mirror::kElements), std::nullopt);
}

// Programs people use, started on the rig with their accessibility on; each is scanned until `word` is seen.
class ScreenWordsProgramRig : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        desktop_ = Desktop::current();
        ASSERT_NE(desktop_, nullptr);
        Accessibility::shared().setTimeout(5.0);
    }
    void TearDown() override {
        program_.kill();
        program_.waitForFinished(10000);
        HomeTest::TearDown();
    }
    void start(const QString& program, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("GNOME_ACCESSIBILITY", "1");
        env.remove("NO_AT_BRIDGE");
        env.insert("GSK_RENDERER", "cairo");  // GTK 4 draws without GL: the rig's X server has none
        program_.setProcessEnvironment(env);
        program_.start(program, args);
        ASSERT_TRUE(program_.waitForStarted(30000));
    }
    MirrorScan scanUntil(const QString& word) {
        MirrorScan scan;
        Desktop::waitFor(
            [&] {
                if (desktop_->activePid() != program_.processId()) desktop_->activate(program_.processId());
                scan = Mirror::scan(program_.processId(), {});
                return scan.words().contains(word);
            },
            60000);
        return scan;
    }
    // Whether the program's window answers the Collection question with the texts on it.
    bool answersCollection() {
        const AxRef window = Accessibility::shared().activeWindow(program_.processId());
        if (!window) return false;
        const std::optional<QList<AxRef>> found = window->readableDescendants(Mirror::kElements);
        return found && !found->isEmpty();
    }
    QString letter(const char* text) {
        const QString file = QDir(TestHome::root()).filePath(QStringLiteral("letter.txt"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        return file;
    }
    Desktop* desktop_ = nullptr;
    QProcess program_;
};

// Body text of a GTK 3 text view, as a text editor people use shows it (mousepad on a file), read through
// the Collection question.
TEST_F(ScreenWordsProgramRig, TheBodyTextOfAGtkTextViewGivesItsNames) {
    start(QStringLiteral("mousepad"), {letter("Hi Sarah, the Acme Corp rollout starts next week\n")});
    const MirrorScan scan = scanUntil(QStringLiteral("Sarah"));
    const QStringList words = scan.words();
    for (const char* name : {"Sarah", "Acme"})
        EXPECT_TRUE(words.contains(name)) << name << ": " << words.join(", ").toStdString();
    EXPECT_TRUE(answersCollection());
}

// A GTK 3 dialog with a hidden entry: its label's names are read, the entry's text never.
TEST_F(ScreenWordsProgramRig, AGtkDialogsHiddenEntryIsNeverRead) {
    start(QStringLiteral("zenity"),
          {"--entry", "--hide-text", "--title=Sign in", "--text=Hi Sarah, the Acme Corp rollout starts next week",
           "--entry-text=Zanzibarish Quixotrel"});
    const MirrorScan scan = scanUntil(QStringLiteral("Sarah"));
    EXPECT_TRUE(scan.words().contains("Acme Corp")) << scan.words().join(", ").toStdString();
    for (const char* secret : {"Zanzibarish", "Quixotrel"}) {
        for (const QString& w : scan.words()) EXPECT_FALSE(w.contains(secret)) << secret;
        for (const QString& w : scan.pool) EXPECT_FALSE(w.contains(secret)) << secret;
    }
    EXPECT_TRUE(answersCollection());
}

// A GTK 4 text editor's body text (gnome-text-editor on a file).
TEST_F(ScreenWordsProgramRig, TheBodyTextOfAGtk4EditorGivesItsNames) {
    start(QStringLiteral("gnome-text-editor"),
          {"--standalone", letter("Hi Sarah, the Acme Corp rollout starts next week\n")});
    const MirrorScan scan = scanUntil(QStringLiteral("Sarah"));
    EXPECT_TRUE(scan.words().contains("Acme Corp")) << scan.words().join(", ").toStdString();
}
