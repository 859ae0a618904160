#include "screenshots/ui/ShotEditorWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "core/nav/ShotsNav.h"
#include "core/ui/Printer.h"
#include "screenshots/EditorFit.h"
#include "screenshots/EditorModel.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotEditor.h"
#include "screenshots/ui/ShotToast.h"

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
    hooks.print = [](const QImage& picture, const QString& title) { Printer::image(picture, title); };
    hooks.copy = [](const QImage& picture) {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setImage(picture);
    };
    model_ = std::make_unique<EditorModel>(shot, ShotStore::shared(), hooks);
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
    if (model_->changed() && !model_->save()) {
        // The marks were not written: the window stays so nothing is lost (the toast says why).
        event->ignore();
        return;
    }
    windows().remove(id_);
    event->accept();
}
