#include "app/WaylandSession.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QMimeData>
#include <QTimer>

#include "core/Log.h"
#include "core/RichCopy.h"
#include "core/Session.h"
#include "input/Hotkey.h"
#include "input/TalkKey.h"
#include "linux/atspi/AtspiApps.h"
#include "linux/portal/PortalKeySender.h"
#include "linux/portal/PortalKeyWatcher.h"
#include "linux/wayland/WaylandClipboard.h"
#include "platform/Clipboard.h"
#include "platform/KeySender.h"

namespace {
// The portals of a desktop that asks nothing answer within milliseconds; one that shows the user a
// dialog answers later, and the pages catch up then.
constexpr int firstAnswerMs = 3000;

// Runs the event loop until `signal` of `object` or `ms` pass, unless `done` holds already.
template <typename Object, typename Signal>
void waitFor(Object* object, Signal signal, const std::function<bool()>& done, int ms) {
    if (done()) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QObject::connect(object, signal, &loop, [&] {
        if (done()) loop.quit();
    });
    loop.exec();
}
}  // namespace

WaylandSession::WaylandSession() = default;

WaylandSession::~WaylandSession() {
    RichCopy::setWriter(nullptr);
    KeyWatch::setShared(nullptr);
    KeySender::setShared(nullptr);
    Clipboard::setShared(nullptr);
    Clipboard::setSelection(nullptr);
    Apps::setShared(nullptr);
}

std::unique_ptr<WaylandSession> WaylandSession::start() {
    if (!Session::wayland()) return nullptr;
    std::unique_ptr<WaylandSession> session(new WaylandSession);
    Session::Desktop gave;
    const QDBusConnection bus = QDBusConnection::sessionBus();

    session->apps_ = std::make_unique<AtspiApps>();
    Apps::setShared(session->apps_.get());

    session->clipboard_ = std::make_unique<WaylandClipboard>(WaylandClipboard::Which::Clipboard);
    if (session->clipboard_->available()) {
        Clipboard::setShared(session->clipboard_.get());
        // Words kept for the user go on the clipboard this way too, in every format of the copy.
        RichCopy::setWriter([clipboard = session->clipboard_.get()](const QMimeData& data) {
            ClipboardItem item;
            for (const QString& format : data.formats()) item.formats.append({format, data.data(format)});
            // The plain text also under the name Wayland programs ask for first.
            if (data.hasText())
                item.formats.prepend({QStringLiteral("text/plain;charset=utf-8"), data.text().toUtf8()});
            clipboard->write({item});
        });
        session->selection_ = std::make_unique<WaylandClipboard>(WaylandClipboard::Which::Primary);
        if (session->selection_->available()) Clipboard::setSelection(session->selection_.get());
    }

    if (PortalKeySender::offered(bus)) {
        session->typing_ = std::make_unique<PortalKeySender>(bus);
        KeySender::setShared(session->typing_.get());
        PortalKeySender* typing = session->typing_.get();
        typing->start();
        waitFor(typing, &PortalKeySender::changed, [typing] { return typing->answered(); },
                firstAnswerMs);
        gave.typing = typing->ready();
    } else {
        slog(QStringLiteral("typing: the desktop has no remote-control portal (RemoteDesktop), so Parlune can't type "
                            "into other apps; your words are kept and copied"));
    }

    if (PortalKeyWatcher::offered(bus)) {
        session->keys_ = std::make_unique<PortalKeyWatcher>(bus);
        KeyWatch::setShared(session->keys_.get());
        PortalKeyWatcher* keys = session->keys_.get();
        session->talk_ = Hotkey::bindTalk(*keys, TalkKey::stored());
        waitFor(keys, &PortalKeyWatcher::changed, [keys] { return keys->answered(); },
                firstAnswerMs);
        gave.keys = keys->available() && !keys->triggerOf(QStringLiteral("talk")).isEmpty();
    } else {
        slog(QStringLiteral("keys: the desktop has no shortcut portal (GlobalShortcuts), so holding a talk key is "
                            "off; a key bound to parlune --talk talks"));
    }
    Session::setDesktop(gave);
    return session;
}
