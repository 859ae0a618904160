#pragma once
// The state behind one open editor: the shot, its picture, the marks drawn since the last save, the
// redo list and a pending crop. Every change of the marks renders the preview again. Saving writes the
// marked picture over the shot's file (keeping the untouched first version once); going back restores
// that first version. Main thread; the words of a saved picture are read in the background.
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "screenshots/Mark.h"
#include "screenshots/Shot.h"

class ShotStore;

class EditorModel : public QObject {
    Q_OBJECT
public:
    // What the model shows and prints through (the editor's window fills these in).
    struct Hooks {
        std::function<void(const QString& title, const std::optional<QString>& detail)> message;
        std::function<void(const QImage& picture, const QString& title)> print;
        std::function<void(const QImage& picture)> copy;  // onto the clipboard
        // A message shown once the one showing now has had its time.
        std::function<void(const QString& title, const std::optional<QString>& detail)> notice;
    };

    EditorModel(const Shot& shot, ShotStore& store, Hooks hooks = {});

    const Shot& shot() const { return shot_; }
    Shot& editableShot() { return shot_; }  // the note and the star are edited in place
    const QImage& base() const { return base_; }
    const QImage& rendered() const { return rendered_; }
    const QList<Mark>& marks() const { return marks_; }
    const QList<Mark>& undone() const { return undone_; }
    const std::optional<QRectF>& crop() const { return crop_; }
    bool changed() const { return !marks_.isEmpty() || crop_.has_value(); }

    void load();
    void redraw();
    void add(const Mark& mark);
    void undo();
    void redo();
    void clear();
    void setCrop(const std::optional<QRectF>& crop);
    void setMarks(const QList<Mark>& marks);
    // False (with a message, the marks kept) when the picture could not be written.
    bool save();
    // False (with a message) when the first version is missing or could not be restored.
    bool revert();
    void copyImage();
    void printIt();
    // The picture with the marks and the crop, as saved, copied and printed.
    QImage result() const;
    // Sets the star and hands the shot's own fields to the store.
    void setStarred(bool starred);
    void saveNote();
    // The path of a file of the shot's folder; none for a name that is not a plain file name.
    std::optional<QString> pathOf(const QString& name) const;

signals:
    void modelChanged();

private:
    void store(const std::function<void(Shot&)>& edit);
    void message(const QString& title, const std::optional<QString>& detail = std::nullopt);

    Shot shot_;
    ShotStore& store_;
    Hooks hooks_;
    QImage base_, rendered_;
    QList<Mark> marks_, undone_;
    std::optional<QRectF> crop_;
};
