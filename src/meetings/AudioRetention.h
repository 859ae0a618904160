#pragma once
// How long recordings are kept, and the sweep that deletes older ones: the dictation recordings kept
// with archived captures (the "audio" folder) and the two tracks of recorded meetings (the meetings
// folder). Everything here runs on the event loop's thread.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

class CaptureStore;
class MeetingStore;

class AudioRetention {
public:
    // Declaration order is `allCases()` order.
    // Qt defines `forever` as a macro, hence the trailing underscore; the raw value is "forever".
    enum Value { forever_, days30, days7, none };
    constexpr AudioRetention(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static std::optional<AudioRetention> fromRaw(const QString& raw);  // exact, case-sensitive
    static const QList<AudioRetention>& allCases();
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Audio older than this many seconds is deleted; none for `forever_`.
    std::optional<qint64> maxAge() const;

    // The setting `audioRetention`; absent or unknown text is `forever_`.
    static AudioRetention current();

    // Deletes recordings older than the setting allows and clears their references in the archive and
    // the meetings; logs the size freed when anything was.
    static void sweep();
    static void sweep(CaptureStore& captures, MeetingStore& meetings);

    // Bytes taken by every file directly in the audio folder and the meetings folder.
    static qint64 usage();

    // A size as a file manager writes it, in powers of 1000: "512 bytes", "12 KB", "12.3 MB", "1.23 GB".
    static QString byteCount(qint64 bytes);

private:
    Value value_;
};
