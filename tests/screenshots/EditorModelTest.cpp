/*
 * Runs EditorModel against real picture files and a real ShotStore, then judges it by what ends up
 * on disk, in the store's record and in the lists its hooks fill. Each test starts from one plain
 * white 300 by 200 picture whose record is already stored. Marks and a crop go into the model, and
 * a save or revert turns them into file and record changes that the test reads back. Tests in
 * which a save succeeds wait for the workers before they end, so background work does not outlast
 * the fixture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include "core/Paths.h"
#include "core/Workers.h"
#include "screenshots/EditorModel.h"
#include "screenshots/MarkRenderer.h"
#include "screenshots/ShotStore.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

Mark mark(Mark::Kind kind, QPointF a, QPointF b, QColor colour = Qt::red) {
    Mark m;
    m.id = QUuid::createUuid();
    m.kind = kind;
    m.a = a;
    m.b = b;
    m.color = colour;
    // A pen mark needs a path as well as its two ends: from (10, 10) to (80, 60) the middle point
    // is (45, 35).
    if (kind == Mark::Kind::pen) m.points = {a, (a + b) / 2, b};
    if (kind == Mark::Kind::text) m.text = "hi";
    return m;
}

class EditorModelTest : public HomeTest {
protected:
    // The picture is written before its record is added, and the record's size matches the file.
    // If the write fails, the fatal assertion ends the set-up and gtest skips the test body.
    void SetUp() override {
        HomeTest::SetUp();
        store = std::make_unique<ShotStore>(QDir(Paths::shots()).filePath("shots.json"));
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::white);
        shot = Shot::make();
        shot.file = "shot-1.png";
        shot.width = 300;
        shot.height = 200;
        shot.app = "Firefox";
        ASSERT_TRUE(picture.save(path(shot.file)));
        store->add(shot);
    }
    QString path(const QString& name) { return QDir(Paths::shots()).filePath(name); }
    // The callbacks write into the fixture's lists, so a model using them must not outlive the
    // fixture. The last hook stays empty unless a test fills it.
    EditorModel::Hooks hooks() {
        return {[this](const QString& t, const std::optional<QString>&) { messages << t; },
                [this](const QImage&, const QString& title) { printed << title; },
                [this](const QImage& image) { copied << image; },
                {}};
    }

    // Made in SetUp, because its path is asked for only after the base set-up has run.
    std::unique_ptr<ShotStore> store;
    // The record as first added. Later changes go to the store, so tests look the current one up
    // again by id.
    Shot shot;
    QStringList messages, printed;
    QList<QImage> copied;
};

TEST_F(EditorModelTest, UndoRedoAndClearOfEveryKind) {
    EditorModel m(shot, *store);
    for (Mark::Kind kind : {Mark::Kind::pen, Mark::Kind::arrow, Mark::Kind::box, Mark::Kind::highlight,
                            Mark::Kind::text, Mark::Kind::blur}) {
        const Mark one = mark(kind, {10, 10}, {80, 60}), two = mark(kind, {100, 20}, {180, 90});
        m.add(one);
        m.add(two);
        m.undo();
        EXPECT_EQ(m.marks(), QList<Mark>{one}) << Mark::raw(kind).toStdString();
        EXPECT_EQ(m.undone(), QList<Mark>{two});
        m.redo();
        EXPECT_EQ(m.marks(), (QList<Mark>{one, two}));
        m.undo();
        m.add(mark(kind, {5, 5}, {50, 50}));  // a new mark empties the redo list
        EXPECT_TRUE(m.undone().isEmpty());
        // The marks are now `one` and the third mark, so the two redos below are just enough to
        // bring both back.
        m.clear();
        m.redo();
        m.redo();
        EXPECT_EQ(m.marks().front(), one);  // clear then redo brings them back oldest first
        m.clear();
        m.setMarks({});
    }
    // Changed means marks or a crop are present now, not that edits were once made.
    EXPECT_FALSE(m.changed());
}

TEST_F(EditorModelTest, UndoTakesBackACropOnlyWhenNoMarkIsLeft) {
    EditorModel m(shot, *store);
    m.setCrop(QRectF(10, 10, 50, 50));
    m.add(mark(Mark::Kind::box, {1, 1}, {40, 40}));
    m.undo();
    EXPECT_TRUE(m.crop());
    m.undo();
    EXPECT_FALSE(m.crop());
    // Only the box went to the redo list; the undone crop did not join it.
    EXPECT_TRUE(m.undone().size() == 1);
    // With neither mark nor crop left, a further undo is harmless.
    m.undo();
    EXPECT_FALSE(m.changed());
}

TEST_F(EditorModelTest, TheFirstSaveKeepsTheOriginalCopiesAndUpdatesTheRecord) {
    EditorModel m(shot, *store, hooks());
    m.add(mark(Mark::Kind::box, {10, 10}, {100, 80}, Qt::blue));
    m.setCrop(QRectF(0, 0, 150, 100));
    ASSERT_TRUE(m.save());
    EXPECT_TRUE(QFileInfo::exists(path("original-shot-1.png")));
    // This point is a corner of the blue box, so white shows the kept file holds the picture
    // without its marks.
    EXPECT_EQ(QImage(path("original-shot-1.png")).pixel(10, 10), qRgb(255, 255, 255));
    const QImage saved(path("shot-1.png"));
    EXPECT_EQ(saved.size(), QSize(150, 100));
    const Shot stored = *store->find(shot.id);
    EXPECT_EQ(stored.original, QString("original-shot-1.png"));
    EXPECT_EQ(QSize(stored.width, stored.height), QSize(150, 100));
    EXPECT_EQ(messages, QStringList{"Copied with your marks"});
    ASSERT_EQ(copied.size(), 1);
    // The marks are part of the picture after a save, so the model starts again with nothing to
    // save, undo or redo.
    EXPECT_FALSE(m.changed());
    EXPECT_TRUE(m.undone().isEmpty());
    // A second save leaves the kept first version alone.
    m.add(mark(Mark::Kind::highlight, {1, 1}, {40, 40}));
    ASSERT_TRUE(m.save());
    // The first save cut the picture to 150 by 100. Had the second save kept its own original,
    // this size would be the smaller one.
    EXPECT_EQ(QImage(path("original-shot-1.png")).size(), QSize(300, 200));
    Workers::waitForDone();
}

TEST_F(EditorModelTest, AGrabbedTextSavesWithoutTouchingTheClipboard) {
    store->change(shot.id, [](Shot& s) { s.kind = "text"; });
    // The model gets the record as it stands after the change, since the fixture's copy lacks the
    // new kind.
    EditorModel m(*store->find(shot.id), *store, hooks());
    m.add(mark(Mark::Kind::arrow, {10, 10}, {100, 80}));
    ASSERT_TRUE(m.save());
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    Workers::waitForDone();
}

TEST_F(EditorModelTest, AFailedWriteIsReportedAndKeepsTheMarksAndThePicture) {
    EditorModel m(shot, *store, hooks());
    m.add(mark(Mark::Kind::box, {10, 10}, {100, 80}));
    // A folder stands where the kept original would go: it cannot be made, so nothing is written.
    QDir().mkpath(path("original-shot-1.png") + "/inside");
    EXPECT_FALSE(m.save());
    EXPECT_EQ(m.marks().size(), 1);
    EXPECT_EQ(messages, QStringList{"Couldn't save the screenshot"});
    EXPECT_TRUE(copied.isEmpty());
    // The point (50, 10) lies on the box's top edge and would be red had the marked picture been
    // written.
    EXPECT_EQ(QImage(path("shot-1.png")).pixel(50, 10), qRgb(255, 255, 255));
    EXPECT_EQ(store->find(shot.id)->original, std::nullopt);
}

TEST_F(EditorModelTest, AFailedOverwriteLeavesNoHalfKeptOriginal) {
    EditorModel m(shot, *store, hooks());
    m.add(mark(Mark::Kind::box, {10, 10}, {100, 80}));
    // The picture's own name taken by a folder: the write over it fails after the original was kept.
    QFile::remove(path("shot-1.png"));
    // The model was built while the file still existed, so it is the write that fails here, not
    // the loading.
    QDir().mkpath(path("shot-1.png") + "/inside");
    EXPECT_FALSE(m.save());
    // A failed save takes its kept copy away again, so no original is left behind for a picture
    // that was never changed.
    EXPECT_FALSE(QFileInfo::exists(path("original-shot-1.png")));
    EXPECT_EQ(m.marks().size(), 1);
}

TEST_F(EditorModelTest, RevertGoesBackToTheFirstVersionAndAMissingOneChangesNothing) {
    EditorModel never(shot, *store, hooks());
    // Nothing was saved yet, so there is no first version to go back to.
    EXPECT_FALSE(never.revert());
    EditorModel m(shot, *store, hooks());
    m.add(mark(Mark::Kind::highlight, {0, 0}, {300, 200}, Qt::black));
    m.setCrop(QRectF(0, 0, 100, 100));
    ASSERT_TRUE(m.save());
    ASSERT_TRUE(m.revert());
    EXPECT_EQ(QImage(path("shot-1.png")).size(), QSize(300, 200));
    EXPECT_EQ(QSize(store->find(shot.id)->width, store->find(shot.id)->height), QSize(300, 200));
    // The model's own picture must follow the file back to full size, or later marks would be
    // drawn on the cropped one.
    EXPECT_EQ(m.base().size(), QSize(300, 200));
    // Without its first version the picture stays as it is, and the user is told.
    m.add(mark(Mark::Kind::highlight, {0, 0}, {300, 200}, Qt::black));
    ASSERT_TRUE(m.save());
    QFile::remove(path("original-shot-1.png"));
    // The earlier saves left messages of their own; clearing them leaves just the one from the
    // failed revert.
    messages.clear();
    EXPECT_FALSE(m.revert());
    EXPECT_TRUE(QFileInfo::exists(path("shot-1.png")));
    EXPECT_EQ(messages, QStringList{"Couldn't go back to the original"});
    Workers::waitForDone();
}

TEST_F(EditorModelTest, TheSaveMergesByIdWithWordsAndAStarThatArrivedMeanwhile) {
    EditorModel m(shot, *store, hooks());
    // The capture's recognition and a star on the tile land after the editor opened.
    store->setText(shot.id, "words read later");
    store->change(shot.id, [](Shot& s) { s.starred = true; });
    // The model still holds the record from before both changes. Saving that copy whole would drop
    // the words and the star, so the save may alter only its own fields.
    m.add(mark(Mark::Kind::box, {10, 10}, {100, 80}));
    ASSERT_TRUE(m.save());
    const Shot stored = *store->find(shot.id);
    EXPECT_TRUE(stored.starred);
    EXPECT_EQ(stored.text, "words read later");
    Workers::waitForDone();
    // Handles events the finished workers may have queued, while the model and store still exist.
    QCoreApplication::processEvents();
}

TEST_F(EditorModelTest, EverySaveThatAddsABlurSaysTheOriginalIsKeptAfterTheCopysMessage) {
    EditorModel::Hooks h = hooks();
    QStringList notices;
    // Captures a local list by reference; it is declared before the model and so outlives it.
    h.notice = [&](const QString& t, const std::optional<QString>&) { notices << t; };
    EditorModel m(shot, *store, h);
    m.add(mark(Mark::Kind::blur, {10, 10}, {100, 80}));
    ASSERT_TRUE(m.save());
    EXPECT_EQ(messages, QStringList{"Copied with your marks"});  // shown now, not replaced
    EXPECT_EQ(notices, QStringList{"The unblurred original is kept"});
    m.add(mark(Mark::Kind::box, {10, 10}, {100, 80}));
    ASSERT_TRUE(m.save());
    // The first blur is already part of the picture, so only blurs added since the last save
    // count.
    EXPECT_EQ(notices.size(), 1);  // no blur added
    m.add(mark(Mark::Kind::blur, {120, 10}, {200, 80}));
    m.add(mark(Mark::Kind::blur, {10, 100}, {100, 180}));
    ASSERT_TRUE(m.save());  // a later blur: the first version on disk still shows those words
    // Two blurs in one save add one notice, not two.
    EXPECT_EQ(notices, QStringList({"The unblurred original is kept", "The unblurred original is kept"}));
    Workers::waitForDone();
}

TEST_F(EditorModelTest, PrintTitlesAndAnUnreadablePictureDoNothing) {
    EditorModel m(shot, *store, hooks());
    m.printIt();
    EXPECT_EQ(printed, QStringList{"Screenshot · Firefox"});
    Shot missing = shot;
    missing.file = "gone.png";
    missing.app = "";
    EditorModel none(missing, *store, hooks());
    none.add(mark(Mark::Kind::box, {1, 1}, {50, 50}));
    // Marks can still be added without a readable picture, so save has to refuse by itself.
    EXPECT_TRUE(none.changed());
    EXPECT_FALSE(none.save());
    none.printIt();
    none.copyImage();
    // The one print counted came from the first model.
    EXPECT_EQ(printed.size(), 1);
    EXPECT_TRUE(copied.isEmpty());
}

}  // namespace
