#include "model/ModelChoice.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <mutex>

#include "platform/SpeechModels.h"

const ModelChoice& ModelChoice::qwen7b() {
    static const ModelChoice choice{
        QStringLiteral("qwen7b"),
        QStringLiteral("Qwen 2.5 7B"),
        QStringLiteral("qwen2.5-7b-instruct-q4_k_m.gguf"),
        QUrl(QStringLiteral(
            "https://huggingface.co/bartowski/Qwen2.5-7B-Instruct-GGUF/resolve/main/Qwen2.5-7B-Instruct-Q4_K_M.gguf")),
        4683074240LL,
        QStringLiteral("65b8fcd92af6b4fefa935c625d1ac27ea29dcb6ee14589c55a8f115ceaaa1423"),
        QStringLiteral("Apache 2.0"),
        16,
        QString(),
        false,
    };
    return choice;
}

const ModelChoice& ModelChoice::qwen3_4b() {
    // Pinned to the revision whose file carries this digest.
    static const ModelChoice choice{
        QStringLiteral("qwen3_4b"),
        QStringLiteral("Qwen3 4B"),
        QStringLiteral("qwen3-4b-instruct-2507-q4_k_m.gguf"),
        QUrl(QStringLiteral("https://huggingface.co/bartowski/Qwen_Qwen3-4B-Instruct-2507-GGUF/resolve/"
                            "ae44f08e1392f39c0e474af10c3ff8355c8b6688/Qwen_Qwen3-4B-Instruct-2507-Q4_K_M.gguf")),
        2497280736LL,
        QStringLiteral("2fde00ce69dd4899c70d020845e2638353015bba0fdf161b3eb965f2bca4464e"),
        QStringLiteral("Apache 2.0"),
        8,
        QString(),
        false,
    };
    return choice;
}

const QList<ModelChoice>& ModelChoice::all() {
    static const QList<ModelChoice> list{qwen7b(), qwen3_4b()};
    return list;
}

ModelChoice ModelChoice::speech(const SpeechModel& model) {
    return ModelChoice{model.id, model.name, model.file, QUrl(model.url), model.bytes, QString(), QStringLiteral("MIT"),
                       0,        model.sha1, true};
}

const ModelChoice& ModelChoice::recommendedFor(quint64 physicalBytes) {
    constexpr quint64 sixteenGiB = 17179869184ULL;
    return physicalBytes < sixteenGiB ? qwen3_4b() : qwen7b();
}

const ModelChoice& ModelChoice::recommended() { return recommendedFor(physicalMemory()); }

namespace {

std::mutex blocksLock;
QString& blocksDirOverride() {
    static QString dir;
    return dir;
}

QByteArray firstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readLine(64).trimmed();
}

}  // namespace

void ModelChoice::setMemoryBlocksDir(const QString& dir) {
    std::lock_guard guard(blocksLock);
    blocksDirOverride() = dir;
}

quint64 ModelChoice::memoryBlocks(const QString& blocksDir) {
    const QDir dir(blocksDir);
    bool ok = false;
    const quint64 blockSize = firstLine(dir.filePath(QStringLiteral("block_size_bytes"))).toULongLong(&ok, 16);
    if (!ok || blockSize == 0) return 0;
    quint64 online = 0;
    const QStringList blocks = dir.entryList({QStringLiteral("memory*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& block : blocks) {
        bool numbered = false;
        block.mid(6).toULongLong(&numbered);
        if (numbered && firstLine(dir.filePath(block + QStringLiteral("/state"))) == "online") ++online;
    }
    return online * blockSize;
}

quint64 ModelChoice::physicalMemory() {
    QString dir;
    {
        std::lock_guard guard(blocksLock);
        dir = blocksDirOverride();
    }
    if (dir.isEmpty()) dir = QStringLiteral("/sys/devices/system/memory");
    if (const quint64 blocks = memoryBlocks(dir)) return blocks;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return quint64(pages) * quint64(pageSize);
}
