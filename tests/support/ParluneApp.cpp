#include "support/ParluneApp.h"

#include "core/Files.h"
#include "core/Paths.h"
#include "support/WaitFor.h"

ParluneApp::~ParluneApp() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
}

QString ParluneApp::binary() { return QStringLiteral(PARLUNE_BINARY_DIR "/src/app/parlune"); }

QString ParluneApp::logText() {
    return QString::fromUtf8(Files::read(Paths::file(QStringLiteral("parlune.log"))).value_or(QByteArray()));
}

bool ParluneApp::logged(const QString& line) { return logText().contains(u' ' + line + u'\n'); }

bool ParluneApp::waitForLine(const QString& line, double seconds) {
    return waitServing([&line] { return logged(line); }, seconds);
}

bool ParluneApp::start(const QProcessEnvironment& extra, bool onDesktop, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // the test's fresh home
    if (!onDesktop) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(extra);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(binary(), arguments);
    if (!process_.waitForStarted(30000)) return false;
    return waitForLine(QStringLiteral("launch: Parlune started"));
}

int ParluneApp::waitForExit(double seconds) {
    if (!waitServing([this] { return process_.state() == QProcess::NotRunning; }, seconds)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
