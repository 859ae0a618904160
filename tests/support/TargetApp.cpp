#include "support/TargetApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#ifndef PARLUNE_TEST_TARGET
#error "PARLUNE_TEST_TARGET names the target program (set by tests/support/CMakeLists.txt)"
#endif

TargetApp::~TargetApp() { stop(); }

bool TargetApp::start(const QString& platform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(PARLUNE_TEST_TARGET), {});
    if (!process_.waitForStarted(10000)) return false;
    return waitFor([this](const TargetState&) { return lines_ > 0; }, 20000);
}

qint64 TargetApp::pid() const { return process_.processId(); }

void TargetApp::read() {
    pending_ += process_.readAllStandardOutput();
    for (int end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (!line.startsWith("state ")) continue;
        const QJsonObject json = QJsonDocument::fromJson(line.mid(6)).object();
        state_.box = json.value(QStringLiteral("box")).toString();
        state_.password = json.value(QStringLiteral("password")).toString();
        state_.focus = json.value(QStringLiteral("focus")).toString();
        const QJsonArray selection = json.value(QStringLiteral("selection")).toArray();
        state_.selectionStart = selection.at(0).toInt();
        state_.selectionEnd = selection.at(1).toInt();
        state_.active = json.value(QStringLiteral("active")).toBool();
        state_.pasted = json.value(QStringLiteral("pasted")).toInt();
        state_.copied = json.value(QStringLiteral("copied")).toInt();
        state_.shortcuts = json.value(QStringLiteral("shortcuts")).toInt();
        ++lines_;
    }
}

const TargetState& TargetApp::state() {
    QCoreApplication::processEvents();
    read();
    return state_;
}

bool TargetApp::waitFor(const std::function<bool(const TargetState&)>& condition, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        read();
        if (condition(state_)) return true;
        if (waited.elapsed() > timeoutMs || process_.state() != QProcess::Running) return false;
        // Events first: the target may be waiting for this process (its clipboard, for one).
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process_.waitForReadyRead(10);
    }
}

bool TargetApp::send(const QString& command) {
    const int before = lines_;
    process_.write(command.toUtf8() + '\n');
    return waitFor([&](const TargetState&) { return lines_ > before; });
}

bool TargetApp::set(const QString& field, const QString& text) {
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return send(QStringLiteral("set ") + field + QLatin1Char(' ') + QString::fromUtf8(json.mid(1, json.size() - 2)));
}

void TargetApp::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}
