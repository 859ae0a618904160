#pragma once
// The models the built-in engine can run, one GGUF file each in the models folder, and the one rule that
// picks the model recommended for this computer.
#include <QList>
#include <QString>
#include <QUrl>

struct SpeechModel;

struct ModelChoice {
    QString id;    // stored in the `builtInModel` setting when the user picks the model
    QString name;  // display name
    QString file;  // file name inside the models folder
    QUrl url;      // where the file is downloaded from
    qint64 bytes = 0;
    QString sha256;  // published digest of that file, lower-case hex
    QString licence;
    int minRAMGB = 0;        // only shown, never compared
    QString sha1;            // a file whose publisher gives only SHA-1 (then `sha256` is empty)
    bool forSpeech = false;  // a model of the speech server, not of the language engine

    bool operator==(const ModelChoice&) const = default;

    static const ModelChoice& qwen7b();
    static const ModelChoice& qwen3_4b();
    static const QList<ModelChoice>& all();  // in catalogue order
    // A speech server model in the form the downloader takes.
    static ModelChoice speech(const SpeechModel& model);

    // Qwen3 4B below 16 GiB of physical memory, Qwen 2.5 7B from 16 GiB on.
    static const ModelChoice& recommended();
    static const ModelChoice& recommendedFor(quint64 physicalBytes);
    // This computer's installed memory in bytes: the memory blocks the kernel lists (so a 16 GiB machine
    // counts as 16 GiB, though the kernel keeps some for itself), else the pages the system reports when
    // the blocks cannot be read; 0 when neither can.
    static quint64 physicalMemory();
    // The online memory blocks under `blocksDir` (a folder laid out as /sys/devices/system/memory)
    // times their size; 0 when the folder cannot be read.
    static quint64 memoryBlocks(const QString& blocksDir);
    // Tests: the folder physicalMemory() reads the blocks from (empty: the system's own).
    static void setMemoryBlocksDir(const QString& dir);
};
