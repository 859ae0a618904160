/*
 * Checks what a training guide turns into: plain text, Markdown, a web page, an export folder and
 * a trimmed movie. The text tests feed one fixed three-step recording to the converters and
 * compare the result with literal text, so a change of wording or spacing in the output has to be
 * made here too. The export test reads back what landed on disk. The trim tests use real movies
 * made by ffmpeg and follow the recording through the shared store, where the outcome of a trim
 * appears, while the caller's own copy stays as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "GuideFixture.h"
#include "core/Files.h"
#include "screenrec/MovieFile.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/TrainingGuide.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The id is fresh on each call, so two steps built from the same arguments still differ. Compare
// texts or times between separately built guides, not whole steps.
GuideStep step(double at, const QString& title, const QString& text, std::optional<QString> image) {
    return GuideStep{Uuid::make(), at, title, text, std::move(image)};
}

// A guide of three steps: one with a picture, one whose picture is missing, one with neither text nor
// picture; its titles need escaping on the web page.
ScreenRecording fixtureGuide() {
    ScreenRecording r;
    r.id = Uuid::make();
    r.title = QStringLiteral("Q1/Q2 <report> & \"more\"");
    r.start = QDateTime(QDate(2025, 3, 4), QTime(8, 5, 7), Qt::UTC);
    // 3725 s is 1 h, 2 min and 5 s, which the Markdown and the web page show as 1:02:05.
    r.seconds = 3725;
    r.folder = QStringLiteral("guide");
    r.status = RecordingStatus::done;
    r.steps = {
        step(0, QStringLiteral("Open <Billing> & go"), QStringLiteral("Click 'Billing'."),
             QStringLiteral("step-01.jpg")),
        step(75.5, QStringLiteral("Pick the month"), QStringLiteral("Choose March."), QStringLiteral("step-02.jpg")),
        step(3600, QStringLiteral("Save"), QString(), std::nullopt)};
    // The folder is made before the files that go into it. step-02.jpg is named by a step but not
    // written here, which gives the converters their missing picture.
    QDir(RecordingStore::dir()).mkpath(r.folder);
    // The three bytes are no real JPEG. They come back as "cGlj", their base64 form, in the web
    // page.
    Files::writeAtomic(*RecordingStore::fileOf(r, QStringLiteral("step-01.jpg")), "pic");
    Files::writeAtomic(*RecordingStore::fileOf(r, QStringLiteral("screen.mov")), "movie");
    return r;
}

class GuideExportTest : public HomeTest {
protected:
    // The trim tests put records into the shared store, so it is reset after each test to keep
    // them out of the next one.
    void TearDown() override { RecordingStore::resetForTests(); }
};

TEST_F(GuideExportTest, PlainText) {
    // Plain text takes the title as it stands, with nothing escaped. Times lose their fraction, so
    // 75.5 s reads 1:15, and the hour appears once it is needed. The third step has no text and so
    // gets no indented line under it.
    EXPECT_EQ(TrainingGuide::plain(fixtureGuide()),
              QStringLiteral("Q1/Q2 <report> & \"more\"\n\n"
                             "1. Open <Billing> & go (0:00)\n   Click 'Billing'.\n"
                             "2. Pick the month (1:15)\n   Choose March.\n"
                             "3. Save (1:00:00)\n"));
    // A recording without steps still gives its title and the blank line after it.
    ScreenRecording empty;
    empty.title = QStringLiteral("Nothing");
    EXPECT_EQ(TrainingGuide::plain(empty), QStringLiteral("Nothing\n\n"));
}

TEST_F(GuideExportTest, Markdown) {
    const ScreenRecording r = fixtureGuide();
    // The second argument is the folder put in front of the picture names. The link to step-02.jpg
    // is written although that file does not exist: Markdown goes by the name in the record, not
    // by the disk. An empty text leaves out its whole paragraph.
    EXPECT_EQ(TrainingGuide::markdown(r, QStringLiteral("images")),
              QStringLiteral("# Q1/Q2 <report> & \"more\"\n\n_Recorded ") + ScreenRecording::dateText(r.start) +
                  QStringLiteral(" \u00b7 1:02:05 long_\n\n"
                                 "## 1. Open <Billing> & go\n\n![Step 1](images/step-01.jpg)\n\nClick 'Billing'.\n\n"
                                 "_At 0:00 in the video._\n\n"
                                 "## 2. Pick the month\n\n![Step 2](images/step-02.jpg)\n\nChoose March.\n\n"
                                 "_At 1:15 in the video._\n\n"
                                 "## 3. Save\n\n_At 1:00:00 in the video._\n\n"));
}

TEST_F(GuideExportTest, WebPage) {
    const ScreenRecording r = fixtureGuide();
    const QString page = TrainingGuide::html(r, QStringLiteral("video.mov"));
    const QString title = QStringLiteral("Q1/Q2 &lt;report&gt; &amp; &quot;more&quot;");
    EXPECT_TRUE(
        page.startsWith(QStringLiteral("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta "
                                       "name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>") +
                        title + QStringLiteral("</title><style>\n:root{")));
    // The text of the style sheet is not compared, just its share of the line breaks: 1 + 10 + 3 +
    // 3 = 17 in the page. A line added to the style sheet changes the 10.
    EXPECT_EQ(page.count(QLatin1Char('\n')), 1 + 10 + 3 + 3);  // head, style sheet, meta and video, sections
    // Unlike Markdown, the page carries the picture's bytes in itself, so the missing second
    // picture gives no img tag at all. The label rounds 75.5 s down to 1:15 while the link seeks
    // to 75.5 exactly. An empty text leaves an empty paragraph here.
    const QString body =
        QStringLiteral("</style></head><body><main><h1>") + title +
        QStringLiteral(
            "</h1>\n<div class=\"meta\">3 steps \u00b7 1:02:05 video \u00b7 made with Parlune</div>\n"
            "<video controls src=\"video.mov\"></video>\n"
            "<section><h2><span>1</span>Open &lt;Billing&gt; &amp; go</h2>"
            "<img src=\"data:image/jpeg;base64,cGlj\" alt=\"Step 1\"><p>Click 'Billing'.</p><small>At 0:00 "
            "<a href=\"#\" onclick=\"var v=document.querySelector('video');v.currentTime=0.0;v.play();return "
            "false\">play from here</a></small></section>\n"
            "<section><h2><span>2</span>Pick the month</h2><p>Choose March.</p><small>At 1:15 "
            "<a href=\"#\" onclick=\"var v=document.querySelector('video');v.currentTime=75.5;v.play();return "
            "false\">play from here</a></small></section>\n"
            "<section><h2><span>3</span>Save</h2><p></p><small>At 1:00:00 "
            "<a href=\"#\" onclick=\"var v=document.querySelector('video');v.currentTime=3600.0;v.play();return "
            "false\">play from here</a></small></section>\n"
            "</main></body></html>");
    EXPECT_TRUE(page.endsWith(body)) << page.toStdString();

    // Without a movie name there is nothing to seek in, so the player and the links in the steps
    // both go, and the plain time stays.
    const QString bare = TrainingGuide::html(r, std::nullopt);
    EXPECT_FALSE(bare.contains(QStringLiteral("<video")));
    EXPECT_FALSE(bare.contains(QStringLiteral("play from here")));
    EXPECT_TRUE(bare.contains(QStringLiteral("<p></p><small>At 1:00:00</small></section>\n")));
}

TEST_F(GuideExportTest, TheExportFolderHoldsThePagesPicturesAndMovie) {
    ScreenRecording r = fixtureGuide();
    // A stored picture name that reaches outside is copied from nowhere and to nowhere.
    r.steps.append(step(5, QStringLiteral("Sneaky"), QString(), QStringLiteral("../../recordings.json")));
    const QString target = QDir(TestHome::root()).filePath(QStringLiteral("Desktop/Q1-Q2 report"));
    QDir().mkpath(target);
    // With a file already in the target, the export has to replace the folder; merging into it
    // would leave old.txt behind.
    Files::writeAtomic(QDir(target).filePath(QStringLiteral("old.txt")), "old");
    QString error;
    ASSERT_TRUE(TrainingGuide::exportTo(r, target, error)) << error.toStdString();
    const QDir out(target);
    EXPECT_FALSE(out.exists(QStringLiteral("old.txt")));  // the earlier folder went to the trash
    // The listing is sorted by name and compared whole, so a stray file fails the test as surely
    // as a lacking one. In the images folder below, neither the missing picture nor the refused
    // name may turn up.
    EXPECT_EQ(out.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"guide.html", "guide.md", "images", "video.mov"}));
    EXPECT_EQ(QDir(out.filePath(QStringLiteral("images"))).entryList(QDir::Files), QStringList{"step-01.jpg"});
    EXPECT_EQ(Files::read(out.filePath(QStringLiteral("video.mov"))), QByteArray("movie"));
    // The page on disk has to match what html() gives for the same record and the movie's exported
    // name, video.mov, not its stored name, screen.mov.
    EXPECT_EQ(QString::fromUtf8(*Files::read(out.filePath(QStringLiteral("guide.html")))),
              TrainingGuide::html(r, QStringLiteral("video.mov")));
    // All four steps are counted, including the one whose picture was refused.
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("screen rec: exported guide (4 steps)")));
}

// The zeros double as the answer for a movie that cannot be opened, which then fails the track
// counts in the tests.
struct Tracks {
    int video = 0, audio = 0;
    double duration = 0;
};
Tracks tracksOf(const QString& path) {
    Tracks t;
    AVFormatContext* f = nullptr;
    // On failure libavformat frees the context itself and nothing is left to close, so the early
    // return is enough.
    if (avformat_open_input(&f, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return t;
    avformat_find_stream_info(f, nullptr);
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        if (f->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++t.video;
        if (f->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++t.audio;
    }
    // The container's duration comes in units of 1/AV_TIME_BASE s, so 30000000 means 30 s.
    t.duration = double(f->duration) / AV_TIME_BASE;
    avformat_close_input(&f);
    return t;
}

TEST_F(GuideExportTest, TrimKeepsTheTracksAndMovesTheSteps) {
    ScreenRecording r = recordingWithMovie(QStringLiteral("trim"), 60, true);
    r.status = RecordingStatus::done;
    r.narration = QStringLiteral("narration.m4a");
    Files::writeAtomic(*RecordingStore::fileOf(r, *r.narration), "old narration");
    // The cut is 10 to 40 s. The step at 5 goes; 9.6 is just 0.4 s early and is kept, held at 0
    // instead of -0.4; 10 becomes 0, 25 becomes 15 and 40 becomes 30. 40.2 lies past the end and
    // goes. Four of six remain.
    for (double at : {5.0, 9.6, 10.0, 25.0, 40.0, 40.2})
        r.steps.append(step(at, QString::number(at), QString(), std::nullopt));
    RecordingStore::shared().add(r);

    TrainingGuide::trim(r, 10, 40);
    // The trimmed record reaches the store through the event loop, so the test serves the loop
    // until the step count changes. The lambda dereferences get(), so the record has to stay in
    // the store meanwhile.
    ASSERT_TRUE(waitServing([&] { return RecordingStore::shared().get(r.id)->steps.size() == 4; }));
    const ScreenRecording after = *RecordingStore::shared().get(r.id);
    QList<double> times;
    for (const GuideStep& s : after.steps) times.append(s.at);
    // Key frames fall on whole seconds, so the cut is exactly where it was asked for.
    EXPECT_EQ(times, (QList<double>{0, 0, 15, 30}));
    EXPECT_DOUBLE_EQ(after.seconds, 30);
    EXPECT_EQ(after.video, QStringLiteral("screen.mov"));
    const QString movie = *RecordingStore::fileOf(after, after.video);
    const Tracks t = tracksOf(movie);
    EXPECT_EQ(t.video, 1);
    EXPECT_EQ(t.audio, 1);
    EXPECT_NEAR(t.duration, 30, 0.2);
    // The first picture of the trimmed movie is the one from 10 s in.
    QString error;
    auto frames = MovieFile::Frames::open(movie, error);
    ASSERT_TRUE(frames) << error.toStdString();
    // 0.2 s into the trimmed movie is 10.2 s in the old one. Second 10 is painted red 160 and
    // green 40, which secondOf() reads as 1 * 6 + 4 = 10.
    EXPECT_EQ(secondOf(frames->at(0.2, 0.5, QSize(1600, 1600))), 10);
    // The narration that told of the cut part is not kept; no temporary copy is left.
    EXPECT_FALSE(QFile::exists(*RecordingStore::fileOf(after, *after.narration)));
    EXPECT_EQ(QDir(*RecordingStore::folderOf(after)).entryList({"trimmed-*"}, QDir::Files), QStringList());
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("screen rec: trimmed to 10-40s")));
}

TEST_F(GuideExportTest, ACutBetweenKeyFramesStartsAtTheKeyFrameBefore) {
    ScreenRecording r = recordingWithMovie(QStringLiteral("between"), 10, false);
    r.steps = {step(2.0, QStringLiteral("a"), QString(), std::nullopt),
               step(4.0, QStringLiteral("b"), QString(), std::nullopt)};
    RecordingStore::shared().add(r);
    // With key frames on whole seconds the start moves back from 2.7 to 2. The step at 2.0 is
    // dropped all the same: it lies 0.7 s before the start asked for.
    TrainingGuide::trim(r, 2.7, 8);
    ASSERT_TRUE(waitServing([&] { return RecordingStore::shared().get(r.id)->steps.size() == 1; }));
    const ScreenRecording after = *RecordingStore::shared().get(r.id);
    // The copy begins at the key frame at 2 s: the step at 4 s is 2 s in, and 6 s are kept.
    EXPECT_DOUBLE_EQ(after.steps[0].at, 2.0);
    EXPECT_DOUBLE_EQ(after.seconds, 6.0);
    EXPECT_NEAR(tracksOf(*RecordingStore::fileOf(after, after.video)).duration, 6, 0.2);
    // The log gives the start really used, 2, not the 2.7 asked for.
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("screen rec: trimmed to 2-8s")));
}

TEST_F(GuideExportTest, AFailedTrimChangesNothing) {
    // A length of 0 makes the fixture create the folder without a movie, so the trim finds nothing
    // to open.
    ScreenRecording r = recordingWithMovie(QStringLiteral("nomovie"), 0, false);
    r.steps = {step(3, QStringLiteral("a"), QString(), std::nullopt)};
    RecordingStore::shared().add(r);
    TrainingGuide::trim(r, 1, 2);
    // A change posted to the event loop would land here, before the record is compared, and so
    // could not slip past the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(*RecordingStore::shared().get(r.id), r);
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("screen rec trim failed: ")).size(), 1);
    EXPECT_EQ(QDir(*RecordingStore::folderOf(r)).entryList(QDir::Files), QStringList());
}

}  // namespace
