#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "core/Files.h"
#include "core/Http.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "model/BuiltInEngine.h"
#include "model/LocalModel.h"
#include "model/ModelDownloader.h"
#include "model/PrivacyLedger.h"
#include "platform/SpeechModels.h"
#include "support/ScriptedBuiltInEngine.h"
#include "support/StandInServer.h"
#include "support/TestHome.h"

namespace {

class FileServer : public StandInServer {
public:
    explicit FileServer(Scheme scheme = Scheme::http) : StandInServer(0, scheme) { start(); }
};

// Runs the event loop until `done` (real time, generous).
bool settle(const std::function<bool()>& done, double seconds = 30) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > qint64(seconds * 1000)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

const QString mirrorPath = QStringLiteral("/qwen/Tiny-Q4.gguf");
const QString hostPath = QStringLiteral("/org/tiny-GGUF/resolve/main/Tiny-Q4.gguf");

}  // namespace

class DownloadTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        PrivacyLedger::shared().reload();
        LocalModel::resetForTests();
        Settings::shared().set(QStringLiteral("modelMirror"), server.base());
        Settings::shared().set(QStringLiteral("modelHost"), server.base());
        body = QByteArray(4096, 'g');
        model = ModelChoice{QStringLiteral("tiny"),
                            QStringLiteral("Tiny"),
                            QStringLiteral("tiny.gguf"),
                            QUrl(QStringLiteral("https://huggingface.co") + hostPath),
                            body.size(),
                            QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()),
                            QStringLiteral("Apache 2.0"),
                            1,
                            QString(),
                            false};
    }

    ModelDownloader& downloader() { return ModelDownloader::shared(); }
    bool idle() { return !downloader().downloading() && !downloader().verifying(); }
    // Waits for the download to end and for its follow-up work on other threads.
    void finish() {
        ASSERT_TRUE(settle([&] { return idle(); }));
        QCoreApplication::processEvents();
    }
    static QString models() { return BuiltInEngine::modelsDir(); }
    static QStringList leftovers() { return QDir(models()).entryList(QDir::Files); }
    static StandInServer::Answer file(const QByteArray& bytes) {
        return StandInServer::Answer{200, bytes, "application/octet-stream", false};
    }

    FileServer server;
    QByteArray body;
    ModelChoice model;
};

TEST_F(DownloadTest, AVerifiedFileFromTheMirrorIsPutInPlaceCountedAndWarmed) {
    ScriptedBuiltInEngine engine(true, std::nullopt);
    server.script(mirrorPath, {file(body)});
    downloader().start(model);
    EXPECT_EQ(downloader().downloading(), model);
    finish();
    EXPECT_EQ(Files::read(QDir(models()).filePath(model.file)), body);
    EXPECT_EQ(leftovers(), QStringList{model.file});  // no "download.part", no transfer file
    EXPECT_EQ(PrivacyLedger::shared().downloadBytes(), body.size());
    EXPECT_FALSE(downloader().error());
    EXPECT_DOUBLE_EQ(downloader().progress(), 1.0);
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("download")),
              (QStringList{QStringLiteral("downloading Tiny (0.0 GB) from our copy"),
                           QStringLiteral("downloaded + verified Tiny")}));
    EXPECT_TRUE(server.requests(hostPath).isEmpty());
    // The engine choice is worked out again and the engine warmed.
    EXPECT_TRUE(settle([&] { return engine.ensureCalls > 0; }));
    EXPECT_EQ(LocalModel::backend(), LocalModel::Backend::builtIn);

    downloader().start(model);  // the file is there now: nothing happens, nothing is logged
    EXPECT_FALSE(downloader().downloading());
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("downloading")).size(), 1);
}

TEST_F(DownloadTest, AMirrorFailureFallsBackToTheHostOnce) {
    server.script(mirrorPath, {StandInServer::Answer::text("not here", 404)});
    server.script(hostPath, {file(body)});
    downloader().start(model);
    finish();
    EXPECT_TRUE(QFileInfo::exists(QDir(models()).filePath(model.file)));
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("model download from our copy failed")),
              QStringList{QStringLiteral("model download from our copy failed (status 404), trying Hugging Face")});
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("downloading")),
              (QStringList{QStringLiteral("downloading Tiny (0.0 GB) from our copy"),
                           QStringLiteral("downloading Tiny (0.0 GB) from Hugging Face")}));
    EXPECT_EQ(server.requests(hostPath).size(), 1);
}

struct Failure {
    const char* name;
    QByteArray mirror;  // bodies with status 200, or empty for a 404
    QByteArray host;
    const char* reason;  // of the fallback line
    const char* error;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class DownloadFails : public DownloadTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(DownloadFails, ShowsTheErrorAndKeepsNothing) {
    const Failure& c = GetParam();
    auto answer = [&](const QByteArray& bytes) {
        return bytes.isEmpty() ? StandInServer::Answer::text("gone", 404) : file(bytes);
    };
    server.script(mirrorPath, {answer(c.mirror)});
    server.script(hostPath, {answer(c.host)});
    downloader().start(model);
    finish();
    EXPECT_EQ(downloader().error(), QString::fromUtf8(c.error));
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("model download from our copy failed")),
              QStringList{QStringLiteral("model download from our copy failed (%1), trying Hugging Face")
                              .arg(QString::fromUtf8(c.reason))});
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(' '));
    EXPECT_EQ(PrivacyLedger::shared().downloadBytes(), 0);
    EXPECT_TRUE(TestHome::logLinesStarting(QStringLiteral("downloaded + verified")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    ModelDownloader, DownloadFails,
    ::testing::Values(Failure{"BothMissing", {}, {}, "status 404", "Download didn't finish (status 404). Try again."},
                      // an error page with status 200: no larger than half the file
                      Failure{"ShortBodies", QByteArray(1024, 'e'), QByteArray(2048, 'e'), "status 200",
                              "Download didn't finish (status 200). Try again."},
                      Failure{"DigestMismatch", QByteArray(4096, 'x'), QByteArray(4096, 'y'), "checksum",
                              "The download didn't match the published file, so it wasn't used. Try again."}),
    [](const auto& info) { return std::string(info.param.name); });

// A host sending far more than the catalogue's size is cut off at the size and a margin, whether it
// announces the length or not, and nothing it sent is kept.
TEST_F(DownloadTest, AHostSendingTooMuchIsStoppedAtTheCatalogueSize) {
    struct Case {
        const char* what;
        StandInServer::Answer answer;
    };
    const Case cases[] = {
        {"announced", file(QByteArray(48 * 1024 * 1024, 'f'))},
        {"never announced", StandInServer::Answer::flooding(48 * 1024 * 1024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHome::renew();
        PrivacyLedger::shared().reload();
        Settings::shared().set(QStringLiteral("modelMirror"), server.base());
        Settings::shared().set(QStringLiteral("modelHost"), server.base());
        server.script(mirrorPath, {c.answer});
        server.script(hostPath, {c.answer});
        qint64 most = 0;
        QObject context;
        QObject::connect(&downloader(), &ModelDownloader::changed, &context, [&] {
            for (const QString& name : QDir(models()).entryList(QDir::Files))
                most = std::max(most, QFileInfo(QDir(models()).filePath(name)).size());
        });
        downloader().start(model);
        finish();
        EXPECT_EQ(
            downloader().error(),
            QStringLiteral("The download site sent more than the model's size, so it wasn't kept. Try again later."));
        EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("model download failed")),
                  QStringList{QStringLiteral("model download failed (reply too long): Tiny")});
        EXPECT_EQ(
            TestHome::logLinesStarting(QStringLiteral("model download from our copy failed")),
            QStringList{QStringLiteral("model download from our copy failed (reply too long), trying Hugging Face")});
        EXPECT_LE(most, body.size() + 1024 * 1024);
        EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(' '));
    }
}

// A download begun on https stays on https: a redirect to plain http is refused before anything is
// asked of that address, while one to another https address is followed.
TEST_F(DownloadTest, ARedirectFromHttpsMayOnlyLeadToHttps) {
    FileServer secure(StandInServer::Scheme::https);
    ASSERT_GT(secure.port(), 0);
    Http::alsoTrustForTests(secure.certificateFile());
    struct Case {
        const char* what;
        QString to;
        bool followed;
    };
    const Case cases[] = {
        {"to https", secure.base() + QStringLiteral("copy"), true},
        {"to http", server.base() + QStringLiteral("copy"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHome::renew();
        PrivacyLedger::shared().reload();
        Settings::shared().set(QStringLiteral("modelMirror"), secure.base());
        Settings::shared().set(QStringLiteral("modelHost"), secure.base());
        secure.script(mirrorPath, {StandInServer::Answer::redirect(c.to)});
        secure.script(hostPath, {StandInServer::Answer::redirect(c.to)});
        secure.script(QStringLiteral("/copy"), {file(body)});
        server.script(QStringLiteral("/copy"), {file(body)});
        downloader().start(model);
        finish();
        if (c.followed) {
            EXPECT_FALSE(downloader().error());
            EXPECT_EQ(Files::read(QDir(models()).filePath(model.file)), body);
        } else {
            EXPECT_EQ(downloader().error(), ModelDownloader::failureText(Http::Fault::insecure));
            EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("model download failed")),
                      QStringList{QStringLiteral("model download failed (redirected away from https): Tiny")});
            EXPECT_TRUE(server.requests().isEmpty());
            EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(' '));
        }
    }
    Http::alsoTrustForTests(QString());
}

TEST_F(DownloadTest, ADigestMismatchLogsBothChecks) {
    server.script(mirrorPath, {file(QByteArray(4096, 'x'))});
    server.script(hostPath, {file(QByteArray(4096, 'y'))});
    downloader().start(model);
    finish();
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("model download failed its checksum: ")),
              (QStringList{QStringLiteral("model download failed its checksum: Tiny"),
                           QStringLiteral("model download failed its checksum: Tiny")}));
}

TEST_F(DownloadTest, TheSizeCheckNeedsMoreThanHalfTheFile) {
    // Half of the catalogue size exactly fails; one byte more passes on to the digest.
    const QList<QPair<qint64, bool>> cases{{2 * body.size(), false}, {2 * body.size() - 1, true}};
    for (const auto& [bytes, passes] : cases) {
        TestHome::renew();
        PrivacyLedger::shared().reload();
        Settings::shared().set(QStringLiteral("modelMirror"), server.base());
        Settings::shared().set(QStringLiteral("modelHost"), server.base());
        server.script(mirrorPath, {file(body)});
        server.script(hostPath, {StandInServer::Answer::text("gone", 404)});
        ModelChoice sized = model;
        sized.bytes = bytes;
        downloader().start(sized);
        finish();
        EXPECT_EQ(QFileInfo::exists(QDir(models()).filePath(model.file)), passes) << bytes;
    }
}

TEST_F(DownloadTest, CancelMidwayLeavesNoFileAndNoFallback) {
    server.script(mirrorPath, {StandInServer::Answer::stalled(QByteArray(1000, 'p'), body.size())});
    server.script(hostPath, {file(body)});
    downloader().start(model);
    ASSERT_TRUE(settle([&] { return downloader().progress() > 0; }));
    downloader().cancel();
    EXPECT_FALSE(downloader().downloading());
    EXPECT_FALSE(downloader().error());
    ASSERT_TRUE(settle([&] { return leftovers().isEmpty(); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(server.requests(hostPath).isEmpty());
    EXPECT_TRUE(TestHome::logLinesStarting(QStringLiteral("model download from our copy failed")).isEmpty());
    EXPECT_FALSE(downloader().error());
}

TEST_F(DownloadTest, ASecondStartWhileOneRunsIsIgnored) {
    server.script(mirrorPath, {StandInServer::Answer::stalled(QByteArray(10, 'p'), body.size())});
    downloader().start(model);
    downloader().start(ModelChoice::qwen7b());
    EXPECT_EQ(downloader().downloading(), model);
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("downloading")).size(), 1);
    downloader().cancel();
    ASSERT_TRUE(settle([&] { return leftovers().isEmpty(); }));
}

TEST_F(DownloadTest, NoOtherDownloadStartsWhileAFileIsBeingChecked) {
    server.script(mirrorPath, {file(body)});
    ModelChoice other = model;
    other.id = other.name = QStringLiteral("Other");
    other.file = QStringLiteral("other.gguf");
    bool tried = false;
    QObject scope;  // the connection ends with the test
    // The moment the check begins, before its result can come back to the event loop.
    QObject::connect(&downloader(), &ModelDownloader::changed, &scope, [&] {
        if (!downloader().verifying() || tried) return;
        tried = true;
        downloader().start(other);
        EXPECT_FALSE(downloader().downloading());
    });
    downloader().start(model);
    finish();
    EXPECT_TRUE(tried);
    EXPECT_TRUE(QFileInfo::exists(QDir(models()).filePath(model.file)));
    EXPECT_TRUE(TestHome::logLinesStarting(QStringLiteral("downloading Other")).isEmpty());
}

TEST_F(DownloadTest, AFinalMoveThatFailsIsAFailure) {
    ModelChoice nowhere = model;
    nowhere.file = QStringLiteral("missing-folder/tiny.gguf");  // no such folder: the move cannot succeed
    server.script(mirrorPath, {file(body)});
    downloader().start(nowhere);
    finish();
    EXPECT_TRUE(TestHome::logLinesStarting(QStringLiteral("downloaded + verified")).isEmpty());
    EXPECT_EQ(PrivacyLedger::shared().downloadBytes(), 0);
    EXPECT_TRUE(downloader().error());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(DownloadTest, TheLogNamesTheCatalogueSizesAndSources) {
    Settings::shared().set(QStringLiteral("modelMirror"), QStringLiteral("http://127.0.0.1:1"));  // refused at once
    Settings::shared().set(QStringLiteral("modelHost"), QStringLiteral("http://127.0.0.1:1"));
    downloader().start(ModelChoice::qwen7b());
    finish();
    downloader().start(ModelChoice::qwen3_4b(), true);
    finish();
    const QStringList lines = TestHome::logLinesStarting(QStringLiteral("downloading"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("downloading Qwen 2.5 7B (4.7 GB) from our copy"));
    EXPECT_EQ(lines.last(), QStringLiteral("downloading Qwen3 4B (2.5 GB) from Hugging Face"));
    // A transport failure of the host is told in words.
    EXPECT_EQ(downloader().error(),
              QStringLiteral("Couldn't reach the download site. Check the connection and try again."));
}

// The user reads what failed in words; the log keeps the transport's own reason.
TEST_F(DownloadTest, AHostThatCannotBeReachedIsSaidInWordsAndTheReasonIsLogged) {
    struct Case {
        const char* host;
        const char* reason;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1", "Couldn't connect to server"},               // nothing listens there
        {"http://parlune-download.invalid", "Couldn't resolve host name"},  // a name that never resolves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        TestHome::renew();
        Settings::shared().set(QStringLiteral("modelMirror"), QString());
        Settings::shared().set(QStringLiteral("modelHost"), QString::fromUtf8(c.host));
        downloader().start(model);
        finish();
        EXPECT_EQ(downloader().error(),
                  QStringLiteral("Couldn't reach the download site. Check the connection and try again."));
        EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("model download failed")),
                  QStringList{QStringLiteral("model download failed (%1): Tiny").arg(QString::fromUtf8(c.reason))});
        EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(' '));
    }
}

TEST_F(DownloadTest, WithoutAMirrorTheHostIsAskedFirst) {
    for (const QString& mirror : {QString(), QStringLiteral("  ")}) {
        TestHome::renew();
        Settings::shared().set(QStringLiteral("modelHost"), server.base());
        if (!mirror.isNull()) Settings::shared().set(QStringLiteral("modelMirror"), mirror);
        server.script(hostPath, {file(body)});
        downloader().start(model);
        finish();
        EXPECT_TRUE(QFileInfo::exists(QDir(models()).filePath(model.file)));
        EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("download")),
                  (QStringList{QStringLiteral("downloading Tiny (0.0 GB) from Hugging Face"),
                               QStringLiteral("downloaded + verified Tiny")}));
    }
    EXPECT_TRUE(server.requests(mirrorPath).isEmpty());
}

TEST_F(DownloadTest, ASpeechModelIsCheckedByItsSha1AndWarmsNoLanguageModel) {
    ScriptedBuiltInEngine engine(true, std::nullopt);
    ModelChoice speech = model;
    speech.sha256.clear();
    speech.sha1 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex());
    speech.forSpeech = true;
    server.script(QStringLiteral("/whisper/Tiny-Q4.gguf"), {file(QByteArray(4096, 'x')), file(body)});
    server.script(hostPath, {file(body)});
    downloader().start(speech);
    finish();
    // The mirror's wrong file failed the SHA-1 check; the host's right one passed it.
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("model download from our copy failed")),
              QStringList{QStringLiteral("model download from our copy failed (checksum), trying Hugging Face")});
    EXPECT_EQ(Files::read(QDir(models()).filePath(speech.file)), body);
    EXPECT_EQ(PrivacyLedger::shared().downloadBytes(), body.size());
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Workers::waitForDone();
    EXPECT_EQ(engine.ensureCalls, 0);
}

// What a host announces of a file's size is its own to say: no total, a wrong one or a huge one gives a
// progress between none and all, never a figure past the whole (nor a conversion out of range).
TEST(ModelDownloaderRules, AnyAnnouncedSizeGivesAProgressBetweenNoneAndAll) {
    constexpr qint64 gb = 1000LL * 1000 * 1000;
    struct Case {
        qint64 received, expected, bytes;
        double fraction;
    };
    for (const Case& c :
         {Case{0, 0, 100, 0}, Case{50, 100, 100, 0.5}, Case{50, 0, 100, 0.5}, Case{50, -1, 100, 0.5},
          Case{50, 200, 100, 0.25}, Case{150, 100, 200, 0.75}, Case{5 * gb, 0, 4 * gb, 1},
          Case{10, std::numeric_limits<qint64>::max(), 100, 0}, Case{10, 0, 0, 0}, Case{-5, 100, 100, 0}}) {
        const double got = ModelDownloader::fraction(c.received, c.expected, c.bytes);
        EXPECT_NEAR(got, c.fraction, 1e-9) << c.received << " of " << c.expected << " (" << c.bytes << ")";
        EXPECT_GE(got, 0);
        EXPECT_LE(got, 1);
    }
}

TEST(ModelDownloaderRules, TheMirrorIsEmptyUnlessSet) {
    TestHome::renew();
    EXPECT_EQ(ModelDownloader::mirrorBase(), QString());
}

TEST(ModelDownloaderRules, SpeechModelsArePinnedToARevisionWithTheirPublishedDigests) {
    QList<ModelChoice> pinned{ModelChoice::qwen3_4b()};
    for (const SpeechModel& model : SpeechModels::all()) pinned << ModelChoice::speech(model);
    const QRegularExpression revision(QStringLiteral("/resolve/[0-9a-f]{40}/[^/]+\\z"));
    for (const ModelChoice& model : pinned)
        EXPECT_TRUE(revision.match(model.url.path()).hasMatch()) << qPrintable(model.url.toString());
    const QStringList ids{QStringLiteral("tiny.en"), QStringLiteral("base.en"), QStringLiteral("small.en")};
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const ModelChoice speech = ModelChoice::speech(SpeechModels::all()[i]);
        EXPECT_EQ(speech.id, ids[i]);
        EXPECT_EQ(speech.file, QStringLiteral("ggml-") + ids[i] + QStringLiteral(".bin"));
        EXPECT_EQ(speech.url.fileName(), speech.file);
        EXPECT_EQ(speech.sha1.size(), 40);
        EXPECT_TRUE(speech.sha256.isEmpty());
    }
    EXPECT_EQ(SpeechModels::standard().id, QStringLiteral("base.en"));
    TestHome::renew();
    Settings::shared().set(QStringLiteral("modelMirror"), QStringLiteral("https://mirror.example"));
    EXPECT_EQ(ModelDownloader::address(ModelChoice::speech(SpeechModels::standard()), false),
              QStringLiteral("https://mirror.example/whisper/ggml-base.en.bin"));
}

TEST(ModelDownloaderRules, AddressesOfTheMirrorAndTheHost) {
    TestHome::renew();
    Settings::shared().set(QStringLiteral("modelMirror"), QStringLiteral("https://mirror.example/"));
    const ModelChoice& model = ModelChoice::qwen3_4b();
    EXPECT_EQ(ModelDownloader::address(model, false),
              QStringLiteral("https://mirror.example/qwen/Qwen_Qwen3-4B-Instruct-2507-Q4_K_M.gguf"));
    EXPECT_EQ(ModelDownloader::address(model, true), model.url.toString());
}

TEST(ModelDownloaderRules, DigestOfAFile) {
    TestHome::renew();
    const QString path = TestHome::root() + QStringLiteral("/abc");
    ASSERT_TRUE(Files::writeAtomic(path, "abc"));
    EXPECT_EQ(ModelDownloader::sha256(path),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_FALSE(ModelDownloader::sha256(path + QStringLiteral("-missing")));
    EXPECT_EQ(ModelDownloader::sha1(path), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_FALSE(ModelDownloader::sha1(path + QStringLiteral("-missing")));
}
