#pragma once
// Tones per app on the Settings page: the applications that have a tone of their own, each with its
// blend (or "Sweep only (no Massage)") and a button to remove it, and a form that adds one by the
// application's id. An entry decides for its application whatever the Massage switch says. Saved at
// once; the list redraws whenever the store changes.
#include "look/SetSection.h"

class AppToneStore;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class AppTonesSection final : public SetSection {
    Q_OBJECT
public:
    explicit AppTonesSection(QWidget* parent = nullptr);
    explicit AppTonesSection(AppToneStore& store, QWidget* parent = nullptr);

    QLineEdit* appId() const { return appId_; }
    QLineEdit* appName() const { return name_; }
    QComboBox* tone() const { return tone_; }
    QPushButton* addButton() const { return add_; }
    // The rows shown as "name: blend".
    QStringList rows() const;
    QList<QPushButton*> removeButtons() const { return removes_; }

private:
    void refresh();

    AppToneStore& store_;
    QVBoxLayout* listLayout_;
    QList<QWidget*> rows_;
    QList<QPushButton*> removes_;
    QLineEdit* appId_;
    QLineEdit* name_;
    QComboBox* tone_;
    QPushButton* add_;
};
