#pragma once
// The tools page's archive section: the mode's dot, its name, how many results of the mode are kept, the
// search field, then the newest matching results (at most 200) as rows, or a line saying why there are
// none. Rebuilt only when what it lists changes.
#include <QWidget>

class CaptureStore;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class ToolsModel;
class ArchiveRow;

class ToolsArchive : public QWidget {
    Q_OBJECT
public:
    ToolsArchive(ToolsModel& model, CaptureStore& store, QWidget* parent = nullptr);

    QLineEdit* search() const { return search_; }
    QList<ArchiveRow*> rows() const;
    QString countText() const;
    QString titleText() const;
    // The empty card's line; empty while rows show.
    QString emptyText() const;
    // Lists what the model and the store hold now, when that differs from what is shown.
    void refresh();

private:
    void rebuild();

    ToolsModel& model_;
    CaptureStore& store_;
    QWidget* dot_;
    QLabel* title_;
    QLabel* count_;
    QLineEdit* search_;
    QWidget* card_ = nullptr;
    QLabel* empty_ = nullptr;
    QVBoxLayout* layout_;
    QString shownKey_;
    int storeRevision_ = 0;
};
