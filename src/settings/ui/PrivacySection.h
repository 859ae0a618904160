#pragma once
// The privacy settings: what the local model work did on this computer (jobs, text handled, nothing sent
// online) with the one-time model download, how long recordings are kept with the space they take now,
// and whether the calendar file is read for names. A new retention choice deletes older recordings at
// once. It redraws when the ledger or its settings change.
#include "look/SetSection.h"

class QComboBox;
class QLabel;
class QLineEdit;
class SmallSwitch;

class PrivacySection final : public SetSection {
    Q_OBJECT
public:
    explicit PrivacySection(QWidget* parent = nullptr);

    // The three figures as shown: jobs done, text handled, sent online.
    QStringList figures() const;
    QString privacyText() const;
    QComboBox* retention() const { return retention_; }
    QString usageText() const;
    SmallSwitch* calendar() const { return calendar_; }
    QLineEdit* calendarFile() const { return calendarFile_; }
    QLineEdit* calendarEmail() const { return calendarEmail_; }

    // The privacy paragraph, with the download's size after the words on it when anything was downloaded.
    static QString text(qint64 downloadBytes);

private:
    void refresh();

    QList<QLabel*> figures_;
    QLabel* text_;
    QComboBox* retention_;
    SetRow* retentionRow_;
    SmallSwitch* calendar_;
    QLineEdit* calendarFile_;
    QLineEdit* calendarEmail_;
};
