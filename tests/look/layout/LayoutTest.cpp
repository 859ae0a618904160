// Every page of the main window as a new user first sees it, its archives and lists empty (a screen
// recording's detail with its movie besides), the setup, the tray menu, the toasts and the panels (the
// screen recording chooser and control panel, the call prompt, the status panel, the how-to card, the
// screenshot editor's window, the to-do notepad's two pages), shown offscreen at their opening and
// smallest sizes, at the desktop font, a font a quarter larger and a scale factor of 2: no label or
// button may show only part of its text, nor words in a card reach its edge. The list of what was
// walked is printed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "app/ui/StatusMenu.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "input/TalkKey.h"
#include "input/ui/HUD.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "look/layout/LayoutCheck.h"
#include "meetings/ui/CallPrompt.h"
#include "pill/HowToCenter.h"
#include "pill/ui/HowToOverlay.h"
#include "screenrec/GuideFixture.h"
#include "screenrec/MovieWriter.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/ScreenRecorder.h"
#include "screenrec/ui/RecChooser.h"
#include "screenrec/ui/RecControl.h"
#include "screenrec/ui/RecordingDetail.h"
#include "screenshots/Shot.h"
#include "screenshots/ShotStore.h"
#include "screenshots/EditorFit.h"
#include "screenshots/ui/ShotEditorWindow.h"
#include "screenshots/ui/ShotToast.h"
#include "settings/ui/SetupView.h"
#include "settings/ui/SetupWindow.h"
#include "support/ManualClock.h"
#include "todos/TodoPadModel.h"
#include "todos/TodoStore.h"
#include "todos/ui/TodoPadView.h"
#include "support/TestHome.h"
#include "window/Pane.h"
#include "window/ui/MainView.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MetricsPane.h"

namespace {

// What each run looks at, one line per surface and size. `make` builds and shows it; what it made for
// the walk alone goes into `keep`, which ends with the walk.
struct Surface {
    QString name;
    std::function<QWidget*(std::vector<std::unique_ptr<QObject>>& keep)> make;
};
using Keep = std::vector<std::unique_ptr<QObject>>;

template <typename W>
W* kept(Keep& keep, W* widget) {
    keep.emplace_back(widget);
    widget->show();
    return widget;
}

// The main window's default and smallest sizes, by name.
QList<std::pair<QString, QSize>> windowSizes() {
    return {{QStringLiteral("default"), QSize(MainWindow::contentWidth, MainWindow::contentHeight)},
            {QStringLiteral("smallest"), QSize(MainView::minWidth, MainView::minHeight)}};
}

QList<Surface> mainWindowPages() {
    QList<Surface> out;
    const QList<std::pair<QString, QSize>> sizes = windowSizes();
    for (const auto& [sizeName, size] : sizes)
        for (Pane pane : Panes::all())
            out << Surface{QStringLiteral("main window, %1 (%2 size)").arg(Panes::raw(pane), sizeName),
                           [pane, size = size](Keep& keep) -> QWidget* {
                               auto* view = new MainView(pane);
                               view->resize(size);
                               return kept(keep, view);
                           }};
    // Metrics' chart over its two longer ranges, at both sizes.
    for (const auto& [sizeName, size] : sizes)
        for (int days : {30, 90})
            out << Surface{QStringLiteral("main window, Metrics, %1 days (%2 size)").arg(days).arg(sizeName),
                           [days, size = size](Keep& keep) -> QWidget* {
                               auto* view = new MainView(Pane::metrics);
                               view->resize(size);
                               if (auto* metrics = view->findChild<MetricsPane*>()) metrics->setRange(days);
                               return kept(keep, view);
                           }};
    // The second tab of Your words, at both sizes.
    for (const auto& [sizeName, size] : sizes)
        out << Surface{QStringLiteral("main window, Your words, Grow your language (%1 size)").arg(sizeName),
                       [size = size](Keep& keep) -> QWidget* {
                           Settings::shared().set(QStringLiteral("yourWordsTab"), QStringLiteral("grow"));
                           auto* view = new MainView(Pane::words);
                           view->resize(size);
                           return kept(keep, view);
                       }};
    return out;
}

// A second of a wide screen, written as the recorder writes its movies.
bool writeMovie(const QString& path) {
    MovieWriter::Settings settings;
    settings.width = 1280;
    settings.height = 720;
    QString error;
    auto writer = MovieWriter::create(path, settings, error);
    if (!writer) return false;
    const std::vector<uchar> frame(size_t(settings.width) * settings.height * 4, 0x80);
    for (int i = 0; i < 30; ++i)
        if (!writer->video(frame.data(), settings.width * 4, i / 30.0)) return false;
    return writer->finish(error);
}

// A finished recording with a narrated guide and a real movie, so the detail lays out the video at the
// size a user's recording has.
ScreenRecording recordingWithGuide() {
    ScreenRecording r = recordingWithMovie(QStringLiteral("guide"), 0, false);
    EXPECT_TRUE(writeMovie(*RecordingStore::fileOf(r, r.video)));
    r.title = QStringLiteral("Sending an invoice");
    r.status = RecordingStatus::done;
    r.seconds = 1;
    r.transcript = QStringLiteral("Open Billing, then pick the month.");
    QImage still(1280, 720, QImage::Format_RGB32);
    still.fill(Qt::darkCyan);
    still.save(*RecordingStore::fileOf(r, QStringLiteral("step-01.jpg")));
    r.steps = {
        GuideStep{Uuid::make(), 0, QStringLiteral("Open Billing"), QStringLiteral("Click Billing in the menu."),
                  QStringLiteral("step-01.jpg")},
        GuideStep{Uuid::make(), 1.5, QStringLiteral("Pick the month"), QStringLiteral("Choose March."), std::nullopt}};
    return r;
}

QList<Surface> recordingDetail() {
    QList<Surface> out;
    const QList<std::pair<QString, QSize>> sizes = windowSizes();
    for (const auto& [sizeName, size] : sizes)
        out << Surface{
            QStringLiteral("main window, Screen recordings, a recording and its guide (%1 size)").arg(sizeName),
            [size = size](Keep& keep) -> QWidget* {
                const ScreenRecording r = recordingWithGuide();
                RecordingStore::shared().add(r);
                ShotsNav::shared().setOpenRecording(r.id);
                auto* view = kept(keep, new MainView(Pane::recordings));
                view->resize(size);
                // Laid out as shown once the movie is open and its picture's size known.
                auto* detail = view->findChild<RecordingDetail*>();
                EXPECT_NE(detail, nullptr) << "the recording did not open";
                if (detail) {
                    EXPECT_TRUE(QTest::qWaitFor(
                        [detail] {
                            const auto status = detail->player()->mediaStatus();
                            return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
                        },
                        10'000))
                        << "the movie did not open";
                }
                return view;
            }};
    return out;
}

QList<Surface> setupPages() {
    QList<Surface> out;
    for (int page = 0; page < SetupView::count; ++page)
        out << Surface{QStringLiteral("setup, page %1 of %2").arg(page + 1).arg(int(SetupView::count)),
                       [page](Keep& keep) -> QWidget* {
                           auto* view = new SetupView([] {}, page);
                           view->setFixedSize(SetupWindow::windowWidth, SetupWindow::windowHeight);
                           return kept(keep, view);
                       }};
    return out;
}

Shot pictured(const QString& kind) {
    Shot shot;
    shot.id = QUuid::createUuid();
    shot.at = QDateTime::currentDateTimeUtc();
    shot.kind = kind;
    shot.file = shot.id.toString(QUuid::WithoutBraces) + QStringLiteral(".png");
    shot.text = QStringLiteral("Quarterly figures\nRevenue up four per cent\nCosts flat");
    QDir().mkpath(Paths::shots());
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(QDir(Paths::shots()).filePath(shot.file));
    return shot;
}

QList<Surface> panels() {
    QList<Surface> out;
    out << Surface{QStringLiteral("tray menu"), [](Keep& keep) -> QWidget* {
                       auto* menu = new QMenu;
                       StatusMenu::Model model;
                       model.talkKeyName = TalkKey().name();
                       model.shortcut = [](const QString&) { return QString(); };
                       model.languages = StatusMenu::languages();
                       StatusMenu::fill(*menu, model, {});
                       return kept(keep, menu);
                   }};
    out << Surface{QStringLiteral("screenshot toast"), [](Keep&) -> QWidget* {
                       ShotToast::shared().shot(pictured(QStringLiteral("shot")));
                       return &ShotToast::shared();
                   }};
    out << Surface{QStringLiteral("text grab toast"), [](Keep&) -> QWidget* {
                       ShotToast::shared().text(pictured(QStringLiteral("text")));
                       return &ShotToast::shared();
                   }};
    out << Surface{QStringLiteral("message toast"), [](Keep&) -> QWidget* {
                       ShotToast::shared().message(QStringLiteral("Couldn't save the screenshot"),
                                                   QStringLiteral("The folder is read-only."), true);
                       return &ShotToast::shared();
                   }};
    // The editor's own window, as it opens on a laptop's screen and at its least size.
    const QList<std::pair<QString, QSize>> editorSizes = {
        {QStringLiteral("opening size on a 1280 × 800 screen"), EditorFit::window(QRectF(0, 0, 1280, 800)).size().toSize()},
        {QStringLiteral("smallest size"), QSize(560, 420)}};
    for (const auto& [sizeName, size] : editorSizes)
        out << Surface{QStringLiteral("screenshot editor (%1)").arg(sizeName), [size = size](Keep& keep) -> QWidget* {
                           Shot shot = pictured(QStringLiteral("shot"));
                           shot.app = QStringLiteral("Parlune");
                           ShotStore::shared().add(shot);
                           auto* window = kept(keep, new ShotEditorWindow(shot));
                           window->resize(size);
                           EXPECT_EQ(window->size(), size) << "the editor's window did not take its size";
                           return window;
                       }};
    // The to-do notepad with nothing written: today's page and the backlog.
    for (const bool backlog : {false, true})
        out << Surface{backlog ? QStringLiteral("to-do notepad, an empty backlog")
                               : QStringLiteral("to-do notepad, today with nothing written"),
                       [backlog](Keep& keep) -> QWidget* {
                           auto* store = new TodoStore(QList<Todo>{});
                           auto* model = new TodoPadModel;
                           model->setBacklog(backlog);
                           auto* view = kept(keep, new TodoPadView(*store, *model));  // goes before its store and model
                           keep.emplace_back(store);
                           keep.emplace_back(model);
                           return view;
                       }};
    out << Surface{QStringLiteral("screen recording chooser"),
                   [](Keep& keep) -> QWidget* { return kept(keep, new RecChooser(ScreenRecorder::shared())); }};
    out << Surface{QStringLiteral("screen recording control panel"),
                   [](Keep& keep) -> QWidget* { return kept(keep, new RecControl(ScreenRecorder::shared())); }};
    out << Surface{QStringLiteral("call prompt"), [](Keep& keep) -> QWidget* {
                       return kept(keep, new CallPrompt(
                                             QStringLiteral("Google Meet"), [] {}, [] {}));
                   }};
    out << Surface{QStringLiteral("status panel"), [](Keep& keep) -> QWidget* {
                       auto* hud = new HUD;
                       keep.emplace_back(hud);
                       hud->show(QStringLiteral("Couldn't reach the writing model · kept in Archive + clipboard"),
                                 Theme::accent().resolve());
                       return hud->panel();
                   }};
    out << Surface{QStringLiteral("how-to card"), [](Keep& keep) -> QWidget* {
                       auto* overlay = new HowToOverlay(HowToCenter::shared());
                       HowToCenter::shared().show({QStringLiteral("pill"), QStringLiteral("meetings")});
                       overlay->resize(MainWindow::contentWidth, MainWindow::contentHeight);
                       return kept(keep, overlay);
                   }};
    return out;
}

QList<Surface> all() { return mainWindowPages() + recordingDetail() + setupPages() + panels(); }

class LayoutTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        Clock::setShared(&clock);
        ShotsNav::shared().resetForTests();
        font = QApplication::font();
    }
    void TearDown() override {
        QApplication::setFont(font);
        ShotsNav::shared().resetForTests();
        Clock::setShared(nullptr);
    }

    // Walks every surface; the list of what was walked goes to the output.
    void walk(const QString& how) {
        QStringList faults;
        for (const Surface& s : all()) {
            Keep keep;
            QWidget* w = s.make(keep);
            QApplication::processEvents();
            QTest::qWait(10);
            std::cout << "walked: " << s.name.toStdString() << " · " << how.toStdString() << '\n';
            for (const QString& fault : LayoutCheck::clipped(w)) faults << s.name + QStringLiteral(": ") + fault;
            w->hide();
        }
        EXPECT_TRUE(faults.isEmpty()) << how.toStdString() << ", " << faults.size() << " cut:\n"
                                      << faults.join('\n').toStdString();
    }

    ManualClock clock;
    QFont font;
};

// Words of the other platform, or of programs this one does not have, shown anywhere.
TEST_F(LayoutTest, EveryTextUsesTheWordsOfThisDesktop) {
    static const QRegularExpression foreign(
        QStringLiteral("[⌘⌃⌥]|\\b(FaceTime|Mac|Finder|Command|Option|Globe|iPhone|menu bar|System Settings)\\b"));
    QStringList found;
    for (const Surface& s : all()) {
        Keep keep;
        QWidget* w = s.make(keep);
        QApplication::processEvents();
        QList<QWidget*> widgets = w->findChildren<QWidget*>();
        widgets << w;
        for (const QWidget* child : widgets) {
            QStringList texts = {child->toolTip(), child->accessibleName()};
            if (auto* label = qobject_cast<const QLabel*>(child)) texts << label->text();
            if (auto* button = qobject_cast<const QAbstractButton*>(child)) texts << button->text();
            for (const QString& text : texts)
                if (text.contains(foreign)) found << s.name + QStringLiteral(": ") + text;
        }
        w->hide();
    }
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

TEST_F(LayoutTest, EveryTextFitsAtTheDesktopFont) { walk(QStringLiteral("desktop font")); }

TEST_F(LayoutTest, EveryTextFitsWithTheDesktopFontALargerQuarter) {
    QFont larger = font;
    larger.setPointSizeF(TextLook::standardPoints * 1.25);
    QApplication::setFont(larger);
    walk(QStringLiteral("font × 1.25"));
}

// Drawing at twice the pixels is set before the application starts, so it runs in a child.
TEST_F(LayoutTest, EveryTextFitsAtAScaleFactorOfTwo) {
    if (qEnvironmentVariableIsSet("PARLUNE_LAYOUT_CHILD")) GTEST_SKIP() << "the child itself";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("PARLUNE_LAYOUT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LayoutTest.EveryTextFitsAtTheDesktopFont")});
    ASSERT_TRUE(child.waitForFinished(240'000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    std::cout << output.toStdString();
}

}  // namespace
