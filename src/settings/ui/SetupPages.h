#pragma once
// The pages of the first-run setup. Each is a column of a title, a short text and its own controls.
#include <QWidget>

#include "look/SetSection.h"

class LiveState;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// Title and text on top; subclasses add below.
class SetupPage : public QWidget {
    Q_OBJECT
public:
    SetupPage(const QString& title, const QString& text, QWidget* parent = nullptr);
    // A page of words only, held at the top.
    static SetupPage* plain(const QString& title, const QString& text, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }

protected:
    void changeEvent(QEvent* event) override;
    QVBoxLayout* column_;

private:
    QLabel* title_;
    QLabel* text_;
};

// The microphone or the typing permission as one settings row: what the live flag says, and a button to
// ask for access while it is not granted. The setup's permission pages and the Settings page show it.
class PermissionRow : public SetRow {
    Q_OBJECT
public:
    enum Kind { microphone, typing };
    PermissionRow(Kind kind, LiveState& live, QWidget* parent = nullptr);
    bool allowed() const;
    QLabel* statusLabel() const { return descriptionLabel(); }
    QPushButton* askButton() const { return ask_; }

signals:
    void ask();

private:
    void refresh();
    Kind kind_;
    LiveState& live_;
    QPushButton* ask_;
};

// The microphone or the typing check, a page of the setup.
class PermissionPage : public SetupPage {
    Q_OBJECT
public:
    using Kind = PermissionRow::Kind;
    static constexpr Kind microphone = PermissionRow::microphone;
    static constexpr Kind typing = PermissionRow::typing;
    PermissionPage(Kind kind, LiveState& live, QWidget* parent = nullptr);
    bool allowed() const { return row_->allowed(); }
    QLabel* statusLabel() const { return row_->statusLabel(); }
    QPushButton* askButton() const { return row_->askButton(); }

signals:
    void ask();

private:
    PermissionRow* row_;
};

// The recommended built-in model: its size, a download button and the download's progress. When the
// speech server program is there but no speech model, it offers that model's download too (with a
// cancel button while it runs).
class ModelPage : public SetupPage {
    Q_OBJECT
public:
    explicit ModelPage(QWidget* parent = nullptr);
    QLabel* statusLabel() const { return status_; }
    QPushButton* downloadButton() const { return download_; }
    QWidget* speechRow() const { return speechRow_; }
    QPushButton* speechDownloadButton() const { return speechDownload_; }
    QPushButton* speechCancelButton() const { return speechCancel_; }

private:
    void refresh();
    QLabel* status_;
    QPushButton* download_;
    QProgressBar* bar_;
    QWidget* speechRow_;
    QPushButton* speechDownload_;
    QPushButton* speechCancel_;
};

// A practice box: while it is on screen, text dictated into Parlune itself lands in it.
class TryItPage : public SetupPage {
    Q_OBJECT
public:
    explicit TryItPage(QWidget* parent = nullptr);
    ~TryItPage() override;
    QPlainTextEdit* box() const { return box_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void release();
    QPlainTextEdit* box_;
    bool sinking_ = false;
};

// Where the pill appears, with the guided tour's controls when the tour exists.
class PillPage : public SetupPage {
    Q_OBJECT
public:
    explicit PillPage(QWidget* parent = nullptr);
};
