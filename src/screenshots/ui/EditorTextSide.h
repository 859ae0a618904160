#pragma once
// The editor's side panel: the words read in the picture with a button that copies them, the note
// (kept on Return and when the panel goes), and the picture's size.
#include <QWidget>

class EditorModel;
class QPlainTextEdit;
class QLabel;

class EditorTextSide : public QWidget {
    Q_OBJECT
public:
    explicit EditorTextSide(EditorModel& model, QWidget* parent = nullptr);
    void refresh();
    QPlainTextEdit* note() const { return note_; }

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorModel& m_;
    QWidget* words_;
    QPlainTextEdit* note_;
    QLabel* size_;
};
