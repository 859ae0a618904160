/*
 * Checks the store that keeps shots in a JSON index beside their picture files, working on real
 * files under the test home. Most tests act through one ShotStore and then open a second on the
 * same path, which shows what reached the disk and not just what is in memory. Imports add a
 * second stage: the record appears at once, and the recognised words arrive later through the
 * event loop. Tests of that stage must therefore let events run before they look.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimeZone>

#include "core/Files.h"
#include "core/Iso8601.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "core/Workers.h"
#include "screenshots/ShotStore.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// A whole second in UTC, because the index keeps no fractions and a finer time would not compare
// equal after loading.
QDateTime when() { return QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc()); }

Shot make(const QString& file, const QString& text = {}) {
    Shot s = Shot::make();
    s.at = when();
    s.file = file;
    s.text = text;
    s.app = "Notes";
    s.width = 640;
    s.height = 480;
    return s;
}

QString indexPath() { return QDir(Paths::shots()).filePath("shots.json"); }

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure ends only
// this helper, and the calling test carries on.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// A record as the file holds it, with `drop` left out and `extra` merged in.
QByteArray record(const QString& drop = {}, const QString& extra = {}) {
    QStringList members = {R"("id": "5A1C3D3E-2B4F-4C55-9A9E-0D8E7F6A5B4C")",
                           R"("at": "2026-12-14T14:54:18Z")",
                           R"("kind": "shot")",
                           R"("file": "shot-a.png")",
                           R"("text": "hello")",
                           R"("app": "Notes")",
                           R"("width": 10)",
                           R"("height": 20)",
                           R"("starred": false)",
                           R"("note": "")"};
    // The closing quote is part of the match, so only the exact key goes. Passing both arguments
    // replaces a member: record("width", ...) takes the number out and puts the text "10" in.
    if (!drop.isEmpty()) members.removeIf([&](const QString& m) { return m.startsWith('"' + drop + '"'); });
    if (!extra.isEmpty()) members.append(extra);
    return ("[{" + members.join(", ") + "}]").toUtf8();
}

class ShotStoreTest : public HomeTest {};

TEST_F(ShotStoreTest, RoundTripKeepsEveryFieldAndLeavesOutAnAbsentOriginal) {
    {
        // The block ends this store's life before the file is read, so the second store can only
        // know what was saved.
        ShotStore store(indexPath());
        Shot plain = make("shot-1.png", "one");
        Shot edited = make("shot-2.png", "two");
        edited.original = "original-shot-2.png";
        edited.starred = true;
        edited.note = "a note";
        edited.kind = "text";
        store.add(plain);
        store.add(edited);
    }
    const QByteArray bytes = *Files::read(indexPath());
    // The quotes matter: the value "original-shot-2.png" does not match, only the key does. One
    // hit for two records means the plain shot has no such key, and writing null instead would
    // make the file fail to decode.
    EXPECT_EQ(bytes.count("\"original\""), 1);
    EXPECT_TRUE(bytes.contains("\"at\": \"2026-12-14T14:54:18Z\""));
    EXPECT_TRUE(bytes.contains("\n  {"));  // pretty-printed
    ShotStore again(indexPath());
    ASSERT_EQ(again.shots().size(), 2);
    EXPECT_EQ(again.shots()[0].file, "shot-2.png");  // newest first
    EXPECT_EQ(again.shots()[0].original, QString("original-shot-2.png"));
    EXPECT_EQ(again.shots()[0].note, "a note");
    EXPECT_TRUE(again.shots()[0].starred);
    EXPECT_EQ(again.shots()[1].original, std::nullopt);
    EXPECT_EQ(again.shots()[1].at, when());
}

TEST_F(ShotStoreTest, FractionsOfASecondAreDroppedOnWriting) {
    Shot s = make("shot-1.png");
    // 18.7 seconds must come back as 18, not 19. The decoder refuses dates with fractions, so
    // writing one would make the store's own index unreadable.
    s.at = when().addMSecs(700);
    auto back = ShotStore::decode(ShotStore::encode({s}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->front().at, when());
}

TEST_F(ShotStoreTest, DecodeAcceptsOnlyWholeWellTypedRecords) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool loads;
    };
    const QList<Case> cases = {
        {"complete", record(), true},
        {"extra key ignored", record({}, R"("colour": "red")"), true},
        {"original present", record({}, R"("original": "original-shot-a.png")"), true},
        {"no note", record("note"), false},
        {"no width", record("width"), false},
        {"original null", record({}, R"("original": null)"), false},
        {"width as text", record("width", R"("width": "10")"), false},
        {"fractional date", record("at", R"("at": "2026-12-14T14:54:18.5Z")"), false},
        {"not a uuid", record("id", R"("id": "nope")"), false},
        {"not an array", "{}", false},
        {"not json", "[{", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotStore::decode(c.bytes).has_value(), c.loads) << c.name;
    // One bad record empties the whole list.
    QByteArray two = record();
    // Takes off the closing bracket so that a second record can follow. That record has a number
    // as its id and lacks the other members, while the first stays complete.
    two.chop(1);
    two += ", {\"id\": 1}]";
    EXPECT_FALSE(ShotStore::decode(two));
}

TEST_F(ShotStoreTest, AnUnreadableIndexIsSetAsideBeforeAnythingIsSavedOverIt) {
    Files::writeAtomic(indexPath(), "[{ damaged");
    // Loading alone moves the damaged file away; the copy is checked before the first add, which
    // writes a new index at the same path.
    ShotStore store(indexPath());
    EXPECT_TRUE(store.shots().isEmpty());
    const QStringList aside = QDir(Paths::shots()).entryList({"shots.unreadable-*.json"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(*Files::read(QDir(Paths::shots()).filePath(aside.front())), "[{ damaged");
    store.add(make("shot-1.png"));
    EXPECT_EQ(ShotStore(indexPath()).shots().size(), 1);
}

TEST_F(ShotStoreTest, AnIndexThatCannotBeOpenedIsSetAsideNotWrittenOver) {
    // A link to a place that is not there now (an unmounted disk) opens like a missing file.
    const QString target = QDir(Paths::shots()).filePath("elsewhere/shots.json");
    // The folder "elsewhere" is never created, so the link dangles: an existence check on it says
    // no, although the name is taken.
    ASSERT_TRUE(QFile::link(target, indexPath()));
    ShotStore store(indexPath());
    store.add(make("shot-1.png"));
    // Qt lists broken links only when QDir::System is given; with QDir::Files alone the list would
    // be empty.
    const QStringList aside = QDir(Paths::shots()).entryList({"shots.unreadable-*.json"}, QDir::System | QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The same target shows that the link itself was moved, so the index behind it can be found
    // again once its disk is back.
    EXPECT_EQ(QFileInfo(QDir(Paths::shots()).filePath(aside.front())).symLinkTarget(), target);
    EXPECT_EQ(ShotStore(indexPath()).shots().size(), 1);
}

TEST_F(ShotStoreTest, UpdateOfAnUnknownIdLeavesTheFileUntouched) {
    ShotStore store(indexPath());
    store.add(make("shot-1.png"));
    const QByteArray before = *Files::read(indexPath());
    // With the file gone, any write by update would bring it back, even one with identical
    // content.
    QFile::remove(indexPath());
    store.update(make("shot-9.png"));
    EXPECT_FALSE(QFileInfo::exists(indexPath()));
    Files::writeAtomic(indexPath(), before);
    // A copy from the store keeps its id, which is how update finds the record to replace. A shot
    // from make() has an id the store does not know.
    Shot changed = store.shots().front();
    changed.starred = true;
    store.update(changed);
    EXPECT_TRUE(ShotStore(indexPath()).shots().front().starred);
}

TEST_F(ShotStoreTest, RemoveDeletesThePictureAndItsOriginalAndTheRecordEvenWhenFilesAreGone) {
    ShotStore store(indexPath());
    Shot s = make("shot-1.png");
    s.original = "original-shot-1.png";
    touch(QDir(Paths::shots()).filePath(s.file));
    touch(QDir(Paths::shots()).filePath(*s.original));
    store.add(s);
    // No picture is created for this one, so its removal meets a missing file and must still drop
    // the record.
    Shot missing = make("shot-gone.png");
    store.add(missing);
    store.remove(s);
    store.remove(missing);
    EXPECT_FALSE(QFileInfo::exists(QDir(Paths::shots()).filePath(s.file)));
    EXPECT_FALSE(QFileInfo::exists(QDir(Paths::shots()).filePath(*s.original)));
    EXPECT_TRUE(ShotStore(indexPath()).shots().isEmpty());
}

TEST_F(ShotStoreTest, HostileFileNamesFromTheIndexDeleteNothing) {
    const QString victim = QDir(Paths::dir()).filePath("victim.png");
    const QString absolute = QDir(TestHome::root()).filePath("elsewhere.png");
    touch(victim);
    touch(absolute);
    ShotStore store(indexPath());
    // A path climbing out, an absolute path, the parent folder and an empty name. Each is used as
    // both file and original, so both deletions are tried.
    for (const QString& name : {QString("../victim.png"), absolute, QString(".."), QString()}) {
        Shot s = make(name);
        s.original = name;
        store.add(s);
        store.remove(s);
    }
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFileInfo::exists(absolute));
    // An empty name joined to the folder gives the folder itself, so the folder's survival is
    // checked as well as the two files.
    EXPECT_TRUE(QDir(Paths::shots()).exists());
    EXPECT_FALSE(store.pathOf("../victim.png"));
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot: refused file name").isEmpty());
}

TEST_F(ShotStoreTest, StampsCarryTheLocalTimeAndFourRandomCharacters) {
    const QString a = ShotStore::stamp(), b = ShotStore::stamp();
    // The date and time take the first 22 characters, as in "2026-12-14 at 14.54.18", then come a
    // hyphen and four upper-case hex digits. That gives 65,536 endings within one second.
    const QRegularExpression form(R"(^\d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d-[0-9A-F]{4}$)");
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    // Within one second two stamps differ only in their last four characters (practically always).
    if (a.left(22) == b.left(22)) {
        EXPECT_NE(a, b);
    }
}

// Writes to the test home's root, outside the shots folder, so an import has to make its own copy.
// The font size is in pixels to keep the letters equally large for the recogniser whatever the
// screen's resolution.
QString writePicture(const QString& name, const char* format, const QString& words = {}) {
    QImage image(480, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!words.isEmpty()) {
        QPainter p(&image);
        QFont font = p.font();
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, words);
    }
    const QString path = QDir(TestHome::root()).filePath(name);
    image.save(path, format);
    return path;
}

TEST_F(ShotStoreTest, ImportKeepsAPngCopyAndFillsInTheWordsLaterKeepingAStarSetMeanwhile) {
    ShotStore store(indexPath());
    const auto shot = store.importImage(writePicture("notes.jpg", "JPEG", "Hello there"));
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->file.startsWith("shot-"));
    EXPECT_TRUE(shot->file.endsWith(".png"));
    EXPECT_EQ(shot->app, "Imported · notes.jpg");
    EXPECT_EQ(shot->kind, "shot");
    EXPECT_EQ(shot->width, 480);
    EXPECT_EQ(shot->text, "");
    // The source is a JPEG, so a PNG here means the picture was encoded anew and not just copied
    // under another name.
    EXPECT_EQ(QImageReader(QDir(Paths::shots()).filePath(shot->file)).format(), "png");
    // The star is set on a copy taken before the words arrive. If the late result wrote back the
    // record as it was at import, the star would be lost.
    Shot starred = store.shots().front();
    starred.starred = true;
    store.update(starred);
    ASSERT_TRUE(
        waitServing([&] { return !store.shots().front().text.isEmpty(); }, 100));  // a loaded machine reads slowly
    EXPECT_TRUE(store.shots().front().text.contains("Hello")) << store.shots().front().text.toStdString();
    EXPECT_TRUE(store.shots().front().starred);
}

TEST_F(ShotStoreTest, ADeletedImportStaysDeletedWhenItsWordsArrive) {
    ShotStore store(indexPath());
    const auto shot = store.importImage(writePicture("words.png", "PNG", "Hello there"));
    ASSERT_TRUE(shot);
    QSignalSpy changes(&store, &ShotStore::changed);
    store.remove(*shot);
    // The words come back as one more (ignored) change request; wait for the reader to be done.
    Workers::waitForDone();
    // Waiting for the workers only ends the reading; this hands their queued result to the store.
    // Without it the checks below would pass before the words had a chance to revive the record.
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.shots().isEmpty());
    EXPECT_TRUE(ShotStore(indexPath()).shots().isEmpty());
}

TEST_F(ShotStoreTest, ImportOfSomethingThatIsNotAPictureAddsNothing) {
    ShotStore store(indexPath());
    const QString path = QDir(TestHome::root()).filePath("notes.txt");
    // The file exists and can be read, so the import has to fail on its content; the second path
    // fails because nothing is there.
    Files::writeAtomic(path, "just words");
    EXPECT_FALSE(store.importImage(path));
    EXPECT_FALSE(store.importImage(QDir(TestHome::root()).filePath("missing.png")));
    EXPECT_TRUE(store.shots().isEmpty());
}

TEST_F(ShotStoreTest, PixelSizeOfBytesThatHoldNoPictureIsZero) {
    // Zero by zero differs from a default QSize, which is -1 by -1, so the result for bad bytes
    // must be set explicitly.
    EXPECT_EQ(ShotImage::pixelSize("not a picture"), QSize(0, 0));
    QImage image(33, 17, QImage::Format_ARGB32);
    image.fill(Qt::red);
    EXPECT_EQ(ShotImage::pixelSize(*ShotImage::pngData(image)), QSize(33, 17));
    // A null image gives no bytes at all, so a caller has to check the result before using it.
    EXPECT_FALSE(ShotImage::pngData(QImage()));
}

}  // namespace
