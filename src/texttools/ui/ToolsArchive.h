#pragma once
// The tools page's archive section: the mode's dot, its name, how many results of the mode are kept, the
// search field, then the newest matching results (at most 200) as one painted list, or a line saying
// why there are none. Listed again only when what it lists changes.
#include <QWidget>

class CaptureStore;
class QLabel;
class QLineEdit;
class ToolsModel;
class ArchiveView;
class CardBox;

class ToolsArchive : public QWidget {
    Q_OBJECT
public:
    ToolsArchive(ToolsModel& model, CaptureStore& store, QWidget* parent = nullptr);

    QLineEdit* search() const { return search_; }
    // The list of rows; it lists nothing while the empty line shows.
    ArchiveView* list() const { return list_; }
    QString countText() const;
    QString titleText() const;
    // The empty card's line; empty while rows show.
    QString emptyText() const;
    // Lists what the model and the store hold now, when that differs from what is shown.
    void refresh();

private:
    ToolsModel& model_;
    CaptureStore& store_;
    QWidget* dot_;
    QLabel* title_;
    QLabel* count_;
    QLineEdit* search_;
    CardBox* card_;
    ArchiveView* list_;
    QLabel* empty_;
    QString shownKey_;
    int storeRevision_ = 0;
};
