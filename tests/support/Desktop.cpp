#include "support/Desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <unistd.h>

#include "support/TargetApp.h"

namespace {
Desktop* running = nullptr;

// Each helper leads a process group of its own, so that what it spawns (the accessibility bus's own
// daemon and registry) is ended with it.
void ownGroup() { ::setpgid(0, 0); }

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeoutMs) return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}
}  // namespace

Desktop::Desktop() = default;

Desktop::~Desktop() { stop(); }

Desktop* Desktop::current() { return running; }

QProcess* Desktop::launch(const QString& program, const QStringList& args, bool keepOutput) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!keepOutput) process->setStandardOutputFile(QProcess::nullDevice());
    process->setChildProcessModifier(ownGroup);
    process->start(program, args);
    if (!process->waitForStarted(5000)) {
        error_ = program + QStringLiteral(" did not start");
        return nullptr;
    }
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

bool Desktop::start() {
    running = this;
    runtime_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/parlune-desktop-XXXXXX"));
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
    return startX() && startWindowManager() && startSessionBus() && startAccessibilityBus();
}

bool Desktop::startX() {
    // Look for a free display number; another test process may take one at the same moment, so a
    // server that exits at once just means "try the next".
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int number = 100 + (int(::getpid()) * 7 + attempt * 13) % 800;
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
        QProcess* x = launch(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                                      QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!x) return false;
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && x->state() == QProcess::Running && !QFile::exists(socket))
            QThread::msleep(20);
        if (x->state() == QProcess::Running && QFile::exists(socket)) {
            display_ = QStringLiteral(":%1").arg(number);
            qputenv("DISPLAY", display_.toUtf8());
            return true;
        }
        end(*processes_.back());
        processes_.pop_back();
    }
    error_ = QStringLiteral("no free X display");
    return false;
}

bool Desktop::startWindowManager() {
    if (!launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")})) return false;
    // openbox announces itself on the root window (_NET_SUPPORTING_WM_CHECK) once it manages the screen.
    const bool up = !QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty() && pumpUntil(
        [this] {
            QProcess probe;
            probe.start(QStringLiteral("xprop"), {QStringLiteral("-display"), display_, QStringLiteral("-root"),
                                                  QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            if (!probe.waitForFinished(5000)) return false;
            return probe.readAllStandardOutput().contains("window id");
        },
        10000);
    if (!up) QThread::msleep(300);  // no xprop: give it a moment, as before
    return true;
}

bool Desktop::startSessionBus() {
    const QString address = QStringLiteral("unix:path=") + runtime_->filePath(QStringLiteral("bus"));
    QProcess* bus = launch(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--address=") + address, QStringLiteral("--print-address=1")},
                           true);
    if (!bus) return false;
    if (!bus->waitForReadyRead(10000)) {
        error_ = QStringLiteral("the session bus did not start");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->readLine().trimmed());
    return true;
}

bool Desktop::startAccessibilityBus() {
    if (!launch(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")}))
        return false;
    // Ready once it answers with the accessibility bus's address.
    const bool up = pumpUntil(
        [this] {
            QProcess ask;
            ask.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("--print-reply"),
                       QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress")});
            if (!ask.waitForFinished(5000)) return false;
            return ask.exitCode() == 0 && ask.readAllStandardOutput().contains("unix:");
        },
        15000);
    if (!up) error_ = QStringLiteral("the accessibility bus did not start");
    return up;
}

TargetApp* Desktop::target() {
    if (target_) return target_.get();
    auto app = std::make_unique<TargetApp>();
    if (!app->start()) {
        error_ = QStringLiteral("the target application did not start");
        return nullptr;
    }
    // A new window gets the focus from the window manager; ask again in case another took it first.
    if (!app->waitFor([](const TargetState& s) { return s.active && s.focus == QLatin1String("box"); }, 5000)) {
        app->send(QStringLiteral("activate"));
        app->send(QStringLiteral("focus box"));
        if (!app->waitFor([](const TargetState& s) { return s.active && s.focus == QLatin1String("box"); })) {
            error_ = QStringLiteral("the target window did not become active");
            return nullptr;
        }
    }
    target_ = std::move(app);
    return target_.get();
}

int Desktop::run(const QString& program, const QStringList& args, QByteArray* output, const QByteArray& input,
                 int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier(ownGroup);
    process.start(program, args);
    if (!process.waitForStarted(5000)) return -1;
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    QByteArray got;
    const bool done = pumpUntil(
        [&] {
            got += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (!done) {
        end(process);
        return -1;
    }
    got += process.readAllStandardOutput();
    if (output) *output = got;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::optional<QString> Desktop::clipboardText() {
    QByteArray text;
    const int code = run(QStringLiteral("xclip"),
                         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                          QStringLiteral("-target"), QStringLiteral("UTF8_STRING")},
                         &text);
    if (code != 0) return std::nullopt;
    return QString::fromUtf8(text);
}

bool Desktop::setClipboardElsewhere(const QString& text) {
    if (clipboardOwner_) end(*clipboardOwner_);
    clipboardOwner_ = std::make_unique<QProcess>();
    clipboardOwner_->setStandardOutputFile(QProcess::nullDevice());
    clipboardOwner_->setChildProcessModifier(ownGroup);
    // -quiet keeps xclip in the foreground, so it is ours to end; it exits by itself once another
    // program takes the clipboard.
    clipboardOwner_->start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                    QStringLiteral("-quiet"), QStringLiteral("-i")});
    if (!clipboardOwner_->waitForStarted(5000)) return false;
    clipboardOwner_->write(text.toUtf8());
    clipboardOwner_->closeWriteChannel();
    return waitFor([&] { return clipboardText() == text; });
}

bool Desktop::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    return pumpUntil(condition, timeoutMs);
}

void Desktop::end(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    const pid_t group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    process.terminate();
    if (!process.waitForFinished(3000)) {
        ::kill(-group, SIGKILL);
        process.kill();
        process.waitForFinished(1000);
    }
    ::kill(-group, SIGKILL);  // whatever the leader left behind in its group
}

void Desktop::stop() {
    if (target_) target_->stop();
    target_.reset();
    if (clipboardOwner_) end(*clipboardOwner_);
    clipboardOwner_.reset();
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) end(**it);
    processes_.clear();
    runtime_.reset();
    if (running == this) running = nullptr;
}
