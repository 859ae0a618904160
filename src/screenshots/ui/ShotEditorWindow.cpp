#include "screenshots/ui/ShotEditorWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Log.h"
#include "nav/ShotsNav.h"
#include "desktop/Printer.h"
#include "screenshots/EditorDraft.h"
#include "screenshots/EditorFit.h"
#include "screenshots/EditorModel.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotEditor.h"
#include "screenshots/ui/ShotToast.h"

namespace {
// Whether the program is quitting now: Qt closes every window first and gives up the quit when one
// refuses, so an editor must know not to.
class QuitWatch : public QObject {
public:
    static QuitWatch& shared() {
        static QuitWatch* watch = [] {
            auto* w = new QuitWatch;
            if (QCoreApplication* app = QCoreApplication::instance()) {
                w->setParent(app);
                app->installEventFilter(w);
            }
            return w;
        }();
        return *watch;
    }
    bool quitting() const { return quitting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            quitting_ = true;
            // When something else keeps the program running after all, editors behave as before.
            QTimer::singleShot(0, this, [this] { quitting_ = false; });
        }
        return false;
    }

private:
    bool quitting_ = false;
};
}  // namespace

QMap<QUuid, QPointer<ShotEditorWindow>>& ShotEditorWindow::windows() {
    static QMap<QUuid, QPointer<ShotEditorWindow>> table;
    return table;
}

void ShotEditorWindow::open(const Shot& shot) {
    if (ShotEditorWindow* open = find(shot.id)) {
        ShotsNav::bringForward(open);
        return;
    }
    auto* window = new ShotEditorWindow(shot);
    windows().insert(shot.id, window);
    ShotsNav::bringForward(window);
}

ShotEditorWindow* ShotEditorWindow::find(const QUuid& id) {
    const auto it = windows().find(id);
    return it == windows().end() ? nullptr : it->data();
}

int ShotEditorWindow::openCount() {
    int n = 0;
    for (const auto& w : windows())
        if (w) ++n;
    return n;
}

ShotEditorWindow::ShotEditorWindow(const Shot& shot) : QWidget(nullptr), id_(shot.id) {
    EditorModel::Hooks hooks;
    hooks.message = [](const QString& title, const std::optional<QString>& detail) {
        ShotToast::shared().message(title, detail, false);
    };
    hooks.notice = [](const QString& title, const std::optional<QString>& detail) {
        ShotToast::shared().after(title, detail);
    };
    hooks.print = [](const QImage& picture, const QString& title) { Printer::image(picture, title); };
    hooks.copy = [](const QImage& picture) {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setImage(picture);
    };
    QuitWatch::shared();
    model_ = std::make_unique<EditorModel>(shot, ShotStore::shared(), hooks);
    if (const auto draft = EditorDraft::find(shot.id)) {
        // Marks a quit could not save: the user carries on where they were.
        model_->setMarks(draft->marks);
        model_->setCrop(draft->crop);
        slog(QStringLiteral("screenshot: brought back the marks of a draft"));
    }
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Screenshot"));
    setMinimumSize(560, 420);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRectF available = screen ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1400, 900);
    setGeometry(EditorFit::window(available).toRect());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<ShotEditorWindow> self(this);
    editor_ = new ShotEditor(
        *model_,
        [self] {
            if (self) self->close();
        },
        this);
    layout->addWidget(editor_);
}

ShotEditorWindow::~ShotEditorWindow() {
    // The editor view refers to the model: it goes first.
    delete editor_;
    editor_ = nullptr;
    windows().remove(id_);
}

void ShotEditorWindow::closeEvent(QCloseEvent* event) {
    const bool saved = !model_->changed() || model_->base().isNull() || model_->save();
    if (!saved && !QuitWatch::shared().quitting()) {
        // The marks were not written: the window stays so nothing is lost (the toast says why).
        event->ignore();
        return;
    }
    if (saved)
        EditorDraft::drop(id_);
    else
        // Quitting waits for nobody: the marks go to a draft that the next editor of this shot brings back.
        EditorDraft::keep(id_, {model_->marks(), model_->crop()});
    windows().remove(id_);
    event->accept();
}
