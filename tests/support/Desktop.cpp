#include "support/Desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "support/AudioRig.h"
#include "support/RigProcess.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

namespace {
Desktop* running = nullptr;
using RigProcess::ownGroup;
using RigProcess::pumpUntil;
}  // namespace

Desktop::Desktop() = default;

Desktop::~Desktop() { stop(); }

Desktop* Desktop::current() { return running; }

QProcess* Desktop::launch(const QString& program, const QStringList& args, bool keepOutput, bool quiet) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(quiet ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    if (quiet) process->setStandardErrorFile(QProcess::nullDevice());
    if (!keepOutput) process->setStandardOutputFile(QProcess::nullDevice());
    return RigProcess::startKept(processes_, std::move(process), program, args, &error_);
}

bool Desktop::start() {
    running = this;
    // Beside the tests' homes, not inside one: each test case renews its home, the rig outlives them.
    const QString home = TestHome::root();
    const QString parent = home.isEmpty() ? QDir::tempPath() : QFileInfo(home).path();
    runtime_ = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/desktop-XXXXXX"));
    if (!runtime_->isValid()) {
        error_ = QStringLiteral("no folder for the rig");
        return false;
    }
    QFile::setPermissions(runtime_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
    // The accessibility bus is found through the session bus and the X root window, never through an
    // address inherited from whoever started the tests.
    qunsetenv("AT_SPI_BUS_ADDRESS");
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    qunsetenv("WAYLAND_DISPLAY");
    return ownDesktopFolders() && startX() && startWindowManager() && startSessionBus() && startAccessibilityBus();
}

bool Desktop::ownDesktopFolders() {
    // Whatever desktop started the tests (KDE, GNOME, a Wayland session), the rig is a plain X11 one:
    // xdg-open and xdg-mime then read the folders below instead of asking that desktop's own tools,
    // which may open choosers of their own that take the focus.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "KDE_SESSION_UID", "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(name);
    qputenv("XDG_SESSION_TYPE", "x11");
    const QDir root(runtime_->path());
    const QString data = root.filePath(QStringLiteral("xdg-data"));
    const QString config = root.filePath(QStringLiteral("xdg-config"));
    const QString applications = data + QStringLiteral("/applications");
    if (!QDir().mkpath(applications) || !QDir().mkpath(config)) {
        error_ = QStringLiteral("no XDG folders for the rig");
        return false;
    }
    const auto write = [this](const QString& path, const QByteArray& text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) return true;
        error_ = QStringLiteral("cannot write ") + path;
        return false;
    };
    // Two programs of the rig's that note each address or file they are handed, one a line, and end: the
    // mail program (the mailto handler), and the one xdg-open falls back on for everything else.
    const auto recorder = [&](const QString& name) {
        const QString program = root.filePath(name + QStringLiteral("-program"));
        const QByteArray note = QFile::encodeName(root.filePath(name));
        return write(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + note + "'\n") &&
               QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    if (!recorder(QStringLiteral("mailed")) || !recorder(QStringLiteral("opened"))) return false;
    if (!write(applications + QStringLiteral("/parlune-rig-mail.desktop"),
               "[Desktop Entry]\nType=Application\nName=Rig Mail\nExec=" +
                   QFile::encodeName(root.filePath(QStringLiteral("mailed-program"))) +
                   " %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n") ||
        !write(config + QStringLiteral("/mimeapps.list"),
               "[Default Applications]\nx-scheme-handler/mailto=parlune-rig-mail.desktop\n"))
        return false;
    // xdg-open also tries the machine's mailcap entries, which name its programs too: the rig has none.
    if (!write(root.filePath(QStringLiteral("mailcap")), QByteArray())) return false;
    qputenv("MAILCAPS", QFile::encodeName(root.filePath(QStringLiteral("mailcap"))));
    qputenv("BROWSER", QFile::encodeName(root.filePath(QStringLiteral("opened-program"))));
    // The system's folders stay behind the rig's: icons, sounds, the MIME database and the window
    // manager's settings are read from there.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data) + ":/usr/local/share:/usr/share");
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config) + ":/etc/xdg");
    return true;
}

QStringList Desktop::handed(const QString& name) const {
    if (!runtime_) return {};
    QFile file(QDir(runtime_->path()).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool Desktop::startX() {
    // The server picks a free display number itself and tells it on stdout: no race with the other
    // test processes starting servers at the same moment.
    QProcess* x =
        launch(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
               true);
    if (!x) return false;
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    while (!number.contains('\n') && waited.elapsed() < 20000 && x->state() == QProcess::Running) {
        x->waitForReadyRead(100);
        number += x->readAllStandardOutput();
    }
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!ok) {
        error_ = QStringLiteral("the X server did not start");
        return false;
    }
    display_ = QStringLiteral(":%1").arg(display);
    qputenv("DISPLAY", display_.toUtf8());
    return true;
}

bool Desktop::startWindowManager() {
    // xprop tells both whether the server takes clients yet and whether openbox manages the screen (it
    // announces itself on the root window with _NET_SUPPORTING_WM_CHECK).
    const auto wmCheck = [this](bool* serverUp) {
        QProcess probe;
        probe.start(QStringLiteral("xprop"), {QStringLiteral("-display"), display_, QStringLiteral("-root"),
                                              QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (!probe.waitForFinished(5000)) return false;
        *serverUp = probe.exitCode() == 0;
        return probe.readAllStandardOutput().contains("window id");
    };
    bool serverUp = false;
    if (!pumpUntil([&] { return wmCheck(&serverUp) || serverUp; }, 20000)) {
        error_ = QStringLiteral("the X server takes no clients");
        return false;
    }
    // openbox may still give up at once on a busy machine; start it again then.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess* wm = launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!wm) return false;
        if (pumpUntil([&] { return wmCheck(&serverUp) || wm->waitForFinished(0); }, 20000) &&
            wm->state() == QProcess::Running)
            return true;
        end(*wm);
        processes_.pop_back();
    }
    error_ = QStringLiteral("the window manager did not start");
    return false;
}

bool Desktop::startSessionBus() {
    const QString address = QStringLiteral("unix:path=") + runtime_->filePath(QStringLiteral("bus"));
    QProcess* bus = launch(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--address=") + address, QStringLiteral("--print-address=1")},
                           true, true);
    if (!bus) return false;
    if (!bus->waitForReadyRead(10000)) {
        error_ = QStringLiteral("the session bus did not start");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->readLine().trimmed());
    return true;
}

bool Desktop::startAccessibilityBus() {
    if (!launch(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")}, false,
                true))
        return false;
    // Ready once it owns its name and answers with the accessibility bus's address. Asking before it owns
    // the name would have the session bus start a second launcher of its own.
    const bool up = pumpUntil(
        [this] {
            QProcess owner;
            owner.start(QStringLiteral("dbus-send"),
                        {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.DBus"),
                         QStringLiteral("--print-reply"), QStringLiteral("/org/freedesktop/DBus"),
                         QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.a11y.Bus")});
            if (!owner.waitForFinished(5000) || !owner.readAllStandardOutput().contains("boolean true")) return false;
            QProcess ask;
            ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--dest=org.a11y.Bus"),
                                                    QStringLiteral("--print-reply"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.a11y.Bus.GetAddress")});
            if (!ask.waitForFinished(5000)) return false;
            return ask.exitCode() == 0 && ask.readAllStandardOutput().contains("unix:");
        },
        15000);
    if (!up) error_ = QStringLiteral("the accessibility bus did not start");
    return up;
}

qint64 Desktop::activePid() {
    QByteArray out;
    if (run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")}, &out) != 0)
        return 0;
    return out.trimmed().toLongLong();
}

bool Desktop::activate(qint64 pid) {
    QByteArray out;
    if (run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)},
            &out) != 0)
        return false;
    const QList<QByteArray> windows = out.trimmed().split('\n');
    if (windows.isEmpty() || windows.last().isEmpty()) return false;
    return run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::fromLatin1(windows.last())}) == 0;
}

AudioRig* Desktop::audio() {
    if (audio_) return audio_.get();
    auto rig = std::make_unique<AudioRig>();
    if (!rig->start()) {
        error_ = QStringLiteral("the sound server did not start: ") + rig->error();
        return nullptr;
    }
    audio_ = std::move(rig);
    return audio_.get();
}

TargetApp* Desktop::target() {
    if (target_) return target_.get();
    auto app = std::make_unique<TargetApp>();
    if (!app->start()) {
        error_ = QStringLiteral("the target application did not start");
        return nullptr;
    }
    // In front as the window manager sees it (_NET_ACTIVE_WINDOW), with the focus in its text box. A new
    // window normally gets the focus when it maps; on a busy machine the window manager may miss that,
    // so ask it again now and then, as a user's click would.
    QElapsedTimer waited;
    waited.start();
    qint64 nextAsk = 2000;
    for (;;) {
        const TargetState& state = app->state();
        if (state.active && state.focus == QLatin1String("box") && activePid() == app->pid()) break;
        if (waited.elapsed() > 30000) {
            QStringList down;
            for (const auto& process : processes_)
                if (process->waitForFinished(0) || process->state() != QProcess::Running) down << process->program();
            error_ = QStringLiteral(
                         "the target window did not become active (active window's process: %1; "
                         "target says active %2, focus %3; stopped: %4)")
                         .arg(activePid())
                         .arg(state.active)
                         .arg(state.focus, down.join(QLatin1Char(' ')));
            return nullptr;
        }
        if (waited.elapsed() > nextAsk) {
            nextAsk = waited.elapsed() + 2000;
            activate(app->pid());
            app->send(QStringLiteral("focus box"));
        }
        app->waitFor([](const TargetState&) { return false; }, 50);
    }
    target_ = std::move(app);
    return target_.get();
}

int Desktop::run(const QString& program, const QStringList& args, QByteArray* output, const QByteArray& input,
                 int timeoutMs) {
    return RigProcess::run(program, args, output, input, timeoutMs);
}

std::optional<QString> Desktop::read(const QString& selection) {
    QByteArray text;
    const int code = run(QStringLiteral("xclip"),
                         {QStringLiteral("-selection"), selection, QStringLiteral("-o"), QStringLiteral("-target"),
                          QStringLiteral("UTF8_STRING")},
                         &text);
    if (code != 0) return std::nullopt;
    return QString::fromUtf8(text);
}

bool Desktop::own(std::unique_ptr<QProcess>& owner, const QString& selection, const QString& text) {
    if (owner) end(*owner);
    owner = std::make_unique<QProcess>();
    owner->setStandardOutputFile(QProcess::nullDevice());
    owner->setChildProcessModifier(ownGroup);
    // -quiet keeps xclip in the foreground, so it is ours to end; it exits by itself once another
    // program takes the selection.
    owner->start(QStringLiteral("xclip"),
                 {QStringLiteral("-selection"), selection, QStringLiteral("-quiet"), QStringLiteral("-i")});
    if (!owner->waitForStarted(5000)) return false;
    owner->write(text.toUtf8());
    owner->closeWriteChannel();
    return waitFor([&] { return read(selection) == text; });
}

std::optional<QString> Desktop::clipboardText() { return read(QStringLiteral("clipboard")); }

bool Desktop::setClipboardElsewhere(const QString& text) {
    return own(clipboardOwner_, QStringLiteral("clipboard"), text);
}

std::optional<QString> Desktop::selectionText() { return read(QStringLiteral("primary")); }

bool Desktop::setSelectionElsewhere(const QString& text) {
    return own(selectionOwner_, QStringLiteral("primary"), text);
}

bool Desktop::waitFor(const std::function<bool()>& condition, int timeoutMs) { return pumpUntil(condition, timeoutMs); }

void Desktop::end(QProcess& process) { RigProcess::end(process); }

void Desktop::stop() {
    if (target_) target_->stop();
    target_.reset();
    if (audio_) audio_->stop();
    audio_.reset();
    for (auto* owner : {&clipboardOwner_, &selectionOwner_}) {
        if (*owner) end(**owner);
        owner->reset();
    }
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) end(**it);
    processes_.clear();
    runtime_.reset();
    if (running == this) running = nullptr;
}
