#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "model/BuiltInEngine.h"
#include "model/ModelChoice.h"
#include "support/TestHome.h"

namespace {

// A memory-block folder laid out as the kernel's: the block size in hex, then numbered blocks with
// their state.
class MemoryBlocks {
public:
    MemoryBlocks(const char* blockSizeHex, int online, int offline = 0) {
        if (blockSizeHex) write("block_size_bytes", QByteArray(blockSizeHex) + "\n");
        write("auto_online_blocks", "online\n");
        for (int i = 0; i < online + offline; ++i)
            write(QStringLiteral("memory%1/state").arg(i * 3), i < online ? "online\n" : "offline\n");
    }
    QString path() const { return dir_.path(); }

private:
    void write(const QString& name, const QByteArray& data) {
        const QString file = QDir(dir_.path()).filePath(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }
    QTemporaryDir dir_;
};

constexpr quint64 kGiB = 1ULL << 30;

quint64 reportedPages() { return quint64(sysconf(_SC_PHYS_PAGES)) * quint64(sysconf(_SC_PAGESIZE)); }

struct BlocksDirFor {
    explicit BlocksDirFor(const QString& dir) { ModelChoice::setMemoryBlocksDir(dir); }
    ~BlocksDirFor() { ModelChoice::setMemoryBlocksDir({}); }
};

class OwnEngine : public BuiltInEngine {};
class EngineChoiceTest : public HomeTest {};

}  // namespace

TEST(ModelChoiceTest, RecommendsTheLargerModelFromSixteenGiB) {
    EXPECT_EQ(ModelChoice::recommendedFor(17179869184ULL).name, "Qwen 2.5 7B");
    EXPECT_EQ(ModelChoice::recommendedFor(17179869183ULL).name, "Qwen3 4B");
    // The memory guide is only shown: 8 and 12 GB both get the smaller model.
    EXPECT_EQ(ModelChoice::recommendedFor(8ULL << 30), ModelChoice::qwen3_4b());
    EXPECT_EQ(ModelChoice::recommendedFor(12ULL << 30), ModelChoice::qwen3_4b());
    EXPECT_EQ(ModelChoice::recommended(), ModelChoice::recommendedFor(ModelChoice::physicalMemory()));
    EXPECT_GT(ModelChoice::physicalMemory(), 0u);
}

TEST(ModelChoiceTest, CatalogueInOrderWithWellFormedDigests) {
    ASSERT_EQ(ModelChoice::all().size(), 2);
    EXPECT_EQ(ModelChoice::all()[0], ModelChoice::qwen7b());
    EXPECT_EQ(ModelChoice::all()[1], ModelChoice::qwen3_4b());
    for (const ModelChoice& choice : ModelChoice::all()) {
        EXPECT_EQ(choice.sha256.size(), 64);
        EXPECT_EQ(choice.sha256, choice.sha256.toLower());
        EXPECT_TRUE(choice.url.isValid() && choice.url.scheme() == "https") << choice.id.toStdString();
    }
    EXPECT_EQ(QString::number(ModelChoice::qwen7b().bytes / 1e9, 'f', 1), "4.7");
    EXPECT_EQ(QString::number(ModelChoice::qwen3_4b().bytes / 1e9, 'f', 1), "2.5");
    ModelChoice changed = ModelChoice::qwen7b();
    changed.minRAMGB = 15;
    EXPECT_NE(changed, ModelChoice::qwen7b());  // equal only when every field is
}

// The installed memory is what the blocks add up to, not the smaller figure the kernel reports as usable.
TEST(ModelChoiceTest, MemoryIsCountedInOnlineBlocks) {
    struct Case {
        const char* name;
        const char* blockSize;
        int online, offline;
        quint64 bytes;
    };
    const Case cases[] = {
        {"16 GiB in 128 MiB blocks", "8000000", 128, 0, 16 * kGiB},
        {"16 GiB in 2 GiB blocks", "80000000", 8, 0, 16 * kGiB},
        {"offline blocks are not counted", "8000000", 120, 8, 15 * kGiB},
        {"no block size", nullptr, 128, 0, 0},
        {"a block size that is no number", "zz", 128, 0, 0},
        {"no blocks", "8000000", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const MemoryBlocks blocks(c.blockSize, c.online, c.offline);
        EXPECT_EQ(ModelChoice::memoryBlocks(blocks.path()), c.bytes) << c.name;
    }
    EXPECT_EQ(ModelChoice::memoryBlocks(QStringLiteral("/nonexistent/memory")), 0u);
}

TEST(ModelChoiceTest, PhysicalMemoryReadsTheBlocksElseTheReportedPages) {
    {
        const MemoryBlocks sixteen("8000000", 128);
        const BlocksDirFor use(sixteen.path());
        EXPECT_EQ(ModelChoice::physicalMemory(), 16 * kGiB);
        EXPECT_EQ(ModelChoice::recommended(), ModelChoice::qwen7b());
    }
    {
        const MemoryBlocks unreadable(nullptr, 128);
        const BlocksDirFor use(unreadable.path());
        EXPECT_EQ(ModelChoice::physicalMemory(), reportedPages());
    }
    // This machine: its blocks hold at least what the kernel reports usable.
    EXPECT_GE(ModelChoice::physicalMemory(), reportedPages());
}

TEST_F(EngineChoiceTest, TheBuiltInEngineRunsTheModelRecommendedForTheInstalledMemory) {
    for (const ModelChoice& choice : ModelChoice::all()) {
        QFile file(QDir(BuiltInEngine::modelsDir()).filePath(choice.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    OwnEngine engine;
    {
        const MemoryBlocks sixteen("8000000", 128);
        const BlocksDirFor use(sixteen.path());
        EXPECT_EQ(engine.installed(), ModelChoice::qwen7b());
    }
    {
        const MemoryBlocks eight("8000000", 64);
        const BlocksDirFor use(eight.path());
        EXPECT_EQ(engine.installed(), ModelChoice::qwen3_4b());
    }
}
