/*
 * Drives the settings page and its sections through their own widgets, then checks what they write
 * to Settings, to their stores and to the models folder, and how they follow changes made
 * elsewhere. One fixture installs scripted keys for the page; the other points both download
 * addresses at a loopback server and describes a 4,096-byte model for it to serve. Much of the
 * state is shared by the whole process (settings, ledger, downloader, speech server, environment),
 * so the order of setting it up, building a section and putting it back matters in nearly every
 * test.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "cleanup/AppToneStore.h"
#include "cleanup/SnippetStore.h"
#include "core/AppNotices.h"
#include "core/LiveState.h"
#include "core/Settings.h"
#include "input/Hotkey.h"
#include "linux/speech/WhisperServer.h"
#include "look/SetSection.h"
#include "look/SmallSwitch.h"
#include "model/BuiltInEngine.h"
#include "model/LocalModel.h"
#include "model/ModelDownloader.h"
#include "model/PrivacyLedger.h"
#include "platform/Keys.h"
#include "platform/SpeechModels.h"
#include "settings/FeedbackOutbox.h"
#include "settings/TalkKeyRecording.h"
#include "settings/ui/AppTonesSection.h"
#include "settings/ui/EngineSection.h"
#include "settings/ui/FeedbackSection.h"
#include "settings/ui/PrivacySection.h"
#include "settings/ui/SettingsPane.h"
#include "settings/ui/SetupPages.h"
#include "settings/ui/ShortcutRecorder.h"
#include "settings/ui/VoiceShortcutsSection.h"
#include "support/ScriptedBuiltInEngine.h"
#include "support/ScriptedHotKeys.h"
#include "support/ScriptedKeyWatch.h"
#include "support/ScriptedNetworkPath.h"
#include "support/SecondAccount.h"
#include "support/StandInOllama.h"
#include "support/StandInServer.h"
#include "support/StandInWhisper.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

class SettingsPaneTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        KeyWatch::setShared(&keys_);
        // The ledger is a shared object that outlives a test, so it is read again here; figures
        // left by an earlier test could otherwise break the checks that start from zero.
        PrivacyLedger::shared().reload();
    }
    void TearDown() override {
        // Replaces the login item functions a test may have installed. Those hold references to
        // that test's local variables, which no longer exist at this point.
        SettingsPane::installLoginItem({});
        KeyWatch::setShared(nullptr);
        Hotkey::setPaused(false);
    }
    ScriptedKeyWatch keys_;
    ScriptedHotKeys hotKeys_;
};

TEST_F(SettingsPaneTest, SectionsInPageOrder) {
    SettingsPane page;
    QStringList titles;
    for (SetSection* s : page.sections()) titles << s->titleLabel()->text();
    // The whole list is compared, so a section that is added, renamed or moved has to be entered
    // here as well, in page order.
    EXPECT_EQ(titles, (QStringList{"TALK KEY", "WRITING", "WHAT PARLUNE READS", "FEEDBACK", "THE PILL", "COPYING",
                                   "ENGINE", "VOICE SHORTCUTS", "TONES PER APP", "PRIVACY"}));
}

TEST_F(SettingsPaneTest, TheTalkKeyIsRecordedAndItsPresetsWrite) {
    SettingsPane page;
    page.show();
    ShortcutRecorder* rec = page.talkKey();
    // Nothing has been stored yet, so the recorder shows the default chord and marks the preset
    // that matches it.
    EXPECT_EQ(rec->caps(), (QStringList{"Shift", "Super"}));
    EXPECT_TRUE(rec->presetButtons()[0]->isChecked());
    rec->changeButton()->click();
    EXPECT_TRUE(Hotkey::paused());
    // The chip shows what is held so far while the recording goes on. The chord is the set of keys
    // that were down together, so letting go of Control before Option still stores both: 262144 +
    // 524288 = 786432.
    keys_.press(Keys::Control);
    EXPECT_EQ(rec->chip(), QStringLiteral("Ctrl"));
    keys_.press(Keys::Option);
    keys_.release(Keys::Control);
    keys_.release(Keys::Option);
    EXPECT_EQ(Settings::shared().string("hotkey"), QStringLiteral("custom|786432|-1|"));
    EXPECT_EQ(rec->caps(), (QStringList{"Ctrl", "Alt"}));
    EXPECT_FALSE(Hotkey::paused());

    // Fn is not offered: it sends nothing here.
    ASSERT_EQ(rec->presetButtons().size(), 2);
    EXPECT_EQ(rec->presetButtons()[0]->text(), QStringLiteral("Shift + Super"));
    EXPECT_EQ(rec->presetButtons()[1]->text(), QStringLiteral("Right Alt"));
    rec->presetButtons()[1]->click();
    EXPECT_EQ(Settings::shared().string("hotkey"), QStringLiteral("rightOption"));
    EXPECT_EQ(rec->caps(), QStringList{"Right Alt"});
    EXPECT_TRUE(rec->warning().isEmpty());
}

TEST_F(SettingsPaneTest, PermissionsFollowTheLiveStateAndAskTheApplication) {
    // The first flag is the microphone and the second is typing, so just the first of the two rows
    // has something to ask for.
    LiveState::shared().refreshPermissions(false, true);
    SettingsPane page;
    // Needed for the isVisible() checks: a child of a window that was never shown reports false
    // whatever its own state is.
    page.show();
    ASSERT_EQ(page.permissions().size(), 2);
    PermissionRow* mic = page.permissions()[0];
    EXPECT_FALSE(mic->allowed());
    EXPECT_TRUE(mic->askButton()->isVisible());
    EXPECT_FALSE(page.permissions()[1]->askButton()->isVisible());
    // The click is a request. It leaves the page as an AppNotices signal, and the answer comes
    // back through LiveState, which the refresh below plays.
    QSignalSpy asked(&AppNotices::shared(), &AppNotices::parluneAskMic);
    mic->askButton()->click();
    EXPECT_EQ(asked.size(), 1);
    LiveState::shared().refreshPermissions(true, true);
    EXPECT_FALSE(mic->askButton()->isVisible());
    EXPECT_EQ(mic->statusLabel()->text(), QStringLiteral("✓ microphone allowed"));
}

TEST_F(SettingsPaneTest, WritingControlsWriteTheirSettings) {
    bool login = false;
    // The first function reads the login item and the second sets it. Both work on the local flag,
    // so clicking the switch changes nothing in the account that runs the tests.
    SettingsPane::installLoginItem({[&] { return login; },
                                    [&](bool on) {
                                        login = on;
                                        return true;
                                    }});
    SettingsPane page;
    EXPECT_EQ(page.autoMode()->currentData().toString(), QStringLiteral("groom"));
    page.autoMode()->setCurrentIndex(page.autoMode()->findData(QStringLiteral("punctuate")));
    // setCurrentIndex() emits currentIndexChanged but not activated, which Qt keeps for a choice
    // made by the user. The signal is therefore emitted by hand, here and at the other combo boxes
    // whose choice is stored at once.
    emit page.autoMode()->activated(page.autoMode()->currentIndex());
    EXPECT_EQ(Settings::shared().string("autoMode"), QStringLiteral("punctuate"));

    page.massage()->click();
    // The fallback is the opposite of the expected value, here and for the switches below, so a
    // setting that was never written fails the check.
    EXPECT_TRUE(Settings::shared().boolean("massageOn", false));
    // A tone chip edits the blend; the chips follow it.
    page.tones()[0]->click();
    const QString blend = Settings::shared().string("massageTone");
    EXPECT_FALSE(blend.isEmpty());
    EXPECT_NE(blend, QStringLiteral("polite"));

    const int italian = page.translateTo()->findData(QStringLiteral("Italian"));
    // findData() returns -1 for a language that is not in the list; stopping here keeps that from
    // being used as an index.
    ASSERT_GE(italian, 0);
    page.translateTo()->setCurrentIndex(italian);
    emit page.translateTo()->activated(italian);
    EXPECT_EQ(Settings::shared().string("translateTo"), QStringLiteral("Italian"));
    page.sounds()->click();
    EXPECT_FALSE(Settings::shared().boolean("sounds", true));
    page.learning()->click();
    EXPECT_FALSE(Settings::shared().boolean("weaveLearning", true));
    page.atLogin()->click();
    EXPECT_TRUE(login);

    // A change made elsewhere shows at once.
    Settings::shared().set(QStringLiteral("autoMode"), QStringLiteral("off"));
    EXPECT_EQ(page.autoMode()->currentData().toString(), QStringLiteral("off"));
}

TEST_F(SettingsPaneTest, PrivacyShowsTheLedgerAndTheDownload) {
    PrivacySection s;
    EXPECT_EQ(s.figures(), (QStringList{"0", "0 bytes", "0 bytes"}));
    // No download is recorded yet, so no size is named. The comma right after the words is part of
    // the pattern and proves that nothing stands between them.
    EXPECT_TRUE(s.privacyText().contains(QStringLiteral("the one-time model download, ")));
    PrivacyLedger::shared().recordLocal(12'300);
    PrivacyLedger::shared().recordDownload(2'500'000'000);
    // The section may catch up after the record calls have returned, so the test waits for the
    // first figure. One local record and one download show as 1: the download is not counted
    // there.
    ASSERT_TRUE(waitServing([&] { return s.figures().value(0) == QLatin1String("1"); }, 10));
    // Sizes are in decimal units, cut to what is worth reading: 12,300 bytes become 12 KB, and the
    // 2,500,000,000 below become 2.5 GB, where steps of 1024 would give 2.3.
    EXPECT_EQ(s.figures()[1], QStringLiteral("12 KB"));
    EXPECT_TRUE(s.privacyText().contains(QStringLiteral("the one-time model download (2.5 GB), ")));

    EXPECT_EQ(s.retention()->currentData().toString(), QStringLiteral("forever"));
    s.retention()->setCurrentIndex(s.retention()->findData(QStringLiteral("days7")));
    emit s.retention()->activated(s.retention()->currentIndex());
    EXPECT_EQ(Settings::shared().string("audioRetention"), QStringLiteral("days7"));
    EXPECT_TRUE(s.usageText().endsWith(QStringLiteral("They take 0 bytes now.")));
    s.calendar()->click();
    EXPECT_TRUE(Settings::shared().boolean("useCalendar", false));
    // The spaces around the address must be gone from the stored value. setText() does not emit
    // editingFinished, so the test sends that signal itself, as leaving the field would.
    s.calendarEmail()->setText(QStringLiteral(" me@example.org "));
    emit s.calendarEmail()->editingFinished();
    EXPECT_EQ(Settings::shared().string("calendarEmail"), QStringLiteral("me@example.org"));
}

TEST_F(SettingsPaneTest, FeedbackIsKeptInTheOutboxUntilItCanGo) {
    ScriptedNetworkPath path;
    // The outbox gets a file of its own under the test home and a scripted network path that is
    // left as constructed. The message then stays pending after the click, where it can be
    // inspected.
    FeedbackOutbox outbox(TestHome::root() + QStringLiteral("/feedback.json"), path);
    FeedbackSection s(outbox);
    EXPECT_FALSE(s.send()->isEnabled());
    s.message()->setPlainText(QStringLiteral("The pill hides my scroll bar"));
    s.contact()->setText(QStringLiteral("me@example.org"));
    ASSERT_TRUE(s.send()->isEnabled());
    s.send()->click();
    ASSERT_EQ(outbox.pending().size(), 1);
    EXPECT_EQ(outbox.pending()[0].message, QStringLiteral("The pill hides my scroll bar"));
    EXPECT_EQ(outbox.pending()[0].contact, QStringLiteral("me@example.org"));
    // The field is emptied once the outbox holds the message, so a second click cannot queue the
    // same text again.
    EXPECT_TRUE(s.message()->toPlainText().isEmpty());
    EXPECT_EQ(s.status(), QStringLiteral("Thank you. 1 message is waiting to be sent; it goes as soon as it can."));
}

// Starts listening in its constructor, so that as a fixture member it already has an address when
// SetUp() writes base() into the settings. What it answers is scripted by each test, path by path.
class FileServer : public StandInServer {
public:
    FileServer() { start(); }
};

TEST_F(SettingsPaneTest, VoiceShortcutsAreAddedAndRemovedInTheirFile) {
    const QString file = TestHome::root() + QStringLiteral("/shortcuts.json");
    SnippetStore store(file);
    VoiceShortcutsSection s(store);
    EXPECT_FALSE(s.addButton()->isEnabled());
    s.trigger()->setText(QStringLiteral("  my address "));
    s.text()->setPlainText(QStringLiteral("1 Long Lane\nLeeds"));
    ASSERT_TRUE(s.addButton()->isEnabled());
    s.addButton()->click();
    // The trigger loses the spaces around it, while the line break inside the text is kept.
    EXPECT_EQ(s.rows(), QStringList{"my address → 1 Long Lane\nLeeds"});
    EXPECT_TRUE(s.trigger()->text().isEmpty());
    // A second store opened on the same file shows what was really saved, not what the first one
    // holds in memory.
    EXPECT_EQ(SnippetStore(file).items().value(0).trigger, QStringLiteral("my address"));
    ASSERT_EQ(s.removeButtons().size(), 1);
    s.removeButtons()[0]->click();
    // Lets work that the click has queued run before the rows are counted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.rows().isEmpty());
    EXPECT_TRUE(SnippetStore(file).items().isEmpty());
}

TEST_F(SettingsPaneTest, AnAppsOwnToneDecidesAndCanBeRemoved) {
    AppToneStore store;
    AppTonesSection s(store);
    s.appId()->setText(QStringLiteral("thunderbird"));
    s.appName()->setText(QStringLiteral("Thunderbird"));
    s.tone()->setCurrentIndex(0);  // Sweep only: no Massage in that app
    s.addButton()->click();
    EXPECT_EQ(s.rows(), QStringList{"Thunderbird: Sweep only (no Massage)"});
    // Massage is switched on in general so that the app's own tone has something to override:
    // rewrite() is off for this app while its entry exists, and on again once the entry is
    // removed.
    Settings::shared().set(QStringLiteral("massageOn"), true);
    EXPECT_FALSE(store.rewrite(QStringLiteral("thunderbird")).on);
    EXPECT_TRUE(AppToneStore().tone(QStringLiteral("thunderbird")).has_value());  // saved
    s.removeButtons()[0]->click();
    EXPECT_TRUE(s.rows().isEmpty());
    EXPECT_TRUE(store.rewrite(QStringLiteral("thunderbird")).on);
}

// A model small enough to download from the loopback server.
class EngineSectionTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // Both addresses lead to the same server, so no test reaches a public host, and the two
        // sources can be told apart by the path they ask for.
        Settings::shared().set(QStringLiteral("modelMirror"), server.base());
        Settings::shared().set(QStringLiteral("modelHost"), server.base());
        body = QByteArray(4096, 'g');
        // The values go by position and must keep the order of ModelChoice's members. Size and
        // SHA-256 are computed from body, so they stay right if body changes, and an answer with
        // other bytes fails the digest even when its length fits. The 8 is the memory in GB that
        // the caption names.
        model = ModelChoice{QStringLiteral("tiny"),
                            QStringLiteral("Tiny"),
                            QStringLiteral("tiny.gguf"),
                            QUrl(QStringLiteral("https://huggingface.co/org/tiny-GGUF/resolve/main/Tiny-Q4.gguf")),
                            body.size(),
                            QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()),
                            QStringLiteral("Apache 2.0"),
                            8,
                            QString(),
                            false};
    }
    void TearDown() override {
        // The downloader is shared by all tests. Cancelling only asks it to stop, so the wait
        // covers both downloading and verifying; without it a transfer could run on into the next
        // test, or against a server that is being destroyed.
        ModelDownloader::shared().cancel();
        waitServing([] { return !ModelDownloader::shared().downloading() && !ModelDownloader::shared().verifying(); },
                    10);
    }
    static QStringList models() { return QDir(BuiltInEngine::modelsDir()).entryList(QDir::Files); }
    // Where the model's address ends up on each source: the host keeps the whole path, while the
    // mirror takes the file name and puts it under /qwen/ in place of the organisation and
    // repository.
    const QString mirrorPath = QStringLiteral("/qwen/Tiny-Q4.gguf");
    const QString hostPath = QStringLiteral("/org/tiny-GGUF/resolve/main/Tiny-Q4.gguf");
    FileServer server;
    QByteArray body;
    ModelChoice model;
};

TEST_F(EngineSectionTest, CaptionAndProgressTexts) {
    // The model's 4,096 bytes round to 0.0 GB. Memory is counted in steps of 1024, unlike
    // downloads, so 16ull << 30 bytes read as 16 GB.
    EXPECT_EQ(
        EngineSection::caption(model, 16ull << 30),
        QStringLiteral("0.0 GB download, once · Apache 2.0 · for computers with 8 GB+ memory (this computer: 16 GB)"));
    // A quarter of 4.7 GB is 1.175 GB, shown with two decimals as 1.18.
    EXPECT_EQ(EngineSection::progressText(0.25, 4'700'000'000), QStringLiteral("1.18 GB of 4.7 GB · 25%"));
}

// The section names the engine that answered at the last check, and why Ollama's address was passed
// over when another account's program listens there.
TEST_F(EngineSectionTest, SaysWhichEngineAnsweredAndWhyOllamasAddressWasPassedOver) {
    ScriptedBuiltInEngine engine(false, std::nullopt);  // a fresh install: no built-in model
    StandInOllama own;
    // The address has to be in the environment before check() runs, and check() has to run before
    // the section is built, because the section shows the result of the last check.
    qputenv("PARLUNE_OLLAMA_BASE", own.base().toUtf8());
    LocalModel::resetForTests();
    LocalModel::check();
    {
        EngineSection s({model}, 16ull << 30);
        EXPECT_EQ(s.engineInUse()->text(),
                  QStringLiteral("Ollama answers at ") + own.base() + QStringLiteral(" with qwen2.5:7b-instruct."));
    }

    const std::optional<SecondAccount> account = SecondAccount::get();
    // Skipped, not failed: the first half of the test has already been checked by now, and the
    // rest needs a program that runs under another uid.
    if (!account) GTEST_SKIP() << "no second account: one can only be made as root";
    QProcess stranger;
    stranger.start(SecondAccount::runner(),
                   account->as({QStringLiteral(PARLUNE_BINARY_DIR "/tests/standin/standin_ollama")}));
    ASSERT_TRUE(stranger.waitForReadyRead(20000));
    const QString base = QString::fromUtf8(stranger.readLine()).trimmed();
    qputenv("PARLUNE_OLLAMA_BASE", base.toUtf8());
    LocalModel::check();
    EngineSection s({model}, 16ull << 30);
    EXPECT_EQ(s.engineInUse()->text(),
              QStringLiteral("No model is downloaded yet. Not using Ollama's address: a program of another account "
                             "(user %1) listens at 127.0.0.1:%2.")
                  .arg(account->uid)
                  .arg(QUrl(base).port()));
    // Ended explicitly, since a QProcess that is destroyed while its program still runs complains
    // and kills it.
    stranger.kill();
    stranger.waitForFinished();
}

// Where the speech server could not get a network of its own, its request path is on a command line any
// account can read: the section says so in words, with the helper's reason.
TEST_F(EngineSectionTest, SaysWhenOtherAccountsCanUseTheSpeechServerAndWhy) {
    StandInWhisper::setUp();
    // Finds out whether this account may create a user namespace by running a trivial command in
    // one. execute() returns a negative number when unshare cannot be started, so a system without
    // it counts as having no namespaces.
    const bool namespaces =
        QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("true")}) == 0;
    struct Case {
        const char* failing;
        const char* said;  // "" for nothing said
    };
    for (const Case& c : {Case{"", ""},
                          Case{"uid_map",
                               "Other accounts on this computer can use the speech server while Parlune "
                               "runs: it shares this computer's loopback, because the private namespace "
                               "could not map this user: Operation not permitted."},
                          Case{"loopback",
                               "Other accounts on this computer can use the speech server while Parlune "
                               "runs: it shares this computer's loopback, because the private loopback "
                               "did not come up: Operation not permitted."}}) {
        SCOPED_TRACE(c.failing);
        // The case without a failing step expects the section to stay silent, which can hold only
        // where the private namespace can be made.
        if (*c.failing == 0 && !namespaces) continue;
        // This build of the helper fails at the step named in its environment. It has to be set
        // before ensureRunning(), which is what starts the helper.
        WhisperServer::setHelperForTests(QStringLiteral(PARLUNE_ISOLATE_FAULTS_BUILT),
                                         {QStringLiteral("PARLUNE_ISOLATE_FAIL=") + QLatin1String(c.failing)});
        ASSERT_TRUE(WhisperServer::shared().ensureRunning()) << TestHome::logLines().join('\n').toStdString();
        EngineSection s({model}, 16ull << 30);
        EXPECT_EQ(s.speechState()->isHidden(), *c.said == 0);
        EXPECT_EQ(s.speechState()->text(), QString::fromUtf8(c.said));
        // Stopped after each case, so that the next ensureRunning() has to start the server again
        // with that case's helper.
        WhisperServer::shared().stop();
    }
    WhisperServer::setHelperForTests(std::nullopt);
}

// Without the speech server's program the section says what Whisper needs and every place it is
// looked for, and offers no model; once the program is there, its models are offered, marked and chosen.
TEST_F(EngineSectionTest, SaysWhatWhisperNeedsAndOffersItsModelsOnceItsProgramIsFound) {
    QTemporaryDir nowhere;
    const QByteArray path = qgetenv("PATH");
    // PATH leads to an empty folder and the setting names a file that does not exist, so a
    // whisper-server installed on the machine cannot change the outcome.
    qputenv("PATH", nowhere.path().toUtf8());
    Settings::shared().set(QStringLiteral("whisperBinary"), nowhere.filePath(QStringLiteral("whisper-server")));
    // Picks the speech models out of rows that also hold language models. The copies still point
    // at the section's own widgets, so they are good only while that section exists.
    const auto speechRows = [](const EngineSection& s) {
        QList<EngineSection::Row> out;
        for (const EngineSection::Row& r : s.rows())
            if (r.model.forSpeech) out << r;
        return out;
    };
    {
        EngineSection s({model}, 16ull << 30);
        // The label has zero width spaces in it so that long paths can wrap; left in, they would
        // keep the application's folder from being found in the text.
        const QString said = s.whisperRow()->descriptionLabel()->text().remove(QChar(0x200B));  // breaks in paths
        EXPECT_TRUE(said.contains(QStringLiteral("whisper.cpp's whisper-server program"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("whisperBinary setting"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QCoreApplication::applicationDirPath())) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("on PATH"))) << said.toStdString();
        // Without the program the speech models still have their rows, but hidden. isVisibleTo(&s)
        // tells whether a widget would appear if the section were shown, so it works although the
        // section never is.
        ASSERT_EQ(speechRows(s).size(), SpeechModels::all().size());
        for (const EngineSection::Row& r : speechRows(s)) EXPECT_FALSE(r.row->isVisibleTo(&s)) << r.model.id.toStdString();
        EXPECT_TRUE(s.rows()[0].row->isVisibleTo(&s));  // the language model is offered either way
    }
    qputenv("PATH", path);

    StandInWhisper::setUp();  // the program, and base.en in the models folder
    StandInWhisper::installModel(QStringLiteral("ggml-tiny.en.bin"));
    EngineSection s({model}, 16ull << 30);
    EXPECT_EQ(s.whisperRow()->descriptionLabel()->text(), EngineSection::whisperText(StandInWhisper::program()));
    // Keyed by id, so the checks do not depend on the order of the rows.
    QMap<QString, EngineSection::Row> byId;
    for (const EngineSection::Row& r : speechRows(s)) byId.insert(r.model.id, r);
    for (const EngineSection::Row& r : byId) EXPECT_TRUE(r.row->isVisibleTo(&s)) << r.model.id.toStdString();
    EXPECT_EQ(byId["base.en"].row->titleLabel()->text(), QStringLiteral("Whisper base.en · recommended"));
    EXPECT_EQ(byId["base.en"].state->text(), QStringLiteral("Installed · in use"));
    // The three models cover the three states: base.en is installed and chosen, so there is
    // nothing to press; small.en is missing and offers its download; tiny.en is installed but not
    // chosen and can be picked.
    EXPECT_FALSE(byId["base.en"].use->isVisibleTo(&s));
    EXPECT_TRUE(byId["small.en"].download->isVisibleTo(&s));
    EXPECT_EQ(byId["small.en"].row->descriptionLabel()->text(), QStringLiteral("488 MB download, once · MIT"));
    ASSERT_TRUE(byId["tiny.en"].use->isVisibleTo(&s));
    // The rows are updated in place, which is why the widgets already held in byId show the
    // change: tiny.en takes the mark and base.en gets its button back.
    byId["tiny.en"].use->click();
    EXPECT_EQ(Settings::shared().string(QStringLiteral("whisperModel")), QStringLiteral("tiny.en"));
    EXPECT_EQ(byId["tiny.en"].state->text(), QStringLiteral("Installed · in use"));
    EXPECT_TRUE(byId["base.en"].use->isVisibleTo(&s));
    EXPECT_EQ(Settings::shared().string(QStringLiteral("builtInModel")), QString());  // the language model's stays
}

TEST_F(EngineSectionTest, ADownloadShowsItsProgressAndCancelLeavesNothing) {
    // The server announces 4,096 bytes, sends 1,000 and then stalls. The download stands still at
    // 24.4 percent, so its progress can be read without racing its end.
    server.script(mirrorPath, {StandInServer::Answer::stalled(QByteArray(1000, 'g'), body.size())});
    EngineSection s({model}, 16ull << 30);
    const EngineSection::Row& row = s.rows()[0];
    ASSERT_TRUE(row.download->isVisibleTo(&s));
    row.download->click();
    ASSERT_TRUE(waitServing([&] { return ModelDownloader::shared().progress() > 0; }, 20));
    // The downloader's figure can be ahead of the widgets, so pending events are handled before
    // the widgets are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(row.bar->isVisibleTo(&s));
    EXPECT_GT(row.bar->value(), 0);
    EXPECT_TRUE(row.progress->text().endsWith(QStringLiteral("24%")));  // 1,000 of 4,096 bytes
    EXPECT_EQ(row.progress->text(), QStringLiteral("1 KB of 4 KB · 24%"));
    EXPECT_FALSE(row.download->isVisibleTo(&s));
    ASSERT_TRUE(row.cancel->isVisibleTo(&s));
    row.cancel->click();
    // The partial file may go a little after the click, so the folder is waited for. A cancel is
    // not a failure: the row offers the download again and shows no error.
    ASSERT_TRUE(waitServing([&] { return models().isEmpty(); }, 20));
    EXPECT_FALSE(row.bar->isVisibleTo(&s));
    EXPECT_TRUE(row.download->isVisibleTo(&s));
    EXPECT_FALSE(row.error->isVisibleTo(&s));
}

TEST_F(EngineSectionTest, ADigestMismatchShowsTheFailureAndKeepsNoFile) {
    // As long as the real model but with other bytes, so the length cannot give it away and the
    // digest has to. Both sources serve it, so trying the other one does not help.
    const QByteArray wrong(4096, 'x');
    server.script(mirrorPath, {StandInServer::Answer{200, wrong, "application/octet-stream", false}});
    server.script(hostPath, {StandInServer::Answer{200, wrong, "application/octet-stream", false}});
    EngineSection s({model}, 16ull << 30);
    const EngineSection::Row& row = s.rows()[0];
    row.download->click();
    ASSERT_TRUE(waitServing([&] { return row.error->isVisibleTo(&s); }, 30));
    EXPECT_EQ(row.error->text(),
              QStringLiteral("The download didn't match the published file, so it wasn't used. Try again."));
    EXPECT_TRUE(models().isEmpty());
    EXPECT_TRUE(row.download->isVisibleTo(&s));
}

TEST_F(EngineSectionTest, AnInstalledModelIsMarkedAndTheEngineChoiceIsStored) {
    // Written straight into the models folder under the model's own file name and with its exact
    // content, so the section finds it installed without a download.
    QFile f(BuiltInEngine::modelsDir() + QStringLiteral("/tiny.gguf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
    f.close();
    EngineSection s({model}, 16ull << 30);
    const EngineSection::Row& row = s.rows()[0];
    EXPECT_FALSE(row.download->isVisibleTo(&s));
    EXPECT_TRUE(row.state->isVisibleTo(&s));
    // Index 1 is the choice stored as "ollama"; reordering the choices means changing this number.
    s.engineChoice()->setCurrentIndex(1);
    emit s.engineChoice()->activated(1);
    EXPECT_EQ(Settings::shared().string("engine"), QStringLiteral("ollama"));
}
}  // namespace
