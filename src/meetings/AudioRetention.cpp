#include "meetings/AudioRetention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "meetings/MeetingStore.h"

namespace {

// What deleting one stored recording came to.
enum class Removal {
    gone,     // deleted now, or already missing: the record may forget it
    refused,  // not a plain name inside its folder: nothing deleted, and the name is dropped
    stuck,    // still there after the attempt: the record keeps pointing at it
};

Removal removeRecording(const QString& folder, const QString& name, const QString& area, qint64& freed) {
    const auto path = Files::inside(folder, name, area);
    if (!path) return Removal::refused;
    const QFileInfo info(*path);
    if (!info.exists() && !info.isSymLink()) return Removal::gone;
    const qint64 size = info.isFile() && !info.isSymLink() ? info.size() : 0;
    if (!QFile::remove(*path)) return Removal::stuck;
    freed += size;
    return Removal::gone;
}

qint64 folderSize(const QString& folder) {
    qint64 total = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        if (entry.isFile()) total += entry.size();
    return total;
}

QString trimmedNumber(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    return text;
}

}  // namespace

std::optional<AudioRetention> AudioRetention::fromRaw(const QString& raw) {
    for (AudioRetention r : allCases())
        if (r.rawValue() == raw) return r;
    return std::nullopt;
}

const QList<AudioRetention>& AudioRetention::allCases() {
    static const QList<AudioRetention> cases = {forever_, days30, days7, none};
    return cases;
}

QString AudioRetention::rawValue() const {
    switch (value_) {
        case forever_:
            return QStringLiteral("forever");
        case days30:
            return QStringLiteral("days30");
        case days7:
            return QStringLiteral("days7");
        case none:
            return QStringLiteral("none");
    }
    return {};
}

std::optional<qint64> AudioRetention::maxAge() const {
    switch (value_) {
        case forever_:
            return std::nullopt;
        case days30:
            return 2'592'000;
        case days7:
            return 604'800;
        case none:
            return 0;
    }
    return std::nullopt;
}

AudioRetention AudioRetention::current() {
    return fromRaw(Settings::shared().string(QStringLiteral("audioRetention"))).value_or(forever_);
}

void AudioRetention::sweep() { sweep(CaptureStore::shared(), MeetingStore::shared()); }

void AudioRetention::sweep(CaptureStore& captures, MeetingStore& meetings) {
    const auto age = current().maxAge();
    if (!age) return;
    const QDateTime cutoff = Clock::shared().now().addSecs(-*age);
    qint64 freed = 0;

    const QString audioFolder = Paths::audio();
    QSet<QUuid> cleared;
    for (const Capture& capture : captures.captures()) {
        if (!capture.audio || !(capture.at < cutoff)) continue;
        if (removeRecording(audioFolder, *capture.audio, QStringLiteral("audio sweep"), freed) != Removal::stuck)
            cleared.insert(capture.id);
    }
    if (!cleared.isEmpty()) captures.updateMany(cleared, [](Capture& c) { c.audio.reset(); });

    const QString meetingsFolder = MeetingStore::dir();
    const QList<Meeting> list = meetings.meetings();  // a copy: updates below change the store's list
    for (const Meeting& meeting : list) {
        if (!meeting.finished() || !(meeting.end() < cutoff)) continue;
        if (!meeting.meFile && !meeting.themFile) continue;
        // Only the names the recorder and the import give their tracks: any other stored name deletes
        // nothing and is dropped, as a name outside the folder is.
        const auto stuck = [&](const QString& name) {
            if (!MeetingStore::isTrackName(meeting, name)) {
                slog(QStringLiteral("audio sweep: refused file name ") + name);
                return false;
            }
            return removeRecording(meetingsFolder, name, QStringLiteral("audio sweep"), freed) == Removal::stuck;
        };
        const bool keepMe = meeting.meFile && stuck(*meeting.meFile);
        const bool keepThem = meeting.themFile && stuck(*meeting.themFile);
        meetings.update(meeting.id, [keepMe, keepThem](Meeting& m) {
            if (!keepMe) m.meFile.reset();
            if (!keepThem) m.themFile.reset();
        });
    }

    if (freed > 0) slog(QStringLiteral("recordings tidied: ") + byteCount(freed) + QStringLiteral(" freed"));
}

qint64 AudioRetention::usage() { return folderSize(Paths::audio()) + folderSize(MeetingStore::dir()); }

QString AudioRetention::byteCount(qint64 bytes) {
    if (bytes == 1) return QStringLiteral("1 byte");
    if (bytes < 1000) return QString::number(bytes) + QStringLiteral(" bytes");
    const double value = double(bytes);
    if (value < 999'500.0) return trimmedNumber(value / 1e3, 0) + QStringLiteral(" KB");
    if (value < 999'950'000.0) return trimmedNumber(value / 1e6, 1) + QStringLiteral(" MB");
    if (value < 999'995'000'000.0) return trimmedNumber(value / 1e9, 2) + QStringLiteral(" GB");
    return trimmedNumber(value / 1e12, 2) + QStringLiteral(" TB");
}
