#pragma once
// The Translate page: the languages to translate into, the editor whose highlighted part can be
// translated alone, a card per language with its translation and the buttons to copy, swap it into the
// text or put it back in the program it came from, the live-translation switches for dictation, and the
// archive of kept translations. Everything it shows lives in the shared TranslateModel. Built afresh each
// time the main window shows it.
#include <QWidget>

class CaptureStore;
class ParChip;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TranslateModel;
class TranslateRows;
struct Capture;

class TranslatePane : public QWidget {
    Q_OBJECT
public:
    explicit TranslatePane(QWidget* parent = nullptr);
    TranslatePane(TranslateModel& model, CaptureStore& store, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    QPushButton* translateButton() const { return translate_; }
    QList<ParChip*> chips() const { return chips_; }
    QString noteText() const;
    QString countText() const;
    QString fromText() const;
    // The result cards, one line each: the language, then the translation, the failure line or
    // "Translating…", then the put-back button's label when one is offered.
    QStringList cardTexts() const;
    // The result card button for `lang` named `text`.
    QPushButton* cardButton(const QString& lang, const QString& text) const;
    QComboBox* liveLanguage() const { return live_; }
    QCheckBox* typeTranslation() const { return typeTranslation_; }
    QString archiveCount() const;
    // The archive's rows: their source lines as shown.
    QStringList archiveRows() const;
    // A button of the archive row at `index` ("Copy", "Translate again", "Delete"); rows open on a click.
    QPushButton* archiveButton(int index, const QString& text) const;
    void clickArchiveRow(int index);
    TranslateRows* archiveList() const { return rows_; }

private:
    void refresh();
    void rebuildChips();
    void rebuildCards();
    void rebuildArchive();
    QWidget* openRow(const Capture& c);

    TranslateModel& model_;
    CaptureStore& store_;
    QWidget* chipBox_;
    QList<ParChip*> chips_;
    QLabel* from_;
    QPlainTextEdit* editor_;
    QPushButton* translate_;
    QPushButton* paste_;
    QPushButton* clear_;
    QLabel* note_;
    QLabel* count_;
    QVBoxLayout* cardsHost_;
    QWidget* cards_ = nullptr;
    QComboBox* live_;
    QCheckBox* typeTranslation_;
    QLabel* archiveCount_;
    TranslateRows* rows_;
    QLabel* archiveEmpty_;
    QString chipsKey_, cardsKey_, archiveKey_;
    int storeRevision_ = 0;
};
