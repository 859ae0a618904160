#include "support/WaylandDesktop.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

#include "linux/portal/PortalRequest.h"
#include "support/RigProcess.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

#ifndef PARLUNE_SOURCE_DIR
#error "PARLUNE_SOURCE_DIR names the source tree (set by tests/support/CMakeLists.txt)"
#endif

namespace {
WaylandDesktop* running = nullptr;
const QString busName = QStringLiteral("parlune-wayland-rig");
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
// The system's Python, which has the GObject bindings of the accessibility library (a Python of the
// user's own on PATH may not).
const QString python = QStringLiteral("/usr/bin/python3");

QString multiarchLibexec(const QString& name) {
    for (const QString& dir : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs)) {
        const QString path = QStringLiteral("/usr/lib/") + dir + QStringLiteral("/libexec/") + name;
        if (QFileInfo(path).isExecutable()) return path;
    }
    return {};
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
}  // namespace

WaylandDesktop::WaylandDesktop() = default;

WaylandDesktop::~WaylandDesktop() { stop(); }

WaylandDesktop* WaylandDesktop::current() { return running; }

QString WaylandDesktop::runtime() const { return root_ ? root_->filePath(QStringLiteral("runtime")) : QString(); }

QString WaylandDesktop::home() const { return root_ ? root_->filePath(QStringLiteral("home")) : QString(); }

QDBusConnection WaylandDesktop::bus() const { return QDBusConnection(busName); }

QProcessEnvironment WaylandDesktop::sessionEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The session's own, whatever the test process points at since (the sound rig moves its runtime).
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
    return env;
}

QProcess* WaylandDesktop::spawn(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                                const QString& logName) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    // Each piece's chatter goes to a file of the rig's, read when a test fails to see why.
    process->setStandardOutputFile(root_->filePath(logName + QStringLiteral(".log")));
    process->setStandardErrorFile(root_->filePath(logName + QStringLiteral(".log")), QIODevice::Append);
    return RigProcess::startKept(processes_, std::move(process), program, args, &error_);
}

bool WaylandDesktop::start(const Options& options) {
    running = this;
    const QString testHome = TestHome::root();
    const QString parent = testHome.isEmpty() ? QDir::tempPath() : QFileInfo(testHome).path();
    root_ = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/wayland-XXXXXX"));
    if (!root_->isValid() || !QDir().mkpath(runtime()) || !QDir().mkpath(home() + QStringLiteral("/.config")) ||
        !QDir().mkpath(home() + QStringLiteral("/.local/share")) || !QDir().mkpath(home() + QStringLiteral("/Pictures"))) {
        error_ = QStringLiteral("no folders for the rig");
        return false;
    }
    QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The session as its programs see it, set before the bus starts: what the bus starts on demand
    // inherits the bus's environment.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
    // A full path, which stays right when another rig (the sound server's) moves XDG_RUNTIME_DIR.
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(runtime() + QStringLiteral("/wayland-0")));
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qputenv("KDE_FULL_SESSION", "true");
    qputenv("KDE_SESSION_VERSION", "5");
    for (const char* name : {"DISPLAY", "AT_SPI_BUS_ADDRESS", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"})
        qunsetenv(name);
    return startBus(options) && startCompositor() && startPortals(options) && startAccessibility();
}

bool WaylandDesktop::startBus(const Options& options) {
    busAddress_ = QStringLiteral("unix:path=") + runtime() + QStringLiteral("/bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.toUtf8());
    QProcessEnvironment env = sessionEnvironment();
    if (!options.shortcuts) {
        // The portal reads which backend serves what from this folder: one without the shortcut portal.
        const QString portals = root_->filePath(QStringLiteral("portals"));
        QFile kde(QStringLiteral("/usr/share/xdg-desktop-portal/portals/kde.portal"));
        if (!QDir().mkpath(portals) || !kde.open(QIODevice::ReadOnly)) {
            error_ = QStringLiteral("no portal description to change");
            return false;
        }
        QByteArray text = kde.readAll();
        text.replace("org.freedesktop.impl.portal.GlobalShortcuts", "");
        text.replace(";;", ";");
        if (!writeFile(portals + QStringLiteral("/kde.portal"), text)) {
            error_ = QStringLiteral("cannot write the portal description");
            return false;
        }
        env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals);
    }
    QProcess* daemon = spawn(QStringLiteral("dbus-daemon"),
                          {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--address=") + busAddress_},
                          env, QStringLiteral("bus"));
    if (!daemon) return false;
    const bool up = RigProcess::pumpUntil(
        [&] {
            QDBusConnection::disconnectFromBus(busName);
            return QDBusConnection::connectToBus(busAddress_, busName).isConnected() ||
                   daemon->state() != QProcess::Running;
        },
        10000);
    if (!up || !bus().isConnected()) {
        error_ = QStringLiteral("the session bus did not start");
        return false;
    }
    return true;
}

bool WaylandDesktop::nameOwned(const QString& name) {
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("NameHasOwner"));
    ask << name;
    const QDBusMessage reply = bus().call(ask, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

bool WaylandDesktop::waitForName(const QString& name, QProcess* owner, int timeoutMs) {
    const bool up = RigProcess::pumpUntil(
        [&] { return nameOwned(name) || (owner && owner->state() != QProcess::Running); }, timeoutMs);
    if (!up || !nameOwned(name)) {
        error_ = name + QStringLiteral(" did not come up");
        return false;
    }
    return true;
}

bool WaylandDesktop::startCompositor() {
    // The installed compositor carries a file capability this container's bounding set lacks, so it
    // cannot be executed; a copy (a copy drops file capabilities) runs.
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    const QString copy = root_->filePath(QStringLiteral("kwin_wayland"));
    if (installed.isEmpty() || !QFile::copy(installed, copy) ||
        !QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner)) {
        error_ = QStringLiteral("no kwin_wayland to run");
        return false;
    }
    // No lock screen: an idle lock in a long run would take the keys.
    // It makes the socket itself; a display named in its environment would be a compositor to run in.
    QProcessEnvironment env = sessionEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess* kwin = spawn(copy,
                           {QStringLiteral("--virtual"), QStringLiteral("--width"), QStringLiteral("1280"),
                            QStringLiteral("--height"), QStringLiteral("800"), QStringLiteral("--no-lockscreen"),
                            QStringLiteral("--socket"), QStringLiteral("wayland-0")},
                           env, QStringLiteral("kwin"));
    if (!kwin) return false;
    // Ready once its socket is there and it hosts the shortcut service on the bus.
    const QString socket = runtime() + QStringLiteral("/wayland-0");
    const bool up = RigProcess::pumpUntil(
        [&] { return (QFile::exists(socket) && nameOwned(QStringLiteral("org.kde.kglobalaccel"))) ||
                     kwin->state() != QProcess::Running; },
        20000);
    if (!up || kwin->state() != QProcess::Running) {
        error_ = QStringLiteral("kwin_wayland did not start (see kwin.log in the rig's folder)");
        return false;
    }
    return true;
}

bool WaylandDesktop::startPortals(const Options& options) {
    QProcessEnvironment env = sessionEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    if (options.pipewire) {
        for (const QString& program : {QStringLiteral("pipewire"), QStringLiteral("wireplumber")})
            if (!spawn(program, {}, env, program)) return false;
    }
    // Debian keeps the KDE backend in the multiarch libexec folder.
    const QString backend = multiarchLibexec(QStringLiteral("xdg-desktop-portal-kde"));
    if (backend.isEmpty()) {
        error_ = QStringLiteral("xdg-desktop-portal-kde is not installed");
        return false;
    }
    QProcess* kde = spawn(backend, {}, env, QStringLiteral("portal-kde"));
    if (!kde || !waitForName(QStringLiteral("org.freedesktop.impl.portal.desktop.kde"), kde, 20000)) return false;
    if (!options.shortcuts) env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), root_->filePath(QStringLiteral("portals")));
    QProcess* portal = spawn(QStringLiteral("/usr/libexec/xdg-desktop-portal"), {QStringLiteral("-v")}, env,
                             QStringLiteral("portal"));
    return portal && waitForName(Portal::service, portal, 20000);
}

bool WaylandDesktop::startAccessibility() {
    QProcess* launcher = spawn(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")},
                               sessionEnvironment(), QStringLiteral("atspi"));
    if (!launcher || !waitForName(QStringLiteral("org.a11y.Bus"), launcher, 15000)) return false;
    // Qt programs put their widgets on the accessibility bus only when it says it is enabled as they
    // start.
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    if (bus().call(set, QDBus::Block, 5000).type() != QDBusMessage::ReplyMessage) {
        error_ = QStringLiteral("the accessibility bus could not be enabled");
        return false;
    }
    return true;
}

bool WaylandDesktop::openKeys() {
    if (!keysSession_.isEmpty()) return true;
    const QDBusConnection connection = bus();
    const Portal::Response created = Portal::Request::wait(
        connection, remoteDesktop, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), Portal::token(QStringLiteral("rig"))}}, 10000);
    const QString session = created.results.value(QStringLiteral("session_handle")).toString();
    if (!created.ok() || session.isEmpty()) {
        error_ = QStringLiteral("the rig's RemoteDesktop session was refused: ") + created.error;
        return false;
    }
    const Portal::Response devices = Portal::Request::wait(connection, remoteDesktop, QStringLiteral("SelectDevices"),
                                                           {QVariant::fromValue(QDBusObjectPath(session))},
                                                           {{QStringLiteral("types"), uint(3)}}, 10000);  // keys, pointer
    const Portal::Response started = Portal::Request::wait(
        connection, remoteDesktop, QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session)), QString()},
        {}, 10000);
    if (!devices.ok() || !started.ok()) {
        error_ = QStringLiteral("the rig's RemoteDesktop session did not start: ") + devices.error + started.error;
        return false;
    }
    keysSession_ = session;
    return true;
}

bool WaylandDesktop::key(int code, bool down) {
    if (!openKeys()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(Portal::service, Portal::path, remoteDesktop,
                                                       QStringLiteral("NotifyKeyboardKeycode"));
    call << QVariant::fromValue(QDBusObjectPath(keysSession_)) << QVariantMap() << code << uint(down ? 1 : 0);
    const QDBusMessage reply = bus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error_ = QStringLiteral("a key press was refused: ") + reply.errorMessage();
        return false;
    }
    return true;
}

bool WaylandDesktop::notify(const QString& method, const QVariantList& args) {
    if (!openKeys()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(Portal::service, Portal::path, remoteDesktop, method);
    call << QVariant::fromValue(QDBusObjectPath(keysSession_)) << QVariantMap();
    for (const QVariant& arg : args) call << arg;
    const QDBusMessage reply = bus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error_ = method + QStringLiteral(" was refused: ") + reply.errorMessage();
        return false;
    }
    return true;
}

bool WaylandDesktop::drag(QPoint from, QPoint to) {
    constexpr int leftButton = 272;  // BTN_LEFT
    const auto move = [this](double dx, double dy) {
        const bool ok = notify(QStringLiteral("NotifyPointerMotion"), {dx, dy});
        QThread::msleep(30);
        return ok;
    };
    if (!move(-100000, -100000) || !move(from.x(), from.y())) return false;
    if (!notify(QStringLiteral("NotifyPointerButton"), {leftButton, uint(1)})) return false;
    QThread::msleep(60);
    const int steps = 10;
    for (int i = 0; i < steps; ++i)
        if (!move(double(to.x() - from.x()) / steps, double(to.y() - from.y()) / steps)) return false;
    return notify(QStringLiteral("NotifyPointerButton"), {leftButton, uint(0)});
}

bool WaylandDesktop::press(const QList<int>& codes) {
    for (int code : codes)
        if (!key(code, true)) return false;
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        if (!key(*it, false)) return false;
    return true;
}

qint64 WaylandDesktop::launch(const QString& program, const QStringList& args) {
    QProcessEnvironment env = sessionEnvironment();
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    QProcess* process = spawn(program, args, env, QFileInfo(program).fileName());
    return process ? process->processId() : 0;
}

TargetApp* WaylandDesktop::qtTarget() {
    if (qtTarget_) return qtTarget_.get();
    auto app = std::make_unique<TargetApp>();
    if (!app->start(QStringLiteral("wayland"))) {
        error_ = QStringLiteral("the Qt target did not start");
        return nullptr;
    }
    // A new window takes the focus when it maps.
    if (!app->waitFor([](const TargetState& s) { return s.active && s.focus == QLatin1String("box"); }, 20000)) {
        error_ = QStringLiteral("the Qt target's box did not get the focus");
        return nullptr;
    }
    qtTarget_ = std::move(app);
    return qtTarget_.get();
}

qint64 WaylandDesktop::gtkEditor() {
    // A standalone instance: no other one on the bus to hand the window to.
    const qint64 pid = launch(QStringLiteral("gnome-text-editor"), {QStringLiteral("--standalone")});
    if (!pid) return 0;
    if (!RigProcess::pumpUntil([&] { return focusedText(pid).has_value(); }, 20000)) {
        QFile log(root_->filePath(QStringLiteral("gnome-text-editor.log")));
        log.open(QIODevice::ReadOnly);
        error_ = QStringLiteral("the GTK editor's text view did not get the focus: ") +
                 QString::fromUtf8(log.readAll().right(2000));
        return 0;
    }
    return pid;
}

std::optional<QString> WaylandDesktop::focusedText(qint64 pid) {
    QByteArray out;
    QProcessEnvironment env = sessionEnvironment();
    const int code = RigProcess::run(
        python, {QStringLiteral(PARLUNE_SOURCE_DIR "/tests/support/focused_text.py"), QString::number(pid)}, &out, {},
        10000, env);
    if (code != 0) return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    if (!json.contains(QStringLiteral("text"))) return std::nullopt;
    return json.value(QStringLiteral("text")).toString();
}

bool WaylandDesktop::activate(qint64 pid) {
    const QString script = root_->filePath(QStringLiteral("activate.js"));
    if (!writeFile(script, "const all = workspace.clientList();\n"
                           "for (let i = 0; i < all.length; ++i)\n"
                           "    if (all[i].pid === " +
                               QByteArray::number(pid) + ") workspace.activeClient = all[i];\n"))
        return false;
    const QString kwin = QStringLiteral("org.kde.KWin");
    const QString name = QStringLiteral("parlune-rig-activate");
    QDBusMessage load = QDBusMessage::createMethodCall(kwin, QStringLiteral("/Scripting"),
                                                       QStringLiteral("org.kde.kwin.Scripting"),
                                                       QStringLiteral("loadScript"));
    load << script << name;
    const QDBusMessage loaded = bus().call(load, QDBus::Block, 5000);
    bool ran = false;
    if (loaded.type() == QDBusMessage::ReplyMessage && !loaded.arguments().isEmpty()) {
        const QString id = loaded.arguments().first().toString();
        // The script's object is at /<id> in this version, at /Scripting/Script<id> in others.
        for (const QString& object : {QStringLiteral("/") + id, QStringLiteral("/Scripting/Script") + id}) {
            QDBusMessage run = QDBusMessage::createMethodCall(kwin, object, QStringLiteral("org.kde.kwin.Script"),
                                                              QStringLiteral("run"));
            if (bus().call(run, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage) {
                ran = true;
                break;
            }
        }
    }
    QDBusMessage unload = QDBusMessage::createMethodCall(kwin, QStringLiteral("/Scripting"),
                                                         QStringLiteral("org.kde.kwin.Scripting"),
                                                         QStringLiteral("unloadScript"));
    unload << name;
    bus().call(unload, QDBus::Block, 5000);
    return ran;
}

std::optional<QString> WaylandDesktop::clipboardText() {
    QByteArray out;
    const int code = RigProcess::run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}, &out, {}, 10000,
                                     sessionEnvironment());
    if (code != 0) return std::nullopt;
    return QString::fromUtf8(out);
}

QStringList WaylandDesktop::clipboardTypes() {
    QByteArray out;
    if (RigProcess::run(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")}, &out, {}, 10000,
                        sessionEnvironment()) != 0)
        return {};
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool WaylandDesktop::setClipboardElsewhere(const QByteArray& data, const QString& mime) {
    if (clipboardOwner_) RigProcess::end(*clipboardOwner_);
    clipboardOwner_ = std::make_unique<QProcess>();
    clipboardOwner_->setProcessEnvironment(sessionEnvironment());
    clipboardOwner_->setChildProcessModifier(RigProcess::ownGroup);
    clipboardOwner_->setStandardOutputFile(QProcess::nullDevice());
    // In the foreground, so it stays ours to end; without a type it was seen to offer a garbled one.
    clipboardOwner_->start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("--type"), mime});
    if (!clipboardOwner_->waitForStarted(5000)) return false;
    clipboardOwner_->write(data);
    clipboardOwner_->closeWriteChannel();
    return RigProcess::pumpUntil([&] { return clipboardTypes().contains(mime); }, 10000);
}

void WaylandDesktop::endStragglers() {
    // What the session bus started on demand, and what forked away from its parent (a clipboard
    // server), is found by the runtime folder in its environment, and ended by its pid.
    const QByteArray mark = "XDG_RUNTIME_DIR=" + QFile::encodeName(runtime());
    const auto find = [&] {
        QList<pid_t> found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = pid_t(entry.toInt(&number));
            if (!number || pid == ::getpid()) continue;
            QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
            if (!environ.open(QIODevice::ReadOnly)) continue;
            if (environ.readAll().split('\0').contains(mark)) found << pid;
        }
        return found;
    };
    for (pid_t pid : find()) ::kill(pid, SIGTERM);
    RigProcess::pumpUntil([&] { return find().isEmpty(); }, 3000);
    for (pid_t pid : find()) ::kill(pid, SIGKILL);
}

void WaylandDesktop::stop() {
    if (qtTarget_) qtTarget_->stop();
    qtTarget_.reset();
    if (clipboardOwner_) RigProcess::end(*clipboardOwner_);
    clipboardOwner_.reset();
    keysSession_.clear();
    QDBusConnection::disconnectFromBus(busName);
    // The programs in the session first, then the portals, the compositor and last the bus.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) RigProcess::end(**it);
    processes_.clear();
    if (root_) endStragglers();
    root_.reset();
    if (running == this) running = nullptr;
}
