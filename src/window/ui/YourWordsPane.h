#pragma once
// The "Your words" page: a switch between the words Parlune listens for ("Words it knows", the
// learned-word store, where words are added and removed) and the vocabulary page ("Grow your
// language"). The chosen tab is the setting `yourWordsTab`.
#include <QList>
#include <QWidget>
#include <functional>

#include "core/WordStore.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The listened-for words: an add card and the list, read from the store when shown and after each
// change made here (the store tells nobody of changes).
class WordsPane : public QWidget {
    Q_OBJECT
public:
    explicit WordsPane(WordStore& store, bool embedded = true, QWidget* parent = nullptr);

    QLineEdit* spelling() const { return newWord_; }
    QLineEdit* heardAs() const { return heardAs_; }
    QPushButton* addButton() const { return add_; }
    // The rows shown: each spelling with its heard-as line.
    QList<QPair<QString, QString>> rows() const;
    void add();
    void remove(const QString& spelling);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    WordStore& store_;
    QList<Word> words_;
    QLineEdit* newWord_;
    QLineEdit* heardAs_;
    QPushButton* add_;
    QVBoxLayout* list_;
};

class YourWordsPane : public QWidget {
    Q_OBJECT
public:
    explicit YourWordsPane(QWidget* parent = nullptr);
    explicit YourWordsPane(WordStore& store, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QButtonGroup* tabs() const { return tabs_; }

    // The vocabulary page's builder; until it exists the tab says it is coming.
    using Builder = std::function<QWidget*(QWidget* parent)>;
    static void setGrowPage(Builder builder);

private:
    void showTab(const QString& tab);
    WordStore& store_;
    QButtonGroup* tabs_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};
