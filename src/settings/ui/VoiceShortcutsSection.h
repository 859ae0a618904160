#pragma once
// Voice shortcuts on the Settings page: each phrase the user says and the text typed for it, with a
// button to remove it, and a form to add one. Every change is saved to the shortcuts store at once; the
// list redraws whenever the store changes.
#include "look/SetSection.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SnippetStore;

class VoiceShortcutsSection final : public SetSection {
    Q_OBJECT
public:
    explicit VoiceShortcutsSection(QWidget* parent = nullptr);
    explicit VoiceShortcutsSection(SnippetStore& store, QWidget* parent = nullptr);

    QLineEdit* trigger() const { return trigger_; }
    QPlainTextEdit* text() const { return text_; }
    QPushButton* addButton() const { return add_; }
    // The rows shown, as "trigger → text", and their remove buttons.
    QStringList rows() const;
    QList<QPushButton*> removeButtons() const { return removes_; }

private:
    void refresh();

    SnippetStore& store_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QList<QWidget*> rows_;
    QList<QPushButton*> removes_;
    QLineEdit* trigger_;
    QPlainTextEdit* text_;
    QPushButton* add_;
};
