#pragma once
// The speech server's models: English-only Whisper models in ggml form, one file each in the data
// folder's "models", downloaded like the language models and checked against the SHA-1 digests their
// publisher lists. Every address names a fixed revision, so a digest stays right when the host's main
// branch changes.
#include <QList>
#include <QString>

struct SpeechModel {
    QString id;    // stored in the `whisperModel` setting
    QString name;  // display name
    QString file;  // file name inside the models folder
    QString url;
    qint64 bytes = 0;
    QString sha1;  // lower-case hex
};

namespace SpeechModels {

inline const QList<SpeechModel>& all() {
    static const QString base = QStringLiteral(
        "https://huggingface.co/ggerganov/whisper.cpp/resolve/5359861c739e955e79d9a303bcbc70fb988958b1/");
    static const QList<SpeechModel> models{
        {QStringLiteral("tiny.en"), QStringLiteral("Whisper tiny.en"), QStringLiteral("ggml-tiny.en.bin"),
         base + QStringLiteral("ggml-tiny.en.bin"), 77704715,
         QStringLiteral("c78c86eb1a8faa21b369bcd33207cc90d64ae9df")},
        {QStringLiteral("base.en"), QStringLiteral("Whisper base.en"), QStringLiteral("ggml-base.en.bin"),
         base + QStringLiteral("ggml-base.en.bin"), 147964211,
         QStringLiteral("137c40403d78fd54d454da0f9bd998f78703390c")},
        {QStringLiteral("small.en"), QStringLiteral("Whisper small.en"), QStringLiteral("ggml-small.en.bin"),
         base + QStringLiteral("ggml-small.en.bin"), 487614201,
         QStringLiteral("db8a495a91d927739e50b3fc1cc4c6b8f6c2d022")},
    };
    return models;
}

// The model used when the setting names none: base.en.
inline const SpeechModel& standard() { return all()[1]; }

inline const SpeechModel* find(const QString& id) {
    for (const SpeechModel& model : all())
        if (model.id == id) return &model;
    return nullptr;
}

}  // namespace SpeechModels
