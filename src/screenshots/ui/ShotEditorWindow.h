#pragma once
// One editor window per kept shot: asking again for an open shot brings its window forward. Closing a
// window with marks or a crop saves them over the picture.
#include <QMap>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <memory>

#include "screenshots/Shot.h"

class EditorModel;
class ShotEditor;

class ShotEditorWindow : public QWidget {
    Q_OBJECT
public:
    static void open(const Shot& shot);
    // The open window of a shot (tests).
    static ShotEditorWindow* find(const QUuid& id);
    static int openCount();

    explicit ShotEditorWindow(const Shot& shot);
    ~ShotEditorWindow() override;
    EditorModel& model() { return *model_; }
    ShotEditor& editor() { return *editor_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static QMap<QUuid, QPointer<ShotEditorWindow>>& windows();
    std::unique_ptr<EditorModel> model_;
    ShotEditor* editor_ = nullptr;
    QUuid id_;
};
