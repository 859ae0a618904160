// What the real program costs while nothing happens, on the private desktop rig. Two runs: one that
// only picks a tool from the tray before it waits, and one that first uses the program as a person does
// in a morning (a dictation, Crux, Proofread and Massage on a highlight, the pages one after another, a
// screenshot and a text grab, a screen recording, a meeting, a PDF to sign, the to-do notepad), then
// closes the main window. Each waits a minute, then reads over 20 s the CPU time, the wake-ups (the
// context switches of all its threads), the resident memory and the threads. Aims: under 0.3 % of a
// core, under 150 MB and under 12 threads after real use. The busiest threads of the stretch are
// written to stderr, to show what still runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "RigMain.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/AudioRig.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/ShotRig.h"
#include "support/StandInOllama.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

QByteArray readProc(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The user and system time in clock ticks of a /proc stat line (fields 14 and 15).
long long ticksOf(const QByteArray& line) {
    // The name in parentheses may hold spaces: the fields are counted after its closing one.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// A "Key:   value" line of a /proc status file, as a number.
double statusField(const QByteArray& status, const QByteArray& key) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble();
    return -1;
}

struct ThreadCount {
    QString name;
    double switches = 0;
    long long ticks = 0;
};

// Every thread of `pid` by its id: its name, context switches and CPU ticks so far.
QMap<QString, ThreadCount> threadsOf(qint64 pid) {
    QMap<QString, ThreadCount> out;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = tasks + u'/' + tid;
        const QByteArray status = readProc(dir + QStringLiteral("/status"));
        ThreadCount t;
        t.name = QString::fromUtf8(readProc(dir + QStringLiteral("/comm"))).trimmed();
        t.switches = statusField(status, "voluntary_ctxt_switches") + statusField(status, "nonvoluntary_ctxt_switches");
        t.ticks = ticksOf(readProc(dir + QStringLiteral("/stat")));
        out.insert(tid, t);
    }
    return out;
}

// Where the resident memory of `pid` is, from its smaps: the anonymous and the file-backed kilobytes,
// and the mappings holding most, by file (or kind of anonymous mapping), written to stderr.
void residentBreakdown(qint64 pid, const char* label) {
    struct Held {
        double rss = 0, anonymous = 0;
    };
    QMap<QString, Held> byName;
    QString name;
    double rss = 0, anonymous = 0;
    for (const QByteArray& line : readProc(QStringLiteral("/proc/%1/smaps").arg(pid)).split('\n')) {
        const int colon = line.indexOf(':');
        const bool field = colon > 0 && !line.left(colon).contains(' ') && !line.left(colon).contains('-');
        if (!field) {
            // A mapping's first line: its range, rights, offset, device, inode and path (blank for anonymous).
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 5) continue;
            name = parts.size() > 5 ? QString::fromUtf8(parts.mid(5).join(' ')) : QStringLiteral("[anonymous]");
            continue;
        }
        const double kb = line.mid(colon + 1).trimmed().split(' ').first().toDouble();
        if (line.startsWith("Rss:")) {
            byName[name].rss += kb;
            rss += kb;
        } else if (line.startsWith("Anonymous:")) {
            byName[name].anonymous += kb;
            anonymous += kb;
        }
    }
    QList<QPair<QString, Held>> most;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) most << qMakePair(it.key(), it.value());
    std::sort(most.begin(), most.end(), [](const auto& a, const auto& b) { return a.second.rss > b.second.rss; });
    fprintf(stderr, "%s: resident %.1f MB, of it anonymous %.1f MB, file-backed %.1f MB; most by mapping (MB, anonymous):\n",
            label, rss / 1024, anonymous / 1024, (rss - anonymous) / 1024);
    for (int i = 0; i < std::min<int>(14, int(most.size())); ++i)
        fprintf(stderr, "  %7.1f %7.1f  %s\n", most[i].second.rss / 1024, most[i].second.anonymous / 1024,
                qPrintable(most[i].first));
}

// The idle stretch: a minute of quiet, then 20 s measured.
void measureIdle(benchmark::State& state, qint64 pid, const char* label) {
    waitServing([] { return false; }, 60);
    const long long before = ticksOf(readProc(QStringLiteral("/proc/%1/stat").arg(pid)));
    const QMap<QString, ThreadCount> first = threadsOf(pid);
    QElapsedTimer wall;
    wall.start();
    waitServing([] { return false; }, 20);
    const long long after = ticksOf(readProc(QStringLiteral("/proc/%1/stat").arg(pid)));
    const QMap<QString, ThreadCount> last = threadsOf(pid);
    const double seconds = double(wall.elapsed()) / 1000.0;

    double switches = 0;
    QList<ThreadCount> busy;
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        const ThreadCount was = first.value(it.key());
        ThreadCount d{it->name, it->switches - was.switches, it->ticks - was.ticks};
        switches += d.switches;
        busy << d;
    }
    std::sort(busy.begin(), busy.end(), [](const ThreadCount& a, const ThreadCount& b) { return a.switches > b.switches; });
    fprintf(stderr, "%s: the busiest threads over %.0f s (wake-ups a second, CPU ticks):\n", label, seconds);
    for (int i = 0; i < std::min<int>(8, int(busy.size())); ++i)
        fprintf(stderr, "  %-16s %7.1f/s %4lld\n", qPrintable(busy[i].name), busy[i].switches / seconds, busy[i].ticks);

    residentBreakdown(pid, label);
    const QByteArray status = readProc(QStringLiteral("/proc/%1/status").arg(pid));
    state.SetIterationTime(seconds);
    state.counters["cpu_percent"] = double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds * 100.0;
    state.counters["wakeups_per_s"] = switches / seconds;
    state.counters["resident_MB"] = statusField(status, "VmRSS") / 1024.0;
    state.counters["threads"] = statusField(status, "Threads");
}

void printResident(qint64 pid, const char* after) {
    const QByteArray status = readProc(QStringLiteral("/proc/%1/status").arg(pid));
    const QByteArray rollup = readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    fprintf(stderr, "idle rig: after %s resident %.1f MB (anonymous %.1f MB), %.0f threads\n", after,
            statusField(status, "VmRSS") / 1024.0, statusField(rollup, "Anonymous") / 1024.0,
            statusField(status, "Threads"));
}

bool logHas(const QString& part) { return ParluneApp::logText().contains(part); }
int logCount(const QString& part) { return int(ParluneApp::logText().count(part)); }

// The real program on the rig, used tool after tool. A step that does not come through is named on
// stderr and the next one goes on: the stretch measures whatever was used.
class Morning {
public:
    Morning(Desktop& rig, ParluneApp& parlune) : rig_(rig), parlune_(parlune) {}

    int used = 0;

    // What each step leaves behind shows in the resident memory after it.
    void step(const char* name, bool done) {
        if (done)
            ++used;
        else
            fprintf(stderr, "idle rig: %s did not come through; the log ends:\n%s\n", name,
                    qPrintable(ParluneApp::logText().right(2400)));
        printResident(parlune_.pid(), name);
    }

    bool front(qint64 pid) {
        return waitServing(
            [&] {
                if (rig_.activePid() != pid) rig_.activate(pid);
                return rig_.activePid() == pid;
            },
            30);
    }

    // The main window in front: the program shows other windows too (the pill), so it is found by its title.
    bool frontMain() {
        return waitServing(
            [&] {
                if (rig_.activePid() != parlune_.pid())
                    rig_.run("xdotool", {"search", "--onlyvisible", "--name", "^Parlune$", "windowactivate"});
                return rig_.activePid() == parlune_.pid();
            },
            30);
    }

    // Ctrl+1 … Ctrl+9 in the main window, a moment on each page.
    bool pages() {
        if (!frontMain()) return false;
        for (int i = 1; i <= 9; ++i) {
            XDriver::xdotool({"key", QStringLiteral("ctrl+%1").arg(i)});
            waitServing([] { return false; }, 0.6);
        }
        return true;
    }

    bool dictation(TargetApp& target, AudioRig& audio) {
        if (!front(target.pid())) return false;
        const QString wav = QDir(TestHome::root()).filePath(QStringLiteral("said.wav"));
        if (!AudioRig::speak(QStringLiteral("one two three four five"), wav)) return false;
        const int listening = logCount(QStringLiteral(" listening ("));
        const int typed = logCount(QStringLiteral(" written up in "));
        XDriver::xdotool({"keydown", "shift+super"});
        if (!waitServing([&] { return logCount(QStringLiteral(" listening (")) > listening; }, 15)) {
            XDriver::xdotool({"keyup", "shift+super"});
            return false;
        }
        QThread::msleep(300);
        audio.play(wav);
        audio.waitPlayed();
        waitServing([] { return false; }, 0.8);
        XDriver::xdotool({"keyup", "shift+super"});
        return waitServing([&] { return logCount(QStringLiteral(" written up in ")) > typed; }, 90);
    }

    // A highlight in the target, then the tool's shortcut; done once the log names `line` again.
    bool onHighlight(TargetApp& target, const QString& keys, const QString& line) {
        const QString text = QStringLiteral("Teh cat sat on the mat, and the dog slept by the door all day.");
        if (!front(target.pid()) || !target.set(QStringLiteral("box"), text)) return false;
        target.send(QStringLiteral("select 0 %1").arg(text.size()));
        const int before = logCount(line);
        const QString missed = QStringLiteral(": no highlighted text found");
        const int misses = logCount(missed);
        XDriver::xdotool({"key", keys});
        waitServing([&] { return logCount(line) > before || logCount(missed) > misses; }, 60);
        return logCount(line) > before;
    }

    // The tone dials over a highlight, from the tray; they go after their time.
    bool massage(TargetApp& target) {
        const QString text = QStringLiteral("Send me the numbers by Friday.");
        if (!front(target.pid()) || !target.set(QStringLiteral("box"), text)) return false;
        target.send(QStringLiteral("select 0 %1").arg(text.size()));
        if (!tray(target, QStringLiteral("a"), QStringLiteral("tool tray: massage"))) return false;
        waitServing([] { return false; }, 2);
        return true;
    }

    // The tray from a tap of the talk key over the target, and a tool picked by its letter.
    bool tray(TargetApp& target, const QString& letter, const QString& picked) {
        if (!front(target.pid())) return false;
        const int opened = logCount(QStringLiteral(" tool tray opened"));
        const int picks = logCount(picked);
        XDriver::xdotool({"key", "shift+super"});
        if (!waitServing([&] { return logCount(QStringLiteral(" tool tray opened")) > opened; }, 30)) return false;
        XDriver::xdotool({"key", letter});
        return waitServing([&] { return logCount(picked) > picks; }, 30);
    }

    bool shot(TargetApp& target, const QString& letter, const QString& done) {
        const int before = logCount(done);
        target.send(QStringLiteral("select 0 0"));  // words on a highlight's colour read less well
        if (!tray(target, letter, QStringLiteral("screenshot: selector up"))) return false;
        const QRect frame = ShotRig::windowOf(target.pid());
        if (frame.width() < 50) return false;
        ShotRig::drag(frame.topLeft() + QPoint(4, 4), frame.bottomRight() - QPoint(4, 4));
        return waitServing([&] { return logCount(done) > before; }, 90);
    }

    bool recording(TargetApp& target) {
        if (!front(target.pid())) return false;
        XDriver::xdotool({"key", "ctrl+alt+r"});
        if (!waitServing([&] { return rig_.run("xdotool", {"search", "--onlyvisible", "--name", "^Record the screen$"}) == 0; },
                         30))
            return false;
        waitServing([] { return false; }, 1);
        XDriver::xdotool({"key", "Return"});
        if (!waitServing([] { return logHas(QStringLiteral(" screen rec: started ")); }, 30)) return false;
        waitServing([] { return false; }, 3);
        if (!front(target.pid())) return false;
        XDriver::xdotool({"key", "ctrl+alt+r"});
        if (!waitServing([] { return logHas(QStringLiteral(" screen rec: stopped after ")); }, 30)) return false;
        // The guide is written from the movie after the stop.
        return waitServing(
            [] {
                const QByteArray index =
                    Files::read(QDir(Paths::file(QStringLiteral("Recordings"))).filePath(QStringLiteral("recordings.json")))
                        .value_or(QByteArray());
                return index.contains("\"done\"") || index.contains("\"failed\"");
            },
            120);
    }

    bool meeting(TargetApp& target, AudioRig& audio) {
        if (!tray(target, QStringLiteral("z"), QStringLiteral(" tool tray: meetings"))) return false;
        if (!waitServing([] { return logHas(QStringLiteral(" meeting started")); }, 30)) return false;
        const QString wav = QDir(TestHome::root()).filePath(QStringLiteral("meeting.wav"));
        AudioRig::speak(QStringLiteral("let me know if you have any questions"), wav);
        audio.play(wav);
        audio.waitPlayed();
        QThread::msleep(500);
        if (!tray(target, QStringLiteral("z"), QStringLiteral(" tool tray: meetings"))) return false;
        return waitServing(
            [] {
                const QByteArray index = Files::read(Paths::file(QStringLiteral("meetings.json"))).value_or(QByteArray());
                return !index.contains("\"recording\"") && !index.contains("\"transcribing\"") &&
                       !index.contains("\"summarizing\"");
            },
            120);
    }

    // A PDF handed to the running program opens on the Sign page.
    bool sign() {
        const QString path = QDir(TestHome::root()).filePath(QStringLiteral("lease.pdf"));
        {
            QPdfWriter writer(path);
            QPainter painter(&writer);
            painter.drawText(QPointF(200, 200), QStringLiteral("Sign here"));
        }
        if (!handOver({path})) return false;
        if (!waitServing([&] { return rig_.activePid() == parlune_.pid(); }, 30)) return false;
        waitServing([] { return false; }, 2);  // the page draws the document
        return true;
    }

    bool notepad() {
        const int opened = logCount(QStringLiteral("notepad opened"));
        if (!handOver({QStringLiteral("--tool"), QStringLiteral("today")})) return false;
        return waitServing([&] { return logCount(QStringLiteral("notepad opened")) > opened; }, 30);
    }

private:
    // A second launch with `arguments`, which hands them to the running program and ends.
    bool handOver(const QStringList& arguments) {
        QProcess later;
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        later.start(ParluneApp::binary(), arguments);
        if (waitServing([&] { return later.state() == QProcess::NotRunning; }, 30) && later.exitCode() == 0) return true;
        fprintf(stderr, "idle rig: parlune %s ended with %d\n", qPrintable(arguments.join(u' ')), later.exitCode());
        return false;
    }

    Desktop& rig_;
    ParluneApp& parlune_;
};

// A user's shortcuts for the tools the morning uses: Ctrl+Alt+P, T and R.
void storeShortcuts() {
    Settings::shared().set("setupDone", true);
    Settings::shared().set("toolKeysV5", true);  // stored shortcuts of this version are kept
    Settings::shared().set("toolKey.proofread", "custom|786432|35|P");
    Settings::shared().set("toolKey.crux", "custom|786432|17|T");
    Settings::shared().set("toolKey.screenrec", "custom|786432|15|R");
    Settings::shared().set("toolOpensApp", false);
    Settings::shared().set("screenRecVoice", true);
    Settings::shared().set("screenRecSound", false);
    Settings::shared().set("massageOn", true);  // Home's Massage switch, off until the user turns it on
    Settings::shared().sync();
}

void BM_RigIdleAfterTheTools(benchmark::State& state) {
    Desktop& rig = *Desktop::current();
    if (!rig.audio()) {
        state.SkipWithError(qPrintable("no sound server: " + rig.error()));
        return;
    }
    for (auto _ : state) {
        TestHome::renew();
        Settings::shared().set("setupDone", true);
        Settings::shared().sync();
        ParluneApp parlune;
        if (!parlune.start({}, true) || !ParluneApp::waitForLine(QStringLiteral("launch: Parlune started"), 60)) {
            state.SkipWithError("the program did not start");
            return;
        }
        waitServing([&] { return rig.activePid() == parlune.pid(); }, 30);
        // The main window closed, as a user does with the window manager's key.
        XDriver::xdotool({"key", "alt+F4"});
        // A tool from the tray over the application in front.
        if (TargetApp* target = rig.target()) {
            waitServing([&] { return rig.activate(target->pid()) && rig.activePid() == target->pid(); }, 15);
            XDriver::xdotool({"key", "shift+super"});
            waitServing([] { return ParluneApp::logText().contains(" tool tray opened"); }, 30);
            XDriver::xdotool({"key", "c"});
            waitServing([] { return ParluneApp::logText().contains("tool tray: crux"); }, 15);
        }
        measureIdle(state, parlune.pid(), "after the tray");
    }
}
BENCHMARK(BM_RigIdleAfterTheTools)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_RigIdleAfterRealUse(benchmark::State& state) {
    Desktop& rig = *Desktop::current();
    AudioRig* audio = rig.audio();
    if (!audio) {
        state.SkipWithError(qPrintable("no sound server: " + rig.error()));
        return;
    }
    for (auto _ : state) {
        TestHome::renew();
        storeShortcuts();
        // One answer that serves every tool: the clean-up's text, Crux's notes and the meeting's.
        StandInOllama ollama;
        ollama.replies({QStringLiteral(
            R"({"text": "One, two, three, four, five.", "tldr": "The cat sat.", "points": ["The dog slept"],)"
            R"( "actions": [], "title": "Questions", "summary": "Questions were welcome.", "keyPoints": [],)"
            R"( "decisions": []})")});
        QProcessEnvironment env;
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("PARLUNE_ENGINE", "ollama");
        env.insert("PARLUNE_OLLAMA_BASE", ollama.base());
        ParluneApp parlune;
        if (!parlune.start(env, true) || !ParluneApp::waitForLine(QStringLiteral("launch: Parlune started"), 60)) {
            state.SkipWithError("the program did not start");
            return;
        }
        waitServing([&] { return rig.activePid() == parlune.pid(); }, 30);
        waitServing([] { return logHas(QStringLiteral(" bring forward Parlune: ")); }, 30);
        ParluneApp::waitForLine(QStringLiteral("input monitoring (letters): allowed"), 30);
        TargetApp* target = rig.target();
        if (!target) {
            state.SkipWithError(qPrintable("no target program: " + rig.error()));
            return;
        }

        printResident(parlune.pid(), "the launch");
        Morning morning(rig, parlune);
        morning.step("the pages", morning.pages());
        morning.step("a dictation", morning.dictation(*target, *audio));
        // On a loaded machine a highlight is now and then not read in time: the user presses again.
        morning.step("Crux", morning.onHighlight(*target, QStringLiteral("ctrl+alt+t"), QStringLiteral(" crux ")) ||
                                 morning.onHighlight(*target, QStringLiteral("ctrl+alt+t"), QStringLiteral(" crux ")));
        morning.step("Proofread",
                     morning.onHighlight(*target, QStringLiteral("ctrl+alt+p"), QStringLiteral(" proofread ")) ||
                         morning.onHighlight(*target, QStringLiteral("ctrl+alt+p"), QStringLiteral(" proofread ")));
        morning.step("Massage", morning.massage(*target));
        morning.step("a text grab", morning.shot(*target, QStringLiteral("x"), QStringLiteral("grab text: ")));
        morning.step("a screenshot", morning.shot(*target, QStringLiteral("s"), QStringLiteral(", on screen ")));
        morning.step("a screen recording", morning.recording(*target));
        morning.step("a meeting", morning.meeting(*target, *audio));
        morning.step("a PDF to sign", morning.sign());
        morning.step("the to-do notepad", morning.notepad());
        morning.step("the pages again", morning.pages());
        // Done for now: the main window closed with the window manager's key.
        morning.frontMain();
        XDriver::xdotool({"key", "alt+F4"});
        state.counters["tools_used"] = morning.used;
        measureIdle(state, parlune.pid(), "after real use");
    }
}
BENCHMARK(BM_RigIdleAfterRealUse)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return Bench::rigMain(argc, argv, [](Desktop&) { benchmark::RunSpecifiedBenchmarks(); });
}
