#include "look/PasteGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool textBox(QObject* object) { return qobject_cast<QTextEdit*>(object) || qobject_cast<QPlainTextEdit*>(object); }

// Nothing to paste: a clipboard that is there and offers no format at all.
bool offersNothing(QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return false;
    const QMimeData* data = clipboard->mimeData(mode);
    return data && data->formats().isEmpty();
}

class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (!textBox(watched) || !key->matches(QKeySequence::Paste)) break;
                // As the box itself chooses: Ctrl+Shift+Insert pastes the highlight.
                const bool highlight = key->key() == Qt::Key_Insert &&
                                       key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
                return offersNothing(highlight ? QClipboard::Selection : QClipboard::Clipboard);
            }
            case QEvent::MouseButtonRelease: {
                // A middle click in the box's page pastes the highlight.
                if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton) break;
                if (!watched->isWidgetType() || !textBox(watched->parent())) break;
                return offersNothing(QClipboard::Selection);
            }
            default:
                break;
        }
        return false;
    }
};

}  // namespace

void PasteGuard::install() {
    static Guard* guard = nullptr;
    if (guard || !qApp) return;
    guard = new Guard(qApp);
    qApp->installEventFilter(guard);
}
