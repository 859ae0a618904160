#pragma once
// The state and actions of the editor of one archived capture, apart from its widgets: the draft (every
// change of which goes to the archive at once), the undo stack of the editor's own replacements, the
// busy word of a model action, and the message flashed for 2 s. Model actions run on a worker thread
// on a snapshot of the draft; their result comes back to the event loop and is dropped when the editor
// has gone. Event loop only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

#include "core/Capture.h"

class CaptureStore;
class WordStore;

class CaptureEditorModel : public QObject {
    Q_OBJECT
public:
    static constexpr double noteSeconds = 2;

    CaptureEditorModel(CaptureStore& store, WordStore& words, QUuid id, QObject* parent = nullptr);
    ~CaptureEditorModel() override;

    // The capture edited, or none once it has left the archive.
    std::optional<Capture> capture() const;
    const QUuid& id() const { return id_; }
    const QString& draft() const { return draft_; }
    const QStringList& undoStack() const { return undo_; }
    const std::optional<QString>& busy() const { return busy_; }
    const std::optional<QString>& note() const { return note_; }

    // Fills the draft from the archive, writing nothing.
    void show();
    // The draft as typed or replaced; a text other than the capture's goes to the archive.
    void setDraft(const QString& text);
    void flash(const QString& message);

    void copy();
    void undo();
    // A misheard word `heard` that the user says was `meant`.
    void fix(const QString& heard, const QString& meant);
    void dismiss(const QString& word);
    void useThis();
    void learn();
    void remove();
    void copyTranslation();

    // The model actions; each does nothing while one is running.
    void sweep();
    void massage();
    void translate();

    // Runs `work` on a snapshot of the draft off the event loop and applies the answer as Sweep and
    // Massage do.
    void act(const QString& busyWord, std::function<std::optional<QString>(const QString&)> work);

signals:
    void draftChanged(const QString& draft);
    void undoChanged();
    void busyChanged();
    void noteChanged();
    // The capture changed in the archive (or left it).
    void captureChanged();

private:
    void replaceDraft(const QString& text);  // an editor replacement: one undo step
    void setBusy(std::optional<QString> word);

    QPointer<CaptureStore> store_;
    WordStore& words_;
    QUuid id_;
    QString draft_;
    QStringList undo_;
    std::optional<QString> busy_;
    std::optional<QString> note_;
};
