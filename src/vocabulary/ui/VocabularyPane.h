#pragma once
// The vocabulary page: what the user says most, where they could say it sharper, and new words to grow
// into, worked out from their own captures. The analysis tells nobody when it changes, so the page
// refreshes it itself (when it comes into view, when the archive gains or loses captures while it is
// shown, and after its own actions) and then builds its cards again; a change of the vocabulary store
// rebuilds the cards from the analysis as it stands. Event loop only.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "vocabulary/VocabAnalysis.h"
#include "vocabulary/VocabStore.h"

class QScrollArea;
class QVBoxLayout;

class VocabularyPane : public QWidget {
    Q_OBJECT
public:
    explicit VocabularyPane(bool embedded, QWidget* parent = nullptr);

    // Redraws so far; every refresh of the analysis adds one.
    int tick() const { return tick_; }
    // The model job running: "week" while new picks are fetched, a weak word while its stronger words are.
    std::optional<QString> busy() const { return busy_; }
    // The cards as they stand (rebuilt on every redraw).
    QWidget* body() const { return body_; }

    // The page's controls.
    void newPicks();
    void learnPick(const TopicWord& pick);
    void askIdeas(const VocabAnalysis::Weak& weak);
    void learnStronger(const QString& stronger, const QString& weak);
    void forgetWord(const QString& word);
    void addSpotted(const QString& name);

signals:
    // A model request the page started has come back and the page has redrawn.
    void requestDone();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();  // refresh the analysis, then redraw
    void redraw();
    // Runs `work` off the event loop; then, back on it, `then` (skipped when the page is gone).
    void inBackground(std::function<void()> work, std::function<void()> then);

    QWidget* section(const QString& title, QWidget* trailing, QWidget* content);
    QWidget* thisWeek();
    QWidget* breakdown();
    QWidget* keywordsCard();
    QWidget* fluffCard();
    QWidget* strongerCard();
    QWidget* learningCard();
    QWidget* spottedCard();

    bool embedded_;
    int tick_ = 0;
    std::optional<QString> busy_;
    qsizetype captureCount_ = -1;  // the archive's size at the last refresh; -1 before the first showing
    QScrollArea* scroll_;
    QWidget* body_ = nullptr;
};
