// Proofread and Crux on a highlight in the tests' target program, through the real parlune program on
// the desktop rig, its tool shortcuts, and the stand-in engine.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMap>
#include <QRect>

#include "core/Capture.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/StandInOllama.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

// A missing or undecodable file counts as no captures, so a test can poll this before the program
// has written its archive.
QList<Capture> captures() {
    const std::optional<QByteArray> bytes = Files::read(Paths::captures());
    if (!bytes) return {};
    return CaptureFile::decode(*bytes).value_or(QList<Capture>());
}

// Searches the log as one text. Callers put a space in front or a newline at the end of the part
// to tie it to the start of a message or the end of a line.
bool logHas(const QString& part) { return ParluneApp::logText().contains(part); }

// The program runs as a process of its own and is watched from outside, through its log, its
// archive, its windows and the target's state. Each test queues the engine's replies, calls
// launch(), highlights text in the target and then presses a real shortcut.
class TextToolsDesktopTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = Desktop::current();
        ASSERT_TRUE(rig) << "no desktop rig";
        // Ctrl+Alt+P proofreads and Ctrl+Alt+T sums up; a finished crux stays in its panel.
        Settings::shared().set("setupDone", true);
        Settings::shared().set("toolKeysV5", true);  // stored shortcuts of this version are kept
        // The last field is the letter that the tests press together with Ctrl and Alt.
        Settings::shared().set("toolKey.proofread", "custom|786432|35|P");
        Settings::shared().set("toolKey.crux", "custom|786432|17|T");
        Settings::shared().set("toolOpensApp", false);
        // Written out now because another process reads these settings when it starts.
        Settings::shared().sync();
    }

    // Starts the program and returns with the target in front and its box focused. Settings and
    // replies have to be in place before the call.
    void launch() {
        QProcessEnvironment env;
        // Makes Qt turn on its accessibility support even when no assistive tool has asked for it.
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("PARLUNE_ENGINE", "ollama");
        env.insert("PARLUNE_OLLAMA_BASE", ollama.base());
        ASSERT_TRUE(parlune.start(env, true)) << ParluneApp::logText().toStdString();
        ASSERT_TRUE(ParluneApp::waitForLine(QStringLiteral("launch: Parlune started"), 60));
        // The main window comes forward at launch (its raise is repeated once); then the target takes the front.
        ASSERT_TRUE(waitServing([&] { return rig->activePid() == parlune.pid(); }, 30));
        // Waits for the raise to be logged as well, so that it is less likely to take the front
        // back from the target later.
        ASSERT_TRUE(waitServing([] { return logHas(" bring forward Parlune: "); }, 30));
        target = rig->target();
        ASSERT_TRUE(target) << rig->error().toStdString();
        ASSERT_TRUE(waitServing(
            [&] {
                // Asked again on every poll, because a late raise of the main window can undo an
                // earlier activation.
                if (rig->activePid() != target->pid()) rig->activate(target->pid());
                // Being in front is not enough: the shortcut acts on the highlight, so the box
                // must have the focus too.
                return rig->activePid() == target->pid() && target->state().focus == QLatin1String("box");
            },
            60));
    }

    // The box holds `text`, all of it highlighted.
    void highlight(const QString& text) {
        ASSERT_TRUE(target->set(QStringLiteral("box"), text));
        // The end is the text's length, so 23 characters give "select 0 23".
        ASSERT_TRUE(target->send(QStringLiteral("select 0 %1").arg(text.size())));
        // The target applies the selection in its own time. A shortcut pressed before that would
        // find nothing highlighted.
        ASSERT_TRUE(target->waitFor([&](const TargetState& s) { return s.selectionEnd == text.size(); }));
    }

    // The Crux panel's window: x, y, width and height, or none while it is not shown.
    std::optional<QRect> cruxWindow() {
        QByteArray out;
        // The anchors keep out windows that merely have Crux in their title. xdotool's search
        // fails when nothing matches, which is how a panel that is not shown becomes none.
        if (rig->run("xdotool", {"search", "--onlyvisible", "--name", "^Crux$", "getwindowgeometry", "--shell"},
                     &out) != 0)
            return std::nullopt;
        QMap<QString, int> v;
        for (const QByteArray& line : out.split('\n')) {
            // The output has one KEY=VALUE pair to a line: "WIDTH=400" stores 400 under WIDTH.
            // Lines of another shape are skipped.
            const QList<QByteArray> kv = line.split('=');
            if (kv.size() == 2) v[QString::fromLatin1(kv[0])] = kv[1].toInt();
        }
        // Looking up a missing key in the map would give 0, so output without a width must not
        // pass as a rectangle.
        if (!v.contains("WIDTH")) return std::nullopt;
        return QRect(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]);
    }

    // The engine's answer for a crux, as JSON text. In the archived text tldr follows "TL;DR:",
    // points get a bullet and actions are listed under "To do:" with a box.
    static QString notesReply() {
        return QString::fromStdString(nlohmann::json({{"tldr", "Lunch moved to Friday."},
                                                      {"points", {"Noon at the cafe"}},
                                                      {"actions", {"Reply by Thursday"}}})
                                          .dump());
    }

    Desktop* rig = nullptr;
    TargetApp* target = nullptr;
    // Declared before the program, so it is destroyed after it and the engine's address outlives
    // the process that uses it.
    StandInOllama ollama;
    ParluneApp parlune;
};

TEST_F(TextToolsDesktopTest, ProofreadReplacesTheHighlightInPlace) {
    ollama.replies({QString::fromStdString(nlohmann::json({{"text", "The cat sat on the mat."}}).dump())});
    launch();
    highlight(QStringLiteral("Teh cat sat on the mat."));
    ASSERT_TRUE(XDriver::xdotool({"key", "ctrl+alt+p"}));
    ASSERT_TRUE(waitServing([] { return logHas(" Ctrl + Alt + P pressed\n"); }, 30))
        << ParluneApp::logText().toStdString();
    // This wait takes milliseconds, while waitServing takes seconds, so both allow 30 seconds.
    ASSERT_TRUE(
        target->waitFor([](const TargetState& s) { return s.box == QLatin1String("The cat sat on the mat."); }, 30000))
        << "box: " << target->state().box.toStdString() << "\n"
        << ParluneApp::logText().toStdString();
    // The highlight has 23 characters, and "Teh" to "The" is the one fix.
    EXPECT_TRUE(logHas(" proofread 23 chars, 1 fixes, ")) << ParluneApp::logText().toStdString();
    EXPECT_EQ(rig->activePid(), target->pid());
    // The archive may be written after the box has changed, so it is waited for separately.
    ASSERT_TRUE(waitServing([] { return !captures().isEmpty(); }, 15));
    const Capture kept = captures().first();
    EXPECT_EQ(kept.mode, QStringLiteral("proofread"));
    EXPECT_EQ(kept.raw, QStringLiteral("Teh cat sat on the mat."));
    EXPECT_EQ(kept.typed, QStringLiteral("The cat sat on the mat."));
}

TEST_F(TextToolsDesktopTest, CruxShowsItsPanelWhileTheTargetStaysActiveAndCopiesThePlainText) {
    ollama.replies({notesReply()});
    launch();
    highlight(QStringLiteral("Lunch is now on Friday at noon at the cafe. Please reply by Thursday."));
    ASSERT_TRUE(XDriver::xdotool({"key", "ctrl+alt+t"}));
    ASSERT_TRUE(waitServing([] { return logHas(" crux 14 words, "); }, 30)) << ParluneApp::logText().toStdString();
    std::optional<QRect> panel;
    // The panel can be found before its result has filled it, so the wait goes on until it is
    // taller than 120. The assignment keeps the last geometry for the checks and the click below.
    ASSERT_TRUE(waitServing([&] { return (panel = cruxWindow()).has_value() && panel->height() > 120; }, 15));
    // The top right of the 1280-wide screen, and the program in front keeps the focus.
    EXPECT_EQ(panel->right(), 1280 - 24 - 1);
    // QRect's right() is x + width - 1. With a right edge of 1255 and a width of 400, the panel
    // starts at x = 856.
    EXPECT_EQ(panel->width(), 400);
    EXPECT_EQ(rig->activePid(), target->pid());
    EXPECT_EQ(target->state().focus, QStringLiteral("box"));
    ASSERT_TRUE(waitServing([] { return !captures().isEmpty(); }, 15));
    EXPECT_EQ(captures().first().mode, QStringLiteral("crux"));
    EXPECT_EQ(captures().first().text,
              QStringLiteral("TL;DR: Lunch moved to Friday.\n\n• Noon at the cafe\n\nTo do:\n☐ Reply by Thursday\n"));

    // Copy sits at the start of the footer, 18 in from the panel's bottom left.
    const int x = panel->x() + 18 + 20, y = panel->y() + panel->height() - 18 - 12;
    // The offsets of 20 and 12 move the pointer from the footer's corner into the button, so a
    // panel at x = 856 is clicked at 894. A real click also shows whether using the panel takes
    // the focus from the target.
    ASSERT_TRUE(XDriver::xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"}));
    std::optional<QString> copied;
    ASSERT_TRUE(waitServing(
        [&] {
            // Kept outside the lambda so that a failure can print what the clipboard last held.
            copied = rig->clipboardText();
            return copied && copied->contains("Lunch moved to Friday.");
        },
        15))
        << (copied ? copied->toStdString() : "nothing");
    EXPECT_TRUE(copied->contains("Reply by Thursday"));
    EXPECT_EQ(rig->activePid(), target->pid());
}

TEST_F(TextToolsDesktopTest, ARefusedCruxKeepsThePanelOpenAndNothingArchived) {
    // Plain prose instead of the JSON that a crux is read from.
    ollama.replies({QStringLiteral("I can't help with that.")});
    launch();
    highlight(QStringLiteral("Some words to sum up here."));
    ASSERT_TRUE(XDriver::xdotool({"key", "ctrl+alt+t"}));
    // The log line comes for a refused crux too, with the six words of the highlight.
    ASSERT_TRUE(waitServing([] { return logHas(" crux 6 words, "); }, 60)) << ParluneApp::logText().toStdString();
    EXPECT_TRUE(waitServing([&] { return cruxWindow().has_value(); }, 15));
    // That nothing gets saved can't be waited for directly, so a late save is given one second to
    // appear. The limit of 3 seconds just has to be longer than that.
    QElapsedTimer settle;
    settle.start();
    waitServing([&] { return settle.elapsed() > 1000; }, 3);
    EXPECT_TRUE(captures().isEmpty());
    EXPECT_EQ(rig->activePid(), target->pid());
}

TEST_F(TextToolsDesktopTest, NothingHighlightedIsSaidAndLogged) {
    launch();
    // Sets the text without highlight(), so the box has content but no selection.
    ASSERT_TRUE(target->set(QStringLiteral("box"), QStringLiteral("no selection")));
    ASSERT_TRUE(XDriver::xdotool({"key", "ctrl+alt+p"}));
    ASSERT_TRUE(waitServing([] { return logHas(" Ctrl + Alt + P: no highlighted text found\n"); }, 30))
        << ParluneApp::logText().toStdString();
    // Checked after the log line, when the attempt has already ended. The engine must not be asked
    // about an empty highlight.
    EXPECT_TRUE(ollama.requests(QStringLiteral("/api/chat")).isEmpty());
}

TEST_F(TextToolsDesktopTest, TranslateFromAShortcutOpensTheTranslatePageAndKeepsTheTranslation) {
    Settings::shared().set("toolKey.translate", "custom|786432|16|Y");
    // SetUp() wrote its settings out before this shortcut was added, so they are written once more
    // ahead of the launch.
    Settings::shared().sync();
    ollama.replies({QString::fromStdString(nlohmann::json({{"text", "Buongiorno a tutti"}}).dump())});
    launch();
    highlight(QStringLiteral("Good morning everyone"));
    ASSERT_TRUE(XDriver::xdotool({"key", "ctrl+alt+y"}));
    // "Good morning everyone" has 21 characters. Italian is the language used when the test sets
    // none.
    ASSERT_TRUE(waitServing([] { return logHas(" translate 21 chars into Italian\n"); }, 60))
        << ParluneApp::logText().toStdString();
    // The main window came forward on the Translate page, which took the text and kept its translation.
    EXPECT_EQ(rig->activePid(), parlune.pid());
    ASSERT_TRUE(waitServing([] { return !captures().isEmpty(); }, 15));
    const Capture kept = captures().first();
    EXPECT_EQ(kept.mode, QStringLiteral("translate"));
    EXPECT_EQ(kept.raw, QStringLiteral("Good morning everyone"));
    EXPECT_EQ(kept.translation, QStringLiteral("Buongiorno a tutti"));
    EXPECT_EQ(kept.translationLang, QStringLiteral("Italian"));
    // The main window is in front by now, but the capture must not name it as the program the text
    // came from.
    EXPECT_NE(kept.app, QStringLiteral("Parlune"));
}

}  // namespace
