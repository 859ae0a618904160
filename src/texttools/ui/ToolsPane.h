#pragma once
// The "Proofread & Crux" page: the two tools' cards, the editor with the Massage dials and the run
// button, the result of the chosen tool, and its archive. Everything it shows lives in the shared
// ToolsModel, so a run that ends after the page closed is shown by the next page. Built afresh each time
// the main window shows it.
#include <QWidget>

class CaptureStore;
class ModeButton;
class ModeCard;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ToolCard;
class ToolsArchive;
class ToolsModel;
class SweepingBroom;

class ToolsPane : public QWidget {
    Q_OBJECT
public:
    explicit ToolsPane(QWidget* parent = nullptr);
    ToolsPane(ToolsModel& model, CaptureStore& store, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    ModeButton* runButton() const { return run_; }
    QPushButton* pasteButton() const { return paste_; }
    QPushButton* clearButton() const { return clear_; }
    const QList<ModeCard*>& modeCards() const { return cards_; }
    ToolsArchive* archive() const { return archive_; }
    QString noteText() const;
    QString wordCount() const;
    // The proofread result's header and text; empty while that card is not shown.
    QString resultLabel() const;
    QString resultText() const;
    // The crux card's TL;DR; empty while it is not shown.
    QString cruxText() const;
    QWidget* dials() const { return dials_; }
    // The placeholder sentence of the editor in the current mode.
    QString placeholder() const;
    // The button of the proofread result named `text` ("Use this", "Translate", "Copy").
    QPushButton* resultButton(const QString& text) const;

private:
    void refresh();
    void rebuildDials();
    void rebuildResults();

    ToolsModel& model_;
    CaptureStore& store_;
    QList<ModeCard*> cards_;
    ToolCard* work_;
    QWidget* editorFrame_;
    QPlainTextEdit* editor_;
    QWidget* dials_ = nullptr;
    QVBoxLayout* dialsHost_;
    ModeButton* run_;
    QPushButton* paste_;
    QPushButton* clear_;
    SweepingBroom* broom_;
    QLabel* status_;
    QLabel* missing_;
    QLabel* words_;
    QVBoxLayout* resultsHost_;
    QWidget* results_ = nullptr;
    ToolsArchive* archive_;
    QString dialsKey_;
    QString resultsKey_;
};
