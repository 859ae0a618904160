#pragma once
// The engine settings: which local engine answers (found by itself, or Ollama), each model the built-in
// engine can run with its size, licence and memory, its download with progress (bytes and percent) and a
// Cancel, the installed one marked and chosen with Use, and where Ollama is reached. It redraws when the
// downloader, the built-in engine or the engine settings change. Choosing another model stops the running
// engine, so the next request starts it on the new file. Below, what Whisper needs and where its program
// is looked for, and once it is found the Whisper models, downloaded and chosen the same way.
#include <QList>
#include <optional>

#include "look/SetSection.h"
#include "model/ModelChoice.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
struct SpeechModel;

class EngineSection final : public SetSection {
    Q_OBJECT
public:
    explicit EngineSection(QWidget* parent = nullptr);
    // The section over another list of models (tests).
    EngineSection(const QList<ModelChoice>& models, quint64 physicalBytes, QWidget* parent = nullptr);

    struct Row {
        ModelChoice model;
        SetRow* row = nullptr;
        QPushButton* download = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* use = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* progress = nullptr;
        QLabel* state = nullptr;
        QLabel* error = nullptr;
    };
    const QList<Row>& rows() const { return rows_; }
    QComboBox* engineChoice() const { return engine_; }
    QLabel* speechState() const { return speech_; }
    QLabel* engineInUse() const { return inUse_; }

    // The caption under a model's name.
    static QString caption(const ModelChoice& model, quint64 physicalBytes);
    // "1.2 GB of 4.7 GB · 25%".
    static QString progressText(double progress, qint64 total);
    // "148 MB download, once · MIT".
    static QString speechCaption(const SpeechModel& model);
    // What Whisper needs and where its program is looked for, or the program found.
    static QString whisperText(const std::optional<QString>& binary);
    SetRow* whisperRow() const { return whisper_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addRow(const ModelChoice& model, const QString& title, const QString& detail);
    void refresh();

    QList<Row> rows_;
    QComboBox* engine_;
    QLabel* inUse_;
    QLabel* speech_;      // why Whisper cannot serve dictations, when it cannot
    SetRow* whisper_;     // what Whisper needs, and where its program is looked for
    QString lastFailed_;  // the model whose download this section last saw running
};
