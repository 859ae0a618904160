#pragma once
// Every kept screenshot and text grab: one picture file each in the screenshots folder and the index
// shots.json beside them, newest first. Main thread only; reading the words of an imported picture
// runs in the background and comes back here.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "screenshots/Shot.h"

namespace Paths {
// The "Screenshots" folder of the data folder, created (with its parents) on first use; a failure to
// create it is ignored and shows later as failed writes.
QString shots();
}  // namespace Paths

// The picture helpers the capture and the store share.
namespace ShotImage {
// PNG bytes of `image` at its full pixel size; none when it is null or cannot be encoded.
std::optional<QByteArray> pngData(const QImage& image);
// The pixel size of the picture the bytes hold; 0 × 0 when they hold none.
QSize pixelSize(const QByteArray& bytes);
}  // namespace ShotImage

class ShotStore : public QObject {
    Q_OBJECT
public:
    static ShotStore& shared();
    // The next shared() loads the data folder as it is found then; the store before stays alive for whoever
    // holds it (tests give each case a home of their own).
    static void resetForTests();
    // A store on an explicit index (tests). Loads it at once; picture files live beside it.
    explicit ShotStore(QString index);

    const QList<Shot>& shots() const { return shots_; }
    QString folder() const;  // the folder of the index, which holds the pictures

    // Puts `shot` at the front of the list and saves.
    void add(const Shot& shot);
    // Replaces the record with the same id and saves; an unknown id changes nothing.
    void update(const Shot& shot);
    // Applies `edit` to the stored record with that id as it stands now and saves; the record as changed,
    // or none when it is no longer kept. Callers change only the fields they own, so a change made
    // meanwhile elsewhere (words read, a star set on the tile) is never undone.
    std::optional<Shot> change(const QUuid& id, const std::function<void(Shot&)>& edit);
    // Looks the record up afresh and sets its words, keeping whatever else changed meanwhile (a star, a
    // note); a record deleted meanwhile stays deleted.
    void setText(const QUuid& id, const QString& text);
    // Removes the picture files (failures ignored) and every record with the id, and saves.
    void remove(const Shot& shot);
    // Keeps a copy of a picture file as a new screenshot (always PNG); none when it is not a readable
    // picture. Its words are read in the background and stored when they arrive.
    std::optional<Shot> importImage(const QString& path);
    std::optional<Shot> find(const QUuid& id) const;
    // The path of `name` inside the folder when it is a plain file name; none (with a log line) otherwise.
    std::optional<QString> pathOf(const QString& name) const;
    // Whether the last save reached the disk.
    bool saved() const { return saved_; }

    // Writes the whole list to the index atomically. False when it could not be written.
    bool save();

    // "yyyy-MM-dd at HH.mm.ss-XXXX" in local time, XXXX four random upper-case hexadecimal characters.
    static QString stamp();

    static QByteArray encode(const QList<Shot>& shots);
    // The whole list, or none when any record is malformed (there is no partial load).
    static std::optional<QList<Shot>> decode(const QByteArray& bytes);

signals:
    void changed();

private:
    void load();

    QString index_;
    QList<Shot> shots_;
    bool writable_ = true;  // false when an unreadable index could not be moved aside
    bool saved_ = true;
};
