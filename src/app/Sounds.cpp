#include "app/Sounds.h"

#include <canberra.h>

#include <QVariant>

#include "core/Log.h"
#include "core/Settings.h"

namespace {
// One sound context for the whole process, never destroyed: the sound backend plays each sound on a
// thread of its own that is still on its way out of the backend's code when the sound ends, and
// destroying the context unloads that code under it. The process's end takes the context with it.
ca_context* context = nullptr;
bool failed = false;
}  // namespace

Sounds::Sounds(Player player) : player_(std::move(player)) {}

Sounds::~Sounds() = default;

const QList<std::pair<QString, QString>>& Sounds::table() {
    static const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("start"), QStringLiteral("device-added")},       // a recording has started
        {QStringLiteral("Pop"), QStringLiteral("message-new-instant")},  // handed to the write-up
        {QStringLiteral("off"), QStringLiteral("device-removed")},       // cancelled, file deleted
        {QStringLiteral("Grab"), QStringLiteral("camera-shutter")},      // a screenshot was kept
        {QStringLiteral("Tink"), QStringLiteral("bell")},                // a screen recording has started
        {QStringLiteral("Glass"), QStringLiteral("message")},            // a call was noticed
    };
    return rows;
}

QString Sounds::themeName(const QString& name) {
    for (const auto& [ours, theirs] : table())
        if (ours == name) return theirs;
    return name;
}

bool Sounds::on() {
    const QVariant stored = Settings::shared().value(QStringLiteral("sounds"));
    if (!stored.isValid()) return true;
    if (stored.typeId() == QMetaType::Bool) return stored.toBool();
    // The settings file gives text back; only a Boolean's own words count.
    const QString text = stored.toString().trimmed().toLower();
    return text != QLatin1String("false");
}

void Sounds::play(const QString& name) {
    if (!on() || (muted_ && muted_())) return;
    const QString theme = themeName(name);
    if (player_)
        player_(theme);
    else
        playTheme(theme);
}

void Sounds::playTheme(const QString& theme) {
    if (failed) return;
    if (!context) {
        if (ca_context_create(&context) != CA_SUCCESS) {
            context = nullptr;
            failed = true;
            slog(QStringLiteral("sounds: no sound context, staying silent"));
            return;
        }
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Parlune", CA_PROP_APPLICATION_ID, "parlune",
                                nullptr);
    }
    // Asynchronous; a theme without the sound, or no sound server, only means silence.
    ca_context_play(context, 0, CA_PROP_EVENT_ID, theme.toUtf8().constData(), nullptr);
}
