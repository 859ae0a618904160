/*
 * Tests how MeetingStore keeps meetings in one JSON file and their audio in a directory beside it.
 * Most tests change a store, or write the file by hand, and then open a second store to see what a
 * new launch would load. Saves are handed off to run later, so the file must be read, or opened
 * again, after waitForWrites; the helpers here see to that. Further tests cover files that won't
 * parse, changes from other threads and which track names the store will act on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimeZone>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "meetings/MeetingStore.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

using nlohmann::json;

// What the file holds once the saves handed off so far are done.
QByteArray readAll(const QString& path) {
    // Without the wait, the bytes could be those from before the latest save.
    MeetingStore::waitForWrites();
    return Files::read(path).value_or(QByteArray());
}

// Lists plain files only, so a directory that was moved aside would not be counted here.
QStringList asideFiles() { return QDir(Paths::dir()).entryList({"meetings.unreadable-*.json"}, QDir::Files); }

// Every call gives a new id but the same start time, so an order seen in a test can't come from
// the dates.
Meeting make(const QString& title, const QString& status = "done") {
    Meeting m;
    m.id = Uuid::make();
    m.title = title;
    // The 750 ms are there to be lost: the file holds whole seconds, so a test that compares whole
    // meetings must set a start without a fraction.
    m.start = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18, 750), QTimeZone::utc());
    m.seconds = 1834.5;
    m.app = "Zoom";
    m.status = status;
    return m;
}

// A complete meeting object as the file holds it, for editing into broken or odd forms.
json object(const QString& status = "done") {
    // Has every required key and none of the optional ones: meFile, themFile, them and imported.
    // The id is fixed, so a list of several objects needs new ids put in.
    return json{
        {"id", "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8"},
        {"title", "Weekly sync"},
        {"start", "2026-12-14T14:54:18Z"},
        {"seconds", 60},
        {"app", "Zoom"},
        {"status", status.toStdString()},
        {"segments",
         json::array({json{
             {"id", "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"}, {"speaker", "You"}, {"start", 1.5}, {"text", "hello"}}})},
        {"summary", ""},
        {"keyPoints", json::array()},
        {"decisions", json::array()},
        {"actions", json::array()}};
}

void writeFile(const json& list) {
    const std::string text = list.dump();
    // The size is passed on, so the bytes don't depend on a closing null. A failed ASSERT leaves
    // this helper but not the test that called it.
    ASSERT_TRUE(Files::writeAtomic(MeetingStore::file(), QByteArray(text.data(), qsizetype(text.size()))));
}

class MeetingStoreTest : public HomeTest {
protected:
    std::unique_ptr<MeetingStore> open() {
        // Lets handed-off saves finish first, so the new store loads what the old one last wrote.
        MeetingStore::waitForWrites();
        return std::make_unique<MeetingStore>(MeetingStore::file(), MeetingStore::dir());
    }
    QString track(const QString& name) { return QDir(MeetingStore::dir()).filePath(name); }
    void touch(const QString& path) { ASSERT_TRUE(Files::writeAtomic(path, "audio")); }
};

TEST_F(MeetingStoreTest, SavedFormIsCompactWithUpperCaseIdsWholeSecondsAndNoAbsentKeys) {
    auto store = open();
    Meeting m = make("Meeting 14 Dec 2026");
    store->add(m);

    const QByteArray bytes = readAll(MeetingStore::file());
    EXPECT_FALSE(bytes.contains('\n'));
    // This check works because no text in this meeting has a colon followed by a space; a title
    // with one would fail it even in compact form.
    EXPECT_FALSE(bytes.contains(": "));
    const json file = json::parse(bytes.toStdString());
    ASSERT_EQ(file.size(), 1u);
    const json& o = file[0];
    EXPECT_EQ(o["id"], Uuid::text(m.id).toStdString());
    EXPECT_EQ(o["id"].get<std::string>(), QString::fromStdString(o["id"]).toUpper().toStdString());
    // 14:54:18.750 is cut to 18 and not rounded up to 19.
    EXPECT_EQ(o["start"], "2026-12-14T14:54:18Z");
    EXPECT_EQ(o["segments"], json::array());
    EXPECT_EQ(o["summary"], "");
    EXPECT_EQ(o["keyPoints"], json::array());
    // An optional value that isn't set leaves its key out, while empty lists and an empty summary
    // are written, since loading requires those keys.
    for (const char* key : {"meFile", "themFile", "them", "imported"}) EXPECT_FALSE(o.contains(key)) << key;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(MeetingStore::file()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(MeetingStore::dir()).constData(), &info), 0);
    // The directory holds the audio, so it too is closed to everyone but the owner.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Read back, it is the same meeting but for the fraction of a second.
    auto reopened = open();
    ASSERT_EQ(reopened->meetings().size(), 1);
    Meeting expected = m;
    expected.start = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc());
    EXPECT_EQ(reopened->meetings()[0], expected);
}

TEST_F(MeetingStoreTest, EveryFieldSurvivesASaveAndReload) {
    auto store = open();
    // Quotes, a line break, a backslash, a tab and a control character all need escaping in JSON;
    // the segments below add text outside ASCII and a very small start time.
    Meeting m = make("Launch \"plan\"\n\\ review\t\x01");
    m.segments = {Segment{Uuid::make(), "You", 0.25, "so, the deck — ready?"},
                  Segment{Uuid::make(), "Them", 1e-3, "ja, völlig 🎉"}};
    m.summary = "Summary.";
    m.keyPoints = {"a", "b"};
    m.decisions = {"ship it"};
    m.actions = {"Sam: send the quote (by Friday)"};
    m.meFile = Uuid::text(m.id) + "-you.m4a";
    m.themFile = Uuid::text(m.id) + "-them.m4a";
    m.them = "Anna, Ben";
    m.imported = false;
    // A whole second, so that the reloaded meeting can be compared for full equality.
    m.start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    store->add(m);
    auto reopened = open();
    ASSERT_EQ(reopened->meetings().size(), 1);
    EXPECT_EQ(reopened->meetings()[0], m);
}

TEST_F(MeetingStoreTest, StatusesAtLoad) {
    // Work that was under way can't still be running after a launch, so its status loads as
    // "interrupted". Unknown words load the same way, and "Done" shows that the match is
    // case-sensitive.
    const std::pair<const char*, const char*> cases[] = {{"recording", "interrupted"},
                                                         {"transcribing", "interrupted"},
                                                         {"writing notes", "interrupted"},
                                                         {"done", "done"},
                                                         {"failed", "failed"},
                                                         {"Done", "interrupted"},
                                                         {"whatever", "interrupted"}};
    json list = json::array();
    for (const auto& [stored, loaded] : cases) {
        json o = object(stored);
        // Each record gets its own id, as object gives the same one every time.
        o["id"] = Uuid::text(Uuid::make()).toStdString();
        list.push_back(o);
    }
    writeFile(list);
    // Taken before the store opens, because five of the statuses change in memory and that must
    // not reach the file by loading alone.
    const QByteArray before = readAll(MeetingStore::file());
    auto store = open();
    const QList<Meeting> meetings = store->meetings();
    ASSERT_EQ(meetings.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < meetings.size(); ++i) EXPECT_EQ(meetings[i].status, cases[i].second) << cases[i].first;
    // Loading writes nothing.
    EXPECT_EQ(readAll(MeetingStore::file()), before);
}

TEST_F(MeetingStoreTest, AcceptedVariations) {
    json o = object();
    // null counts as absent for the optional keys. For a required one such as summary it breaks
    // the file, as the next test shows.
    o["meFile"] = nullptr;
    o["them"] = nullptr;
    o["imported"] = nullptr;
    o["unknown"] = json{{"nested", {1, 2}}};
    // 16:54:18 at two hours ahead of UTC is 14:54:18 UTC, the time expected below.
    o["start"] = "2026-12-14T16:54:18+02:00";
    // Lower case is accepted when reading, and the id is given back in upper case.
    o["id"] = "6f1c2a3b-4d5e-4f60-8172-93a4b5c6d7e8";
    writeFile(json::array({o}));
    auto store = open();
    ASSERT_EQ(store->meetings().size(), 1);
    const Meeting m = store->meetings()[0];
    EXPECT_FALSE(m.meFile);
    EXPECT_FALSE(m.them);
    EXPECT_FALSE(m.imported);
    EXPECT_EQ(m.start, QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc()));
    EXPECT_EQ(Uuid::text(m.id), "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8");
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(MeetingStoreTest, ABrokenFileIsSetAsideAndNeverWrittenOver) {
    using Edit = std::function<void(json&)>;
    // Each entry is one edit that turns a complete object into one the store must reject; they are
    // run later, each in a home of its own.
    std::vector<std::pair<std::string, Edit>> breaks;
    for (const char* key : {"id", "title", "start", "seconds", "app", "status", "segments", "summary", "keyPoints",
                            "decisions", "actions"})
        breaks.push_back({std::string("no ") + key, [key](json& o) { o.erase(key); }});
    // From here on the keys are mostly present but hold the wrong type or form, including dates
    // with a fraction or without a zone.
    breaks.push_back({"segment without text", [](json& o) { o["segments"][0].erase("text"); }});
    breaks.push_back({"seconds as text", [](json& o) { o["seconds"] = "60"; }});
    breaks.push_back({"null summary", [](json& o) { o["summary"] = nullptr; }});
    breaks.push_back({"fractional date", [](json& o) { o["start"] = "2026-12-14T14:54:18.5Z"; }});
    breaks.push_back({"date without zone", [](json& o) { o["start"] = "2026-12-14T14:54:18"; }});
    breaks.push_back({"bad id", [](json& o) { o["id"] = "not-a-uuid"; }});
    breaks.push_back({"number as file", [](json& o) { o["meFile"] = 5; }});
    breaks.push_back({"imported as text", [](json& o) { o["imported"] = "true"; }});
    breaks.push_back({"key point not text", [](json& o) { o["keyPoints"] = json::array({1}); }});
    for (const auto& [name, edit] : breaks) {
        SCOPED_TRACE(name);
        // A new home for each case, so that exactly one file set aside and one log line can be
        // expected.
        TestHome::renew();
        json bad = object();
        edit(bad);
        json good = object();
        good["id"] = Uuid::text(Uuid::make()).toStdString();
        // The good record comes first and is still not loaded: one bad record rejects the whole
        // file, so that a later save can't drop what was not understood.
        writeFile(json::array({good, bad}));
        const QByteArray before = readAll(MeetingStore::file());
        auto store = open();
        EXPECT_TRUE(store->meetings().isEmpty());
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), 1);
        // The copy set aside must match byte for byte, as it is now the one place that holds the
        // user's meetings.
        EXPECT_EQ(readAll(QDir(Paths::dir()).filePath(aside[0])), before);
        EXPECT_EQ(TestHome::logLinesStarting("meetings.json wouldn't read; kept it as ").size(), 1);
        // This save writes a new meetings file; the check after it shows that the one set aside
        // stays untouched.
        store->add(make("new"));
        EXPECT_EQ(readAll(QDir(Paths::dir()).filePath(aside[0])), before);
    }
}

TEST_F(MeetingStoreTest, GarbageAndAnUnreadableFileAreSetAsideButAMissingOneIsNot) {
    {
        // A first run: no file is an empty list, with nothing set aside and nothing written until
        // there is a change.
        auto store = open();
        EXPECT_TRUE(store->meetings().isEmpty());
        EXPECT_TRUE(asideFiles().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(MeetingStore::file()));
    }
    // JSON cut off in the middle, as opposed to the complete but wrong objects of the test before.
    ASSERT_TRUE(Files::writeAtomic(MeetingStore::file(), "[{\"id\":"));
    EXPECT_TRUE(open()->meetings().isEmpty());
    EXPECT_EQ(asideFiles().size(), 1);

    // Something there that cannot be read as a file at all is not taken for a first run.
    TestHome::renew();
    // A directory in the file's place exists but can't be read as a file, which must not pass for
    // a missing one.
    ASSERT_TRUE(QDir().mkpath(MeetingStore::file()));
    auto store = open();
    EXPECT_TRUE(store->meetings().isEmpty());
    // That the path is no longer a directory shows it was moved out of the way, leaving room for
    // the next save.
    EXPECT_FALSE(QFileInfo(MeetingStore::file()).isDir());
}

TEST_F(MeetingStoreTest, AddPutsNewestFirstAndAReloadKeepsTheOrder) {
    auto store = open();
    // All three share one start time, so "newest" here means added last.
    const Meeting a = make("a"), b = make("b"), c = make("c");
    store->add(a);
    store->add(b);
    store->add(c);
    QStringList titles;
    for (const Meeting& m : open()->meetings()) titles << m.title;
    EXPECT_EQ(titles, (QStringList{"c", "b", "a"}));
    EXPECT_EQ(store->get(b.id)->title, "b");
    EXPECT_FALSE(store->get(Uuid::make()));
}

TEST_F(MeetingStoreTest, UpdateOfAnUnknownIdSavesNothing) {
    auto store = open();
    QSignalSpy changed(store.get(), &MeetingStore::changed);
    // No meeting matches, so the change is dropped with no signal and no file. remove behaves
    // differently: it signals even for an unknown id.
    store->update(Uuid::make(), [](Meeting& m) { m.title = "x"; });
    EXPECT_EQ(changed.count(), 0);
    MeetingStore::waitForWrites();
    EXPECT_FALSE(QFileInfo::exists(MeetingStore::file()));
}

TEST_F(MeetingStoreTest, ChangesFromAnotherThreadApplyLaterOnTheStoresThreadInOrder) {
    auto store = open();
    const Meeting m = make("first");
    store->add(m);
    std::thread worker([&] {
        store->update(m.id, [](Meeting& x) { x.status = "writing notes"; });
        // Builds on the status set by the line before, so the final text proves both that the two
        // changes were applied and in which order.
        store->update(m.id, [](Meeting& x) { x.status = x.status + " then done"; });
        // Not applied yet: the event loop has not run.
        EXPECT_EQ(store->get(m.id)->status, "done");
    });
    // The worker has ended but its changes still wait for this thread's event loop, so the old
    // status is expected until waitServing runs it.
    worker.join();
    EXPECT_EQ(store->get(m.id)->status, "done");
    ASSERT_TRUE(waitServing([&] { return store->get(m.id)->status == "writing notes then done"; }, 5));
    EXPECT_EQ(open()->get(m.id)->status, "interrupted");  // saved: a reload reads the unfinished status
}

TEST_F(MeetingStoreTest, RemoveDeletesTheTracksOfEveryRecordWithTheId) {
    auto store = open();
    Meeting first = make("first");
    first.meFile = Uuid::text(first.id) + "-you.m4a";
    first.themFile = Uuid::text(first.id) + "-them.m4a";
    Meeting second = first;  // the same id twice, with an import's copy
    // The three files are now spread over two records, two named by the first and one by the
    // second, so deleting the tracks of one match alone would leave files behind.
    second.meFile.reset();
    second.themFile = Uuid::text(first.id) + "-import.wav";
    const Meeting other = make("other");
    for (const QString& name : {*first.meFile, *first.themFile, *second.themFile}) touch(track(name));
    // A meeting with another id, to show that the removal goes no further than the id it was
    // given.
    store->add(other);
    store->add(first);
    store->add(second);

    store->remove(first.id);
    EXPECT_EQ(store->meetings().size(), 1);
    EXPECT_EQ(store->meetings()[0].id, other.id);
    for (const QString& name : {*first.meFile, *first.themFile, *second.themFile})
        EXPECT_FALSE(QFileInfo::exists(track(name))) << name.toStdString();
    EXPECT_EQ(open()->meetings().size(), 1);
}

TEST_F(MeetingStoreTest, RemoveOfASweptOrUnknownMeetingStillSaves) {
    auto store = open();
    const Meeting swept = make("swept");
    store->add(swept);
    store->remove(swept.id);
    EXPECT_TRUE(store->meetings().isEmpty());
    QSignalSpy changed(store.get(), &MeetingStore::changed);
    // Nothing matches this id, yet changed is emitted once.
    store->remove(Uuid::make());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(open()->meetings().isEmpty());
}

TEST_F(MeetingStoreTest, HostileTrackNamesOpenAndDeleteNothing) {
    // Lies in the directory above the tracks, where a name with "../" would lead.
    const QString outside = QDir(Paths::dir()).filePath("keep.m4a");
    touch(outside);
    Meeting victim = make("victim");
    const QString victimTrack = track(Uuid::text(victim.id) + "-you.m4a");
    touch(victimTrack);
    const QString id = Uuid::text(Uuid::make());
    // The names fail for different reasons: a path that climbs out, an absolute path, another
    // meeting's id, the right beginning followed by a path, an ending without a file type, the id
    // in lower case, an unknown ending, and names with nothing in them to match.
    const QStringList hostile = {"../keep.m4a",
                                 outside,
                                 Uuid::text(victim.id) + "-you.m4a",  // another meeting's track
                                 id + "-you.m4a/../../keep.m4a",
                                 id + "-import.m4a/../../../keep",
                                 id + "-import.",
                                 id + "-import.../x",
                                 id.toLower() + "-you.m4a",
                                 id + "-me.m4a",
                                 "",
                                 "."};
    auto store = open();
    store->add(victim);
    for (const QString& name : hostile) {
        Meeting m = make("hostile");
        // The meetings get the very id used in the names, so a refusal comes from the rest of the
        // name and not from a mismatched id.
        m.id = *Uuid::parse(id);
        m.meFile = name;
        m.themFile = name;
        EXPECT_FALSE(store->trackPath(m, name)) << name.toStdString();
        // Adding and removing goes through the deletion as well; if a name were accepted, one of
        // the two files checked below could be gone.
        store->add(m);
        store->remove(m.id);
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(victimTrack));
    EXPECT_FALSE(TestHome::logLinesStarting("meetings: refused track name ").isEmpty());

    // The other half of the rule: with the meeting's own id, both recorded endings pass, and so
    // does an import with different file types.
    Meeting own = make("own");
    for (const char* ending : {"-you.m4a", "-them.m4a", "-import.wav", "-import.m4a", "-import.mp3"})
        EXPECT_TRUE(MeetingStore::isTrackName(own, Uuid::text(own.id) + ending)) << ending;
}

TEST(MeetingWho, NamesTheOtherSide) {
    struct Case {
        const char* speaker;
        std::optional<QString> them;
        const char* shown;
    };
    // The given name replaces "Them" after trimming, and a blank or missing one leaves "Them" as
    // it is. The line break in "Anna\n, Ben" becomes a space, hence "Anna , Ben". Other speakers
    // pass through unchanged, even "them" in lower case.
    const Case cases[] = {
        {"Them", QString("  Anna, Ben\t"), "Anna, Ben"},
        {"Them", QString(" \t "), "Them"},
        {"Them", std::nullopt, "Them"},
        {"Them", QString("Anna\n, Ben\r\n"), "Anna , Ben"},  // a name never breaks a transcript line
        {"You", QString("Anna"), "You"},
        {"them", QString("Anna"), "them"},
    };
    for (const Case& c : cases) {
        Meeting m;
        m.them = c.them;
        EXPECT_EQ(m.who(c.speaker), c.shown) << c.speaker << " / " << c.them.value_or("(none)").toStdString();
    }
}

}  // namespace
