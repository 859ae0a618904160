// The accessibility service against a program of the tests' own (atspi_peer.py) on an accessibility bus
// of their own: a password field whose parts hold its text, children that lead back up, a Collection
// answer longer than asked, a program that answers no ping, a bus that never answers, a bus started
// again whose names are given to other programs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <atspi/atspi-constants.h>
#include <memory>

#include "correction/Mirror.h"
#include "linux/atspi/AtspiBus.h"
#include "platform/Accessibility.h"
#include "support/TestHome.h"

namespace {

// A message bus of the test's own, as dbus-daemon runs one.
class OwnBus {
public:
    explicit OwnBus(const QString& name) {
        const QString dir = QDir(TestHome::root()).filePath(name);
        QDir().mkpath(dir);
        const QString config = dir + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<auth>EXTERNAL</auth><policy context=\"default\">"
                                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                  "<allow own=\"*\"/></policy></busconfig>\n")
                       .arg(dir)
                       .toUtf8());
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~OwnBus() { stop(); }
    void stop() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

QJsonObject node(unsigned role, const QList<int>& states, const QStringList& children = {},
                 const std::optional<QString>& text = std::nullopt) {
    QJsonObject n{{"role", int(role)}, {"states", QJsonArray::fromVariantList([&] {
                                           QVariantList out;
                                           for (const int s : states) out << s;
                                           return out;
                                       }())},
                  {"children", QJsonArray::fromStringList(children)}};
    if (text) n.insert("text", *text);
    return n;
}

const QList<int> kShown = {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE};
const QList<int> kFocusedBox = {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE, ATSPI_STATE_FOCUSED, ATSPI_STATE_EDITABLE};

// The tests' program on `bus`, showing `tree` (its "nodes" under the application "/app" and its window
// "/win"); every question it is asked is written down.
class Peer {
public:
    Peer(const OwnBus& bus, QJsonObject tree, const QString& name = QStringLiteral("peer")) {
        log_ = QDir(TestHome::root()).filePath(name + QStringLiteral(".log"));
        tree.insert("log", log_);
        const QString file = QDir(TestHome::root()).filePath(name + QStringLiteral(".json"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) return;
        out.write(QJsonDocument(tree).toJson());
        out.close();
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(PARLUNE_SOURCE_DIR "/tests/linux/atspi/atspi_peer.py"), bus.address(), file});
        if (!process_.waitForStarted(10000)) return;
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("ready "))) name_ = line.mid(6);
    }
    ~Peer() { stop(); }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool ready() const { return !name_.isEmpty(); }
    const QString& busName() const { return name_; }
    qint64 pid() const { return process_.processId(); }
    // The questions asked so far, one "<path> <Interface>.<member>" each; forget() starts them again.
    QStringList asked() const {
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    int count(const QString& question) const { return int(asked().count(question)); }
    void forget() const { QFile::remove(log_); }

private:
    QProcess process_;
    QString log_;
    QString name_;
};

QJsonObject treeOf(const QJsonObject& nodes, bool collection = false) {
    QJsonObject all = nodes;
    all.insert("/app", node(ATSPI_ROLE_APPLICATION, {}, {"/win"}));
    return QJsonObject{{"toolkit", "GTK"}, {"collection", collection}, {"nodes", all}};
}

class AtspiPeerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        bus_ = std::make_unique<OwnBus>(QStringLiteral("bus"));
        ASSERT_FALSE(bus_->address().isEmpty());
        qputenv("AT_SPI_BUS_ADDRESS", bus_->address().toUtf8());
        // Nothing of an earlier case's bus: its connection, its last try, its ping lifetime.
        ASSERT_TRUE(Accessibility::shared().ask<bool>([] {
            AtspiBus::resetForTests();
            return true;
        }));
        Accessibility::shared().setTimeout(5.0);  // a loaded machine is slow, not hung
    }
    void start(const QJsonObject& tree) {
        peer_ = std::make_unique<Peer>(*bus_, tree);
        ASSERT_TRUE(peer_->ready());
    }
    AxRef focused() {
        const AxFocus focus = Accessibility::shared().focused(peer_->pid());
        EXPECT_EQ(focus.status, AxFocus::Status::Found);
        return focus.element;
    }
    std::unique_ptr<OwnBus> bus_;
    std::unique_ptr<Peer> peer_;
};

// A window with a password field whose text stands in the field and in its parts, the focus in one of
// them or on the field itself.
QJsonObject signIn(bool focusInside, bool collection) {
    QList<int> field = {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE, ATSPI_STATE_EDITABLE};
    if (!focusInside) field << ATSPI_STATE_FOCUSED;
    QJsonObject inner = node(ATSPI_ROLE_ENTRY, focusInside ? kFocusedBox : kShown, {"/deep"}, "hunter22");
    inner.insert("selection", QJsonArray{0, 6});
    return treeOf({{"/win", node(ATSPI_ROLE_FRAME, {ATSPI_STATE_ACTIVE, ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE},
                                 {"/label", "/secret"})},
                   {"/label", node(ATSPI_ROLE_LABEL, kShown, {}, "Garrowby Polymers sign in")},
                   {"/secret", node(ATSPI_ROLE_PASSWORD_TEXT, field, {"/inner"}, "hunter22")},
                   {"/inner", inner},
                   {"/deep", node(ATSPI_ROLE_LABEL, kShown, {}, "Hunter22 Hunter22")}},
                  collection);
}

TEST_F(AtspiPeerTest, NothingInAPasswordFieldIsEverReadAndItsPartsCountAsTheField) {
    const struct {
        const char* name;
        bool focusInside, collection;
    } cases[] = {{"focus in the field's part, walked", true, false},
                 {"focus in the field's part, Collection", true, true},
                 {"focus on the field itself", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(signIn(c.focusInside, c.collection));
        const AxRef box = focused();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->role(), AxRole::SecureTextField);
        EXPECT_TRUE(box->passwordField());
        EXPECT_EQ(box->value(), std::nullopt);
        EXPECT_EQ(box->selectedText(), std::nullopt);
        EXPECT_FALSE(box->selectedRange());
        EXPECT_FALSE(box->boundsForRange(AxTextRange{0, 2}));
        EXPECT_TRUE(box->children(10).isEmpty());
        EXPECT_FALSE(box->setSelectedText(QStringLiteral("x")));
        EXPECT_FALSE(box->setSelectedRange(AxTextRange{1, 0}));

        const AxRef system = Accessibility::shared().systemFocused();
        ASSERT_TRUE(system);
        EXPECT_TRUE(system->passwordField());
        EXPECT_EQ(system->selectedText(), std::nullopt);

        peer_->forget();
        const MirrorScan scan = Mirror::scan(Accessibility::shared().activeWindow(peer_->pid()), {});
        EXPECT_GE(peer_->count(QStringLiteral("/label Text.GetText")), 1);  // the scan did read the window
        EXPECT_FALSE(scan.words().contains(QStringLiteral("Hunter22")));
        EXPECT_FALSE(scan.pool.contains(QStringLiteral("Hunter22")));
        // The scan never enters the field.
        EXPECT_EQ(peer_->count(QStringLiteral("/secret Accessible.GetChildren")), 0);
        EXPECT_EQ(peer_->count(QStringLiteral("/inner Accessible.GetChildren")), 0);

        // Through every path, the field's text was never asked for.
        for (const QString& question : peer_->asked())
            EXPECT_FALSE(question.contains(QStringLiteral(" Text.")) && !question.startsWith(QStringLiteral("/label")))
                << question.toStdString();
        peer_.reset();
    }
}

// A walk meets each object once: children that lead back up to the window are not read again.
TEST_F(AtspiPeerTest, AScanReadsATreeWhoseChildrenLeadBackUpOnce) {
    start(treeOf({{"/win", node(ATSPI_ROLE_FRAME, {ATSPI_STATE_ACTIVE, ATSPI_STATE_SHOWING}, {"/panel"})},
                  {"/panel", node(ATSPI_ROLE_PANEL, kShown, {"/label", "/win", "/panel"})},
                  {"/label", node(ATSPI_ROLE_LABEL, kShown, {"/panel"}, "Okonkwo Polymers rollout")}}));
    peer_->forget();
    Mirror::scan(Accessibility::shared().activeWindow(peer_->pid()), {});
    EXPECT_EQ(peer_->count(QStringLiteral("/label Accessible.GetChildren")), 1) << peer_->asked().join('\n').toStdString();
    EXPECT_EQ(peer_->count(QStringLiteral("/label Accessible.GetRole")), 1);
    EXPECT_EQ(peer_->count(QStringLiteral("/panel Accessible.GetChildren")), 1);
    EXPECT_EQ(peer_->count(QStringLiteral("/win Accessible.GetChildren")), 1);
}

// A program that answers the Collection question with more objects than asked for gives only the limit.
TEST_F(AtspiPeerTest, TheTextsOnScreenStopAtTheirLimitHoweverManyTheProgramGives) {
    QJsonObject nodes;
    QStringList labels;
    for (int i = 0; i < 30; ++i) {
        const QString path = QStringLiteral("/l%1").arg(i);
        labels << path;
        nodes.insert(path, node(ATSPI_ROLE_LABEL, kShown, {}, QStringLiteral("label %1").arg(i)));
    }
    labels << labels.first();  // and one twice
    nodes.insert("/win", node(ATSPI_ROLE_FRAME, {ATSPI_STATE_ACTIVE, ATSPI_STATE_SHOWING}, labels));
    QJsonObject tree = treeOf(nodes, true);
    tree.insert("ignoreCount", true);
    start(tree);
    const AxRef window = Accessibility::shared().activeWindow(peer_->pid());
    ASSERT_TRUE(window);
    const std::optional<QList<AxRef>> five = window->readableDescendants(5);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->size(), 5);
    const std::optional<QList<AxRef>> all = window->readableDescendants(100);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 30);
}

// A program that left a call unanswered and answers no ping is asked again once its ping is old: it is
// not taken for silent for good.
TEST_F(AtspiPeerTest, AProgramThatAnswersNoPingIsAskedAgainOnceThePingIsOld) {
    QJsonObject tree =
        treeOf({{"/win", node(ATSPI_ROLE_FRAME, {ATSPI_STATE_ACTIVE, ATSPI_STATE_SHOWING}, {"/box"})},
                {"/box", node(ATSPI_ROLE_ENTRY, kFocusedBox, {}, "still here")}});
    tree.insert("hang", QJsonArray{"GetText", "Ping"});
    start(tree);
    ASSERT_TRUE(Accessibility::shared().ask<bool>([] {
        AtspiBus::setPingLifetime(1500);
        return true;
    }));
    const AxRef box = focused();
    ASSERT_TRUE(box);
    Accessibility::shared().setTimeout(0.3);
    EXPECT_EQ(box->value(), std::nullopt);  // unanswered: set aside
    EXPECT_EQ(Accessibility::shared().focused(peer_->pid()).status, AxFocus::Status::NoAnswer);
    QThread::msleep(1700);
    Accessibility::shared().setTimeout(5.0);
    EXPECT_EQ(Accessibility::shared().focused(peer_->pid()).status, AxFocus::Status::Found);
}

// A socket that takes connections and never says a word, as a hung bus does.
class SilentSocket {
public:
    SilentSocket() {
        path_ = QDir(TestHome::root()).filePath(QStringLiteral("silent")).toUtf8();
        ::unlink(path_.constData());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path_.constData(), sizeof(address.sun_path));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 16) != 0)
            path_.clear();
    }
    ~SilentSocket() {
        ::close(fd_);
        ::unlink(path_.constData());
    }
    QByteArray address() const { return QByteArrayLiteral("unix:path=") + path_; }

private:
    QByteArray path_;
    int fd_ = -1;
};

// Opening the connection ends by the work's deadline: a bus that never answers holds up neither the
// work queued behind nor the first question once a bus answers.
TEST_F(AtspiPeerTest, ABusThatNeverAnswersCostsEachQuestionNoMoreThanItsTimeOut) {
    const struct {
        const char* name;
        const char* variable;
    } cases[] = {{"the accessibility bus", "AT_SPI_BUS_ADDRESS"}, {"the session bus", "DBUS_SESSION_BUS_ADDRESS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SilentSocket silent;
        ASSERT_FALSE(silent.address().endsWith('='));
        qunsetenv("AT_SPI_BUS_ADDRESS");
        qputenv(c.variable, silent.address());
        Accessibility::shared().setTimeout(1.0);
        for (int i = 0; i < 3; ++i) Accessibility::shared().post([] { Accessibility::shared().trusted(); });
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(Accessibility::shared().trusted());
        // The bus answers again: the first question after the retry pause is answered.
        start(treeOf({{"/win", node(ATSPI_ROLE_FRAME, {ATSPI_STATE_ACTIVE, ATSPI_STATE_SHOWING}, {})}}));
        qputenv("AT_SPI_BUS_ADDRESS", bus_->address().toUtf8());
        QThread::msleep(1100);
        EXPECT_TRUE(Accessibility::shared().trusted()) << TestHome::logLines().join('\n').toStdString();
        EXPECT_LT(timer.elapsed(), 6000);
        peer_.reset();
        // The next case starts from no connection.
        bus_ = std::make_unique<OwnBus>(QStringLiteral("bus%1").arg(c.variable));
        QThread::msleep(1100);
    }
}

// A program's text offsets, learned by its bus name, are forgotten with the bus: started again, the bus
// gives the same name to another program that counts otherwise.
TEST_F(AtspiPeerTest, WhatWasLearnedOfAProgramGoesWithTheBus) {
    const QString wave = QStringLiteral("\U0001F44B hi there");
    auto tree = [&](const char* toolkit, int start, int end) {
        QJsonObject box = node(ATSPI_ROLE_ENTRY, kFocusedBox, {}, wave);
        box.insert("selection", QJsonArray{start, end});
        QJsonObject t = treeOf({{"/win", node(ATSPI_ROLE_FRAME, {ATSPI_STATE_ACTIVE, ATSPI_STATE_SHOWING}, {"/box"})},
                                {"/box", box}});
        t.insert("toolkit", toolkit);
        return t;
    };
    // Qt counts UTF-16 units: "hi" is 3 to 5; GTK counts characters: 2 to 4.
    start(tree("Qt", 3, 5));
    const QString first = peer_->busName();
    AxRef box = focused();
    ASSERT_TRUE(box);
    std::optional<AxTextRange> range = box->selectedRange();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->location, 3);
    EXPECT_EQ(range->length, 2);

    peer_.reset();
    bus_->stop();
    bus_ = std::make_unique<OwnBus>(QStringLiteral("again"));
    qputenv("AT_SPI_BUS_ADDRESS", bus_->address().toUtf8());
    start(tree("GTK", 2, 4));
    ASSERT_EQ(peer_->busName(), first);
    QThread::msleep(1100);  // past the pause between tries to connect
    box = focused();
    ASSERT_TRUE(box);
    range = box->selectedRange();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->location, 3);
    EXPECT_EQ(range->length, 2);
}

}  // namespace
