#pragma once
// Takes the screenshots and the text grabs. Every screen is grabbed first; the picker shows that frozen
// copy and the picture is cut from it, so the picker's own panels are never in it. A screenshot is kept
// as a file and a record at the front of the store, put on the clipboard, shown in the toast (or the
// editor) and then its words are read into the record; a text grab copies the words read and keeps the
// picture as a record of kind "text". Main thread; recognition runs on a worker.
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "screenshots/ui/AreaPicker.h"

class ShotTaker : public QObject {
    Q_OBJECT
public:
    enum class Area { region, window, screen };

    static ShotTaker& shared();

    // `done` gets true when a shot was kept.
    void screenshot(Area area, std::function<void(bool)> done = {});
    void grabText(std::function<void()> done = {});
    // The temporary PNG of the area, or none (refused, cancelled, nothing captured).
    void capture(Area area, std::function<void(std::optional<QString>)> done);

    // A private (0700) folder in $XDG_RUNTIME_DIR for the temporary capture files, made on first use;
    // in the data folder when the runtime folder is missing or not the user's own and private; none when
    // no private folder can be had.
    static std::optional<QString> tempFolder();
    // The picture of `rect` (top-left space) cut from the frozen screens; null when it meets none.
    static QImage crop(const QList<AreaPicker::Frozen>& screens, const QRectF& rect);
    // Every screen's picture as it is now (or only the one holding the pointer), from the desktop's
    // screen capture; none with the desktop's reason, when it gave one, when the screen can't be read.
    static void grabScreens(bool onlyUnderPointer, std::function<void(QList<AreaPicker::Frozen>, QString)> done);

private:
    ShotTaker() = default;
    std::optional<QString> writeTemp(const QImage& image, double since);
    // The rest of a capture once the screens are in hand: the picker, or the screen under the pointer.
    void pickFrom(Area area, const QList<AreaPicker::Frozen>& screens, double since,
                  std::function<void(std::optional<QString>)> done);
};
