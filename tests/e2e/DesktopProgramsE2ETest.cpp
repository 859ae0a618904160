// Dictations of the real parlune into programs people use, on the desktop rig: a GTK 3 entry (zenity),
// a GTK 3 text editor (mousepad), a GTK 4 text editor (gnome-text-editor), a terminal (xterm, pasted with
// the key it answers to as installed) and a Qt window, one after the other in one run of the program; a program
// flooding the accessibility bus with events while the user talks; and a program that never answers (stopped while in
// front). Throughout, parlune's own windows answer. And a name shown in a program reaches the one
// phrase of a dictation that says it.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <thread>

#include "e2e/DictationRig.h"
#include "platform/Accessibility.h"
#include "support/TargetApp.h"
#include "support/TerminalApp.h"

namespace {

using namespace DictationRigText;

// The longest parlune may take to answer: its event loop never waits on another program, whose reads
// are each bounded by 0.5 s on the accessibility thread. A read made on the loop would show as more.
constexpr double kAnswersWithin = 0.5;

// A program people use, started on the rig with accessibility on, ended (and woken first when stopped)
// at the end of the test.
class Program {
public:
    Program(const QString& program, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("GNOME_ACCESSIBILITY", "1");
        env.remove("NO_AT_BRIDGE");
        env.insert("GSK_RENDERER", "cairo");  // GTK 4 draws without GL: the rig's X server has none
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, args);
        process_.waitForStarted(30000);
    }
    ~Program() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGCONT);
        process_.kill();
        process_.waitForFinished(10000);
    }
    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

// Times questions that only parlune's event loop answers (its windows' accessibility, served by Qt
// on that loop), asked over and over from a thread of its own while the test runs.
class UiProbe {
public:
    explicit UiProbe(qint64 pid) {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        if (reply.arguments().isEmpty()) return;
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(reply.arguments().first().toString(), QStringLiteral("ui-probe")));
        Desktop::waitFor([&] {
            name_ = busNameOf(pid);
            return !name_.isEmpty();
        });
    }
    ~UiProbe() {
        stop();
        bus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("ui-probe"));
    }
    bool found() const { return !name_.isEmpty(); }
    void start() {
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                const double took = ask();
                double seen = slowest_;
                while (took > seen && !slowest_.compare_exchange_weak(seen, took)) {
                }
                ++asked_;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    // The longest an answer took, in seconds, and how many were asked.
    double slowest() const { return slowest_; }
    int asked() const { return asked_; }
    // One question now: how long its answer took (the call's own limit when none came).
    double ask() {
        QElapsedTimer timer;
        timer.start();
        QDBusMessage get = QDBusMessage::createMethodCall(name_, "/org/a11y/atspi/accessible/root",
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("ChildCount");
        const QDBusMessage answer = bus_->call(get, QDBus::Block, 10000);
        return answer.type() == QDBusMessage::ReplyMessage ? double(timer.nsecsElapsed()) / 1e9 : 10.0;
    }

private:
    // The connection through which process `pid` shows its windows: an application the registry lists.
    QString busNameOf(qint64 pid) {
        const QDBusMessage reply = bus_->call(QDBusMessage::createMethodCall(
            "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        QStringList names;
        list.beginArray();
        while (!list.atEnd()) {
            QString name;
            QDBusObjectPath path;
            list.beginStructure();
            list >> name >> path;
            list.endStructure();
            names << name;
        }
        list.endArray();
        for (const QString& name : names) {
            const QDBusMessage owner =
                bus_->call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "GetConnectionUnixProcessID")
                           << name);
            if (!owner.arguments().isEmpty() && owner.arguments().first().toLongLong() == pid) return name;
        }
        return {};
    }

    std::unique_ptr<QDBusConnection> bus_;
    QString name_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<double> slowest_{0};
    std::atomic<int> asked_{0};
};

class DesktopProgramsE2ETest : public DictationRig {
protected:
    void SetUp() override {
        DictationRig::SetUp();
        if (HasFatalFailure()) return;
        Accessibility::shared().setTimeout(5.0);  // the test's own reads: a loaded machine is slow, not hung
    }

    // The text of the element that has the focus in process `pid`, as the test reads it.
    static QString focusedText(qint64 pid) {
        const AxFocus focus = Accessibility::shared().focused(pid);
        return focus.element ? focus.element->value().value_or(QString()) : QString();
    }

    // Dictates into the program in front and waits for the run's capture; its typed text.
    QString dictateInto(int count) {
        dictate(countPhrase);
        if (HasFatalFailure()) return {};
        waitForCaptures(count);
        if (HasFatalFailure()) return {};
        const Capture capture = captures().first();
        EXPECT_TRUE(capture.typed) << capture.mode.toStdString();
        return capture.typed.value_or(QString()).trimmed();
    }

    // A GTK 3 entry box: zenity --entry, whose text comes out on its stdout when Return is pressed.
    void dictateIntoZenity(int count, const std::function<void()>& whileInFront = {}) {
        Program zenity(QStringLiteral("zenity"), {"--entry", "--title=Name", "--text=Your name"});
        ASSERT_TRUE(zenity.pid() > 0);
        bringForward(zenity.pid());
        if (HasFatalFailure()) return;
        if (whileInFront) whileInFront();
        const QString typed = dictateInto(count);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(typed.isEmpty()) << logText().toStdString();
        QByteArray out;
        ASSERT_TRUE(Desktop::waitFor(
            [&] {
                XDriver::xdotool({"key", "Return"});
                zenity.process().waitForFinished(500);
                out += zenity.process().readAllStandardOutput();
                return zenity.process().state() == QProcess::NotRunning;
            },
            30000));
        EXPECT_EQ(QString::fromUtf8(out).trimmed(), typed) << logText().toStdString();
    }

    // A Qt window: the rig's own target program, its text box focused.
    void dictateIntoQt(int count) {
        TargetApp* target = rig->target();
        ASSERT_TRUE(target) << rig->error().toStdString();
        ASSERT_TRUE(target->set(QStringLiteral("box"), QString()));
        ASSERT_TRUE(target->send(QStringLiteral("focus box")));
        bringForward(target->pid(), [&] { return target->state().focus == QLatin1String("box"); });
        if (HasFatalFailure()) return;
        const QString typed = dictateInto(count);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(typed.isEmpty());
        EXPECT_TRUE(target->waitFor([&](const TargetState& s) { return s.box.trimmed() == typed; }, 30000))
            << "box: " << target->state().box.toStdString() << "\n"
            << logText().toStdString();
    }

    // A terminal as installed, which shows nothing to accessibility and pastes with its own key.
    void dictateIntoTerminal(const QString& program, int count) {
        TerminalApp terminal(program);
        ASSERT_TRUE(terminal.start()) << terminal.error().toStdString();
        bringForward(terminal.pid());
        if (HasFatalFailure()) return;
        const QString typed = dictateInto(count);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(typed.isEmpty());
        EXPECT_TRUE(terminal.waitForReceived(typed.toUtf8(), 30000))
            << program.toStdString() << ": " << terminal.received().toStdString() << "\n"
            << logText().toStdString();
    }

    // A text editor opened on a new file, in front with its text area focused.
    void dictateIntoEditor(const QString& program, QStringList args, int count) {
        const QString file = QDir(TestHome::root()).filePath(program + QStringLiteral(".txt"));
        QFile(file).open(QIODevice::WriteOnly);
        args << file;
        Program editor(program, args);
        ASSERT_TRUE(editor.pid() > 0);
        QString seen;
        bringForward(editor.pid(), [&] {
            const AxFocus focus = Accessibility::shared().focused(editor.pid());
            seen = focus.element ? focus.element->roleName() : QStringLiteral("nothing");
            return focus.element && focus.element->role() == AxRole::TextArea;
        });
        if (HasFatalFailure()) {
            ADD_FAILURE() << program.toStdString() << " focus: " << seen.toStdString();
            return;
        }
        const QString typed = dictateInto(count);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(typed.isEmpty());
        EXPECT_TRUE(Desktop::waitFor([&] { return focusedText(editor.pid()).trimmed() == typed; }, 30000))
            << program.toStdString() << ": " << focusedText(editor.pid()).toStdString() << "\n"
            << logText().toStdString();
    }
};

TEST_F(DesktopProgramsE2ETest, OneRunTakesDictationsIntoGtkProgramsATerminalAndQtInARowAndStillAnswers) {
    startParlune();
    UiProbe probe(parlune.processId());
    ASSERT_TRUE(probe.found());
    probe.start();
    dictateIntoZenity(1);
    dictateIntoEditor(QStringLiteral("mousepad"), {}, 2);
    dictateIntoEditor(QStringLiteral("gnome-text-editor"), {}, 3);
    dictateIntoTerminal(QStringLiteral("xterm"), 4);
    dictateIntoQt(5);
    probe.stop();
    EXPECT_LT(probe.ask(), kAnswersWithin);
    EXPECT_GT(probe.asked(), 10);
    EXPECT_LT(probe.slowest(), kAnswersWithin) << "over " << probe.asked() << " questions";
}

// A name shown in the program in front, said in a dictation of one phrase: the window was read when it
// came forward, so the phrase's request to the speech server carries the screen's words in its prompt,
// and the write-up spells the name as the screen does where it was misheard.
TEST_F(DesktopProgramsE2ETest, ANameShownInTheProgramInFrontReachesTheOnePhraseThatSaysIt) {
    const QString file = QDir(TestHome::root()).filePath(QStringLiteral("call.txt"));
    ASSERT_TRUE(Files::writeAtomic(file, "Please call Sarah Okonkwo at Acme Polymers about the order today.\n"));
    useStandInSpeech(QStringLiteral("please call sarah okonkwa at acme polymers"));
    startParlune();
    const qsizetype scansBefore = logText().count(QStringLiteral(" words picked, "));
    Program editor(QStringLiteral("mousepad"), {file});
    bringForward(editor.pid(), [&] {
        const AxFocus focus = Accessibility::shared().focused(editor.pid());
        return focus.element && focus.element->role() == AxRole::TextArea;
    });
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return logText().count(QStringLiteral(" words picked, ")) > scansBefore; }, 30000))
        << logText().toStdString();
    dictate(QStringLiteral("please call sarah okonkwo at acme polymers"));
    waitForCaptures(1);
    const QList<nlohmann::json> requests = StandInWhisper::requests();
    ASSERT_EQ(requests.size(), 1);
    const QString prompt = QString::fromStdString(requests.first()["fields"].value("prompt", std::string()));
    EXPECT_TRUE(prompt.contains(QStringLiteral("Okonkwo"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("Acme Polymers"))) << prompt.toStdString();
    const Capture capture = captures().first();
    EXPECT_TRUE(capture.text.contains(QStringLiteral("Okonkwo"))) << capture.text.toStdString() << "\n"
                                                                  << logText().toStdString();
}

// A label changing its text many times a second, with a listener on the bus (as a screen reader is),
// so that its program sends an event for each change.
TEST_F(DesktopProgramsE2ETest, AProgramFloodingTheBusWithEventsDoesNotHoldUpADictation) {
    startParlune();
    UiProbe probe(parlune.processId());
    ASSERT_TRUE(probe.found());
    Program progress(QStringLiteral("zenity"), {"--progress", "--title=Busy", "--text=Starting", "--no-cancel"});
    QDBusConnection listener = QDBusConnection::connectToBus(
        QDBusConnection::sessionBus()
            .call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"))
            .arguments()
            .value(0)
            .toString(),
        QStringLiteral("listener"));
    for (const char* event : {"object:", "window:", "focus:"})
        listener.call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                     "org.a11y.atspi.Registry", "RegisterEvent")
                      << QString::fromLatin1(event));
    int n = 0;
    QTimer flood;
    QObject::connect(&flood, &QTimer::timeout, [&] {
        ++n;
        progress.process().write(QByteArray::number(n % 100) + "\n# step " + QByteArray::number(n) + "\n");
    });
    flood.start(10);
    probe.start();
    dictateIntoZenity(1);
    probe.stop();
    flood.stop();
    EXPECT_GT(n, 100);
    EXPECT_LT(probe.slowest(), kAnswersWithin) << "over " << probe.asked() << " questions";
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

// The program in front stops answering (stopped with SIGSTOP after the focus is in its text area): the
// dictation still finishes, is kept and copied with the usual notice, and parlune answers throughout.
TEST_F(DesktopProgramsE2ETest, AProgramThatNeverAnswersCostsTheDictationNoMoreThanTheTimeOut) {
    startParlune();
    UiProbe probe(parlune.processId());
    ASSERT_TRUE(probe.found());
    const QString file = QDir(TestHome::root()).filePath(QStringLiteral("stopped.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    Program editor(QStringLiteral("mousepad"), {file});
    bringForward(editor.pid(), [&] {
        const AxFocus focus = Accessibility::shared().focused(editor.pid());
        return focus.element && focus.element->role() == AxRole::TextArea;
    });
    ASSERT_EQ(::kill(pid_t(editor.pid()), SIGSTOP), 0);
    probe.start();
    dictate(countPhrase);
    waitForCaptures(1);
    probe.stop();
    const Capture capture = captures().first();
    ASSERT_TRUE(capture.typed) << capture.mode.toStdString();
    // Not typed into a program that would take the keys only when it wakes: copied, with the notice.
    EXPECT_TRUE(capture.mode.endsWith(QStringLiteral(" · not typed (no text box)"))) << capture.mode.toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral(" no text box in Mousepad · kept in Archive + clipboard\n")))
        << logText().toStdString();
    EXPECT_EQ(rig->clipboardText().value_or(QString()).trimmed(), capture.typed->trimmed());
    EXPECT_LT(probe.slowest(), kAnswersWithin) << "over " << probe.asked() << " questions\n" << logText().toStdString();
    ::kill(pid_t(editor.pid()), SIGCONT);
}

// Every file of the data folder but the log, with what it holds.
QMap<QString, QByteArray> dataFiles() {
    QMap<QString, QByteArray> out;
    const QDir root(Paths::dir());
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = root.relativeFilePath(path);
        if (name != QLatin1String("parlune.log")) out.insert(name, Files::read(path).value_or(QByteArray()));
    }
    return out;
}

// A password field in front, GTK 3 (zenity --password) and GTK 4 (a Gtk.PasswordEntry): the talk key
// records nothing and the panel says why. Then the focus moves into the Qt target's password field while
// the user talks: the text goes onto the clipboard, not into the field. Nothing of any of it reaches the
// data folder.
TEST_F(DesktopProgramsE2ETest, APasswordFieldTakesNoDictationAndNothingOfItIsKept) {
    startParlune();
    const QString refused = QStringLiteral(" is a password field · not recording\n");
    ASSERT_TRUE(Desktop::waitFor([] { return QFile::exists(Paths::file(QStringLiteral("parlune.log"))); }));
    const QMap<QString, QByteArray> before = dataFiles();
    const struct {
        const char* name;
        QString program;
        QStringList args;
    } programs[] = {{"GTK 3", QStringLiteral("zenity"), {"--password", "--title=Unlock"}},
                    {"GTK 4", QStringLiteral("/usr/bin/python3"), {PARLUNE_SOURCE_DIR "/tests/e2e/gtk4_password.py"}}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        Program program(p.program, p.args);
        ASSERT_TRUE(program.pid() > 0);
        bringForward(program.pid(), [&] {
            const AxFocus focus = Accessibility::shared().focused(program.pid());
            return focus.element && focus.element->passwordField();
        });
        if (HasFatalFailure()) return;
        const int refusals = int(logText().count(refused));
        ASSERT_TRUE(XDriver::xdotool({"keydown", "shift+super"}));
        EXPECT_TRUE(Desktop::waitFor([&] { return logText().count(refused) > refusals; })) << logText().toStdString();
        ASSERT_TRUE(XDriver::xdotool({"keyup", "shift+super"}));
    }

    TargetApp* target = rig->target();
    ASSERT_TRUE(target) << rig->error().toStdString();
    const QString letter = QStringLiteral("Dear Sam, ");
    ASSERT_TRUE(target->set(QStringLiteral("box"), letter));
    ASSERT_TRUE(target->set(QStringLiteral("password"), QString()));
    ASSERT_TRUE(target->send(QStringLiteral("focus box")));
    bringForward(target->pid(), [&] { return target->state().focus == QLatin1String("box"); });
    if (HasFatalFailure()) return;
    const QString wav = QDir(TestHome::root()).filePath(QStringLiteral("said.wav"));
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "150", "-w", wav, countPhrase}), 0);
    const int scans = int(logText().count(QStringLiteral(" mirror: ")));
    ASSERT_TRUE(XDriver::xdotool({"keydown", "shift+super"}));
    // The window and the box are read at key-down, one after the other: only then does the focus move.
    ASSERT_TRUE(Desktop::waitFor([&] { return logText().count(QStringLiteral(" mirror: ")) > scans; }))
        << logText().toStdString();
    Desktop::waitFor([] { return false; }, 500);
    ASSERT_TRUE(audio->play(wav));
    ASSERT_TRUE(target->send(QStringLiteral("focus password")));
    ASSERT_TRUE(target->waitFor([](const TargetState& s) { return s.focus == QLatin1String("password"); }));
    ASSERT_TRUE(audio->waitPlayed());
    Desktop::waitFor([] { return false; }, 800);  // the recording's tail
    ASSERT_TRUE(XDriver::xdotool({"keyup", "shift+super"}));
    ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(QStringLiteral(" · not typed, not kept")); }, 90000))
        << logText().toStdString();
    EXPECT_GE(wordsIn(rig->clipboardText().value_or(QString()), countPhrase), 1)
        << "the dictation is left on the clipboard: " << rig->clipboardText().value_or(QString()).toStdString();
    Desktop::waitFor([] { return false; }, 1000);  // a paste would have landed by now
    EXPECT_EQ(target->state().password, QString());
    EXPECT_EQ(target->state().box, letter);
    EXPECT_TRUE(captures().isEmpty());
    EXPECT_EQ(dataFiles(), before) << logText().toStdString();
}

}  // namespace
