// Every file Parlune writes in its data folder (and its settings), found as a link to a file elsewhere:
// the write never goes through the link. The file the link led to stays as it was, the link is kept aside,
// and a file of the store's own takes its place.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <functional>

#include "cleanup/SnippetStore.h"
#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "core/WordStore.h"
#include "correction/FixOffer.h"
#include "correction/KeepStore.h"
#include "meetings/MeetingIndex.h"
#include "meetings/MeetingStore.h"
#include "screenrec/MovieWriter.h"
#include "screenrec/RecordingStore.h"
#include "screenshots/EditorDraft.h"
#include "screenshots/ShotStore.h"
#include "settings/FeedbackOutbox.h"
#include "signing/SignStore.h"
#include "support/ScriptedNetworkPath.h"
#include "support/TestHome.h"
#include "todos/TodoStore.h"
#include "vocabulary/VocabStore.h"

namespace {

int counter = 0;  // each write adds something new, so that every store has a change to save

// Only the id and the numbered text differ between calls; the time is fixed.
Capture capture() {
    Capture c;
    c.id = Uuid::make();
    c.at = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc());
    c.app = "Notes";
    c.text = QStringLiteral("said %1").arg(++counter);
    c.raw = c.text;
    c.mode = "clean";
    return c;
}

void addCapture() {
    CaptureStore store(Paths::captures(), Paths::historyReadable(), Paths::audio());
    store.add(capture());
    // Saves before the store goes out of scope, so the file is there when the caller looks. The
    // same write serves two rows of the table, as this store keeps both the archive and the
    // readable history.
    store.flush();
}

void addMeeting() {
    MeetingStore store(MeetingStore::file(), MeetingStore::dir());
    Meeting m;
    m.id = Uuid::make();
    m.title = QStringLiteral("Planning %1").arg(++counter);
    m.start = QDateTime(QDate(2026, 12, 14), QTime(14, 0), QTimeZone::utc());
    m.seconds = 60;
    m.app = "Zoom";
    m.status = "done";
    // Uses the counter without raising it again, so the title and the words of one meeting carry
    // the same number.
    m.segments = {Segment{Uuid::make(), "You", 0, QStringLiteral("the budget for round %1").arg(counter)}};
    store.add(m);
    // Meetings are written in the background; without the wait the test could look at the file
    // before the write has landed.
    MeetingStore::waitForWrites();
}

void indexMeetings() {
    addMeeting();  // the index has one meeting more to hold each time
    MeetingStore store(MeetingStore::file(), MeetingStore::dir());
    MeetingIndex index(store, MeetingIndex::file());
    index.start();
    // Indexing also runs in the background. It has to finish before stop(), or the index file
    // might not hold the new meeting yet.
    index.waitForWork();
    index.stop();
}

Shot shot(const QString& file) {
    Shot s = Shot::make();
    s.at = QDateTime(QDate(2026, 12, 14), QTime(14, 0), QTimeZone::utc());
    s.file = file;
    s.app = "Notes";
    s.width = 4;
    s.height = 4;
    return s;
}

QString shotsIndex() { return QDir(Paths::shots()).filePath("shots.json"); }

// Fixed, so that both writes of a draft go to the same file; a fresh id would put the second one
// beside the link instead of on it.
const QUuid draftId = QUuid("{5b0c3f52-8c4a-4e0b-9e5e-2a1d0c6f7a11}");

QString signatures() { return QDir(Paths::dir()).filePath("Signatures"); }

void sign() {
    Signature typed;
    typed.kind = Signature::Kind::typed;
    typed.text = QStringLiteral("Jo %1").arg(++counter);
    typed.font = "serif";
    SignStore(signatures()).add(typed);
}

QString movie() { return QDir(RecordingStore::dir()).filePath("rec-1/screen.mov"); }

void recordMovie() {
    // The writer's folder is made here because each row starts in an empty home.
    QDir().mkpath(QFileInfo(movie()).path());
    MovieWriter::Settings settings;
    settings.width = 64;
    settings.height = 64;
    QString error;
    auto writer = MovieWriter::create(movie(), settings, error);
    // A failure returns from this helper only. If it happens on the first write, the caller's
    // check that the file exists stops the test.
    ASSERT_TRUE(writer) << error.toStdString();
    writer->finish(error);
}

// One kind of file and how to produce it. The path is a function, not a string, because the home
// folder is renewed for each row and a path worked out while the table is built would point into
// an earlier one.
struct Row {
    const char* what;
    std::function<QString()> path;
    std::function<void()> write;
};

class LinkedFilesTest : public HomeTest {};

TEST_F(LinkedFilesTest, NoWriteGoesThroughALinkFoundWhereAFileGoes) {
    // Declared before the table, since the outbox row keeps a reference to it and uses it at each
    // write.
    ScriptedNetworkPath network{false};
    const Row rows[] = {
        {"the archive", [] { return Paths::captures(); }, addCapture},
        {"the readable history", [] { return Paths::historyReadable(); }, addCapture},
        {"the words", [] { return Paths::words(); },
         [] { WordStore(Paths::words()).teach(QStringLiteral("Zorblat%1").arg(++counter)); }},
        {"the vocabulary", [] { return Paths::file("vocabulary.json"); },
         [] {
             VocabStore(Paths::file("vocabulary.json")).learn(QStringLiteral("terse%1").arg(++counter), "brief", "");
         }},
        {"the shortcuts", [] { return Paths::file("shortcuts.json"); },
         [] {
             Snippet s;
             s.trigger = QStringLiteral("my address %1").arg(++counter);
             s.text = "1 Main Street";
             SnippetStore(Paths::file("shortcuts.json")).setItems({s});
         }},
        {"the kept fixes", [] { return Paths::file("kept.json"); },
         [] {
             const QString word = QStringLiteral("teh%1").arg(++counter);
             KeepStore(Paths::file("kept.json")).kept(FixOffer::make(word, word, {"the"}));
         }},
        {"the meetings", [] { return MeetingStore::file(); }, addMeeting},
        {"the questions' index", [] { return MeetingIndex::file(); }, indexMeetings},
        {"the to-dos", [] { return Paths::file("todos.json"); },
         [] {
             TodoStore store(Paths::file("todos.json"));
             store.add(QStringLiteral("Buy milk %1").arg(++counter), "2026-12-28");
             // Two steps: flush() hands over the pending change, then waitForWrites() holds until
             // the background write is done.
             store.flush();
             TodoStore::waitForWrites();
         }},
        {"the shots' index", shotsIndex,
         [] { ShotStore(shotsIndex()).add(shot(QStringLiteral("shot-%1.png").arg(++counter))); }},
        {"an imported picture's draft",
         [] { return QDir(EditorDraft::folder()).filePath(Uuid::text(draftId) + ".json"); },
         [] {
             EditorDraft::Draft draft;
             // The crop's width is the counter here, so the second draft differs from the first.
             draft.crop = QRectF(0, 0, ++counter, 10);
             EditorDraft::keep(draftId, draft);
         }},
        {"the recordings", [] { return QDir(RecordingStore::dir()).filePath("recordings.json"); },
         [] {
             ScreenRecording r;
             r.id = Uuid::make();
             r.start = QDateTime(QDate(2026, 12, 14), QTime(14, 0), QTimeZone::utc());
             r.folder = QStringLiteral("rec-%1").arg(++counter);
             r.status = "done";
             RecordingStore(RecordingStore::dir()).add(r);
         }},
        {"a screen recording", movie, recordMovie},
        {"the signatures", [] { return QDir(signatures()).filePath("signatures.json"); }, sign},
        {"the signing log", [] { return QDir(signatures()).filePath("signing-log.json"); },
         [] {
             SignStore(signatures())
                 .record({Uuid::make(), "a.pdf", "/docs/a (signed).pdf",
                          QDateTime(QDate(2026, 12, 14), QTime(14, 0), QTimeZone::utc()), Uuid::make(), ++counter,
                          QString(64, 'a')});
         }},
        {"the outbox", [] { return Paths::file("feedback.json"); },
         [&network] {
             FeedbackOutbox(Paths::file("feedback.json"), network).submit(QStringLiteral("hi %1").arg(++counter));
         }},
        {"the settings", [] { return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Parlune/Parlune.conf"); },
         [] {
             Settings::shared().resetForTests();  // opened anew, as at a launch
             Settings::shared().set("counter", ++counter);
             Settings::shared().sync();
         }},
        {"the log", [] { return Paths::file("parlune.log"); },
         [] {
             SLog::resetForTests();  // opened anew, as at a launch
             slog(QStringLiteral("line %1").arg(++counter));
             SLog::flush();
         }},
    };
    // Each row writes twice. The first write creates a genuine file, which is then moved away and
    // replaced by a link to it; the second must leave the moved file alone, set the link aside and
    // create a new file at the path.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh home for each row, so that no link set aside in an earlier row is counted below.
        TestHome::renew();
        row.write();  // the file as the store makes it, which it would read back
        const QString path = row.path();
        ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        // Moved out of the data folder, a link left in its place.
        const QString outside = QDir(TestHome::root()).filePath("elsewhere/" + QFileInfo(path).fileName());
        QDir().mkpath(QFileInfo(outside).path());
        // Renaming frees the path for the link. From here on, opening the path for writing in the
        // ordinary way would change the file outside.
        ASSERT_TRUE(QFile::rename(path, outside));
        ASSERT_TRUE(QFile::link(outside, path));
        // Taken after the move and before the second write. As that write always has something new
        // to save, any write through the link would make the contents differ.
        const QByteArray before = Files::read(outside).value_or(QByteArray());

        row.write();
        EXPECT_EQ(Files::read(outside).value_or(QByteArray()), before) << "written through the link";
        // isFile() follows links and is also true for a link to a file, so the second condition is
        // the one that proves the link is gone.
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) << "a file of its own in its place";
        const QFileInfoList kept = QFileInfo(path).dir().entryInfoList(
            {QFileInfo(path).fileName() + ".link-*", QFileInfo(path).completeBaseName() + ".unreadable-*"},
            QDir::System | QDir::Files);
        // Fatal, because front() below needs an entry. Exactly one also rules out a link that was
        // set aside twice.
        ASSERT_EQ(kept.size(), 1) << "the link kept aside";
        // What was kept must be the link itself, still leading to the file outside, and not a copy
        // of its contents.
        EXPECT_EQ(kept.front().symLinkTarget(), outside);
    }
}

}  // namespace
