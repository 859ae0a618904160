#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "meetings/AudioRetention.h"
#include "meetings/MeetingStore.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

constexpr qint64 day = 86'400;

// A data folder with recordings of several ages, the captures and meetings that name them, and a file
// outside the folders that a hostile record points at.
class Fixture {
public:
    explicit Fixture(const QDateTime& now) : now_(now) {
        QDir().mkpath(MeetingStore::dir());
        QList<Capture> list;
        capture(list, "old", 40 * day, 1000);
        capture(list, "month", 10 * day, 2000);
        capture(list, "recent", day, 4000);
        capture(list, "fresh", 0, 8000);  // made this very second: not before any cutoff
        capture(list, "gone-by-hand", 40 * day, -1);
        Capture plain = make("no audio", 40 * day);
        list.append(plain);
        Capture escape = make("escape", 40 * day);
        escape.audio = "../outside.m4a";
        list.append(escape);
        outside_ = QDir(Paths::dir()).filePath("outside.m4a");
        write(outside_, 500);
        EXPECT_TRUE(Files::writeAtomic(Paths::captures(), CaptureFile::encode(list)));
        captures = std::make_unique<CaptureStore>(Paths::captures(), Paths::historyReadable(), Paths::audio());

        meeting("done 8 days, 2 hours", 8 * day, 7200, "done", 16000, 32000);
        meeting("ended 6d23h ago", 7 * day, 3600, "done", 64, 128);
        meeting("failed, me only", 40 * day, 60, "failed", 256, -1);
        meeting("still processing", 40 * day, 60, "transcribing", 512, 1024);
        meetings = std::make_unique<MeetingStore>(meetingList_);
    }

    std::optional<QString> audioOf(const QString& text) const {
        for (const Capture& c : captures->captures())
            if (c.text == text) return c.audio;
        ADD_FAILURE() << "no capture " << text.toStdString();
        return std::nullopt;
    }
    Meeting meeting(const QString& status) const {
        if (const auto m = meetings->get(meetingIds_.value(status))) return *m;
        throw std::runtime_error("no such meeting");
    }
    QString outside() const { return outside_; }

    std::unique_ptr<CaptureStore> captures;
    std::unique_ptr<MeetingStore> meetings;

private:
    Capture make(const QString& text, qint64 age) {
        Capture c;
        c.id = Uuid::make();
        c.at = now_.addSecs(-age);
        c.app = "Notes";
        c.raw = text;
        c.text = text;
        c.mode = "clean";
        return c;
    }
    // bytes < 0: the record names a file that is not there.
    void capture(QList<Capture>& list, const QString& text, qint64 age, int bytes) {
        Capture c = make(text, age);
        c.audio = Uuid::text(c.id) + ".m4a";
        if (bytes >= 0) write(QDir(Paths::audio()).filePath(*c.audio), bytes);
        list.append(c);
    }
    void meeting(const QString& name, qint64 startedAgo, double seconds, const QString& status, int me, int them) {
        Meeting m;
        m.id = Uuid::make();
        m.start = now_.addSecs(-startedAgo);
        m.seconds = seconds;
        m.status = status;
        if (me >= 0) m.meFile = Uuid::text(m.id) + "-you.m4a";
        if (them >= 0) m.themFile = Uuid::text(m.id) + "-them.m4a";
        if (m.meFile) write(QDir(MeetingStore::dir()).filePath(*m.meFile), me);
        if (m.themFile) write(QDir(MeetingStore::dir()).filePath(*m.themFile), them);
        meetingIds_.insert(name, m.id);
        meetingList_.append(m);
    }
    static void write(const QString& path, int bytes) { ASSERT_TRUE(Files::writeAtomic(path, QByteArray(bytes, 'a'))); }

    QDateTime now_;
    QString outside_;
    QMap<QString, QUuid> meetingIds_;
    QList<Meeting> meetingList_;
};

qint64 sizeOnDisk() {
    qint64 total = 0;
    for (const QString& folder : {Paths::audio(), MeetingStore::dir()})
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) total += f.size();
    return total;
}

QStringList tidiedLines() { return TestHome::logLines().filter("recordings tidied"); }

}  // namespace

class AudioRetentionTest : public HomeTest {
protected:
    ManualClock clock;
};

TEST_F(AudioRetentionTest, SettingReadsOnlyTheFourTexts) {
    EXPECT_EQ(AudioRetention::current(), AudioRetention::forever_);
    const std::pair<const char*, AudioRetention> cases[] = {
        {"forever", AudioRetention::forever_}, {"days30", AudioRetention::days30},  {"days7", AudioRetention::days7},
        {"none", AudioRetention::none},        {"7days", AudioRetention::forever_}, {"None", AudioRetention::forever_},
        {"", AudioRetention::forever_},
    };
    for (const auto& [raw, expected] : cases) {
        Settings::shared().set("audioRetention", raw);
        EXPECT_EQ(AudioRetention::current(), expected) << raw;
    }
    QStringList raws;
    for (AudioRetention r : AudioRetention::allCases()) raws << r.rawValue();
    EXPECT_EQ(raws, QStringList({"forever", "days30", "days7", "none"}));
}

TEST_F(AudioRetentionTest, SweepDeletesWhatTheSettingNoLongerKeeps) {
    struct Case {
        std::optional<const char*> setting;
        QStringList capturesLeft;  // captures still holding their recording afterwards
        QStringList meetingsCleared;
        qint64 freed;
    };
    const QStringList all = {"old", "month", "recent", "fresh", "gone-by-hand", "escape"};
    const Case cases[] = {
        {std::nullopt, all, {}, 0},
        {"7days", all, {}, 0},
        {"forever", all, {}, 0},
        {"days30", {"month", "recent", "fresh"}, {"failed, me only"}, 1000 + 256},
        {"days7", {"recent", "fresh"}, {"done 8 days, 2 hours", "failed, me only"}, 1000 + 2000 + 256 + 48000},
        {"none",
         {"fresh"},
         {"done 8 days, 2 hours", "ended 6d23h ago", "failed, me only"},
         1000 + 2000 + 4000 + 256 + 48000 + 192},
    };
    for (const Case& c : cases) {
        const std::string label = c.setting.value_or("(absent)");
        TestHome::renew();
        if (c.setting) Settings::shared().set("audioRetention", *c.setting);
        Fixture fixture(clock.now());
        const qint64 before = sizeOnDisk();

        AudioRetention::sweep(*fixture.captures, *fixture.meetings);

        for (const QString& text : all) {
            const auto audio = fixture.audioOf(text);
            EXPECT_EQ(audio.has_value(), c.capturesLeft.contains(text)) << label << " " << text.toStdString();
            if (audio && text != "gone-by-hand" && text != "escape") {
                EXPECT_TRUE(QFile::exists(QDir(Paths::audio()).filePath(*audio))) << label;
            }
        }
        for (const char* name : {"done 8 days, 2 hours", "ended 6d23h ago", "failed, me only", "still processing"}) {
            const Meeting m = fixture.meeting(name);
            const bool cleared = c.meetingsCleared.contains(name);
            EXPECT_EQ(!m.meFile && !m.themFile, cleared) << label << " " << name;
        }
        EXPECT_TRUE(QFile::exists(fixture.outside())) << label;
        EXPECT_EQ(sizeOnDisk(), before - c.freed) << label;
        EXPECT_EQ(AudioRetention::usage(), before - c.freed) << label;
        if (c.freed > 0)
            EXPECT_EQ(tidiedLines(),
                      QStringList({"recordings tidied: " + AudioRetention::byteCount(c.freed) + " freed"}))
                << label;
        else
            EXPECT_TRUE(tidiedLines().isEmpty()) << label;

        // The cleared references reach captures.json.
        fixture.captures->flush();
        const auto saved = CaptureFile::decode(*Files::read(Paths::captures()));
        ASSERT_TRUE(saved) << label;
        EXPECT_EQ(*saved, fixture.captures->captures()) << label;
    }
}

TEST_F(AudioRetentionTest, HostileNamesDeleteNothingAndStuckFilesKeepTheirReference) {
    Settings::shared().set("audioRetention", "none");
    Fixture fixture(clock.now());
    // A recording that cannot be deleted: a folder standing where the file should be.
    Capture stuck;
    stuck.id = Uuid::make();
    stuck.at = clock.now().addSecs(-day);
    stuck.text = "stuck";
    stuck.audio = "stuck.m4a";
    ASSERT_TRUE(QDir().mkpath(QDir(Paths::audio()).filePath("stuck.m4a/inner")));
    fixture.captures->add(stuck);

    AudioRetention::sweep(*fixture.captures, *fixture.meetings);
    EXPECT_TRUE(QFile::exists(fixture.outside()));
    EXPECT_EQ(fixture.audioOf("escape"), std::nullopt);  // a name that can never be used is dropped
    EXPECT_EQ(fixture.audioOf("stuck"), QString("stuck.m4a"));
    EXPECT_EQ(TestHome::logLines().filter("refused file name ../outside.m4a").size(), 1);
}

TEST_F(AudioRetentionTest, TheProgramsSweepWorksOnItsArchiveAndUsageCountsBothFolders) {
    Fixture fixture(clock.now());
    const QList<Capture> before = fixture.captures->captures();
    fixture.captures.reset();
    Settings::shared().set("audioRetention", "days30");
    AudioRetention::sweep();  // the shared archive loads the fixture's captures.json
    int withAudio = 0;
    for (const Capture& c : CaptureStore::shared().captures()) withAudio += c.audio.has_value();
    EXPECT_EQ(withAudio, 3);  // month, recent and fresh
    EXPECT_EQ(tidiedLines(), QStringList({"recordings tidied: 1 KB freed"}));

    // Hidden files count, folders inside do not; a missing meetings folder counts as empty.
    ASSERT_TRUE(Files::writeAtomic(QDir(Paths::audio()).filePath(".hidden"), QByteArray(10, 'h')));
    QDir().mkpath(QDir(Paths::audio()).filePath("sub"));
    ASSERT_TRUE(QDir(MeetingStore::dir()).removeRecursively());
    EXPECT_EQ(AudioRetention::usage(), 2000 + 4000 + 8000 + 10);
    EXPECT_EQ(before.size(), CaptureStore::shared().captures().size());
}

TEST(AudioRetentionSizeTest, SizesReadAsAFileManagerWritesThem) {
    const std::pair<qint64, const char*> cases[] = {
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1256, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {12'345'678, "12.3 MB"},
        {48'000'000, "48 MB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000'000, "2 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(AudioRetention::byteCount(bytes), QString(text)) << bytes;
}
