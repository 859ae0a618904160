/*
 * Checks how stored shortcut texts become caps, labels, hot keys, chords and double taps, and
 * which tool wins when several have the same keys. A text starts with its form: tap and twice
 * carry a modifier mask, custom a mask, key code and label, rcmd a key code and an optional label.
 * registerAll turns custom texts into hot keys and leaves rcmd ones to the key watcher; chords and
 * doubles list the tap and twice ones. Switched-off tools are left out, the pill excepted, and the
 * first tool in table order keeps shared keys.
 */
#include <gtest/gtest.h>

#include "pill/PillFixture.h"
#include "pill/PillTools.h"
#include "pill/ToolKeys.h"
#include "platform/Keys.h"
#include "hotkeys/GlobalShortcut.h"

namespace {
class ToolKeysTest : public PillFixture {
protected:
    void TearDown() override {
        // An id is firstHotKey plus the tool's place in the table; ids without a hot key are
        // passed too.
        for (int i = 0; i < ToolKeys::all().size(); ++i) GlobalShortcut::unregister(ToolKeys::firstHotKey + i);
        PillFixture::TearDown();
    }
    QStringList fired_;
    void registerAll() {
        ToolKeys::registerAll([this](const QString& id) { fired_ << id; });
    }
};

TEST_F(ToolKeysTest, CapsOfEveryForm) {
    struct Case {
        const char* raw;
        QStringList caps;
    };
    // Masks are sums: 262144 is Ctrl, 524288 Alt, 131072 Shift and 1048576 Super, so 1179648 is
    // Shift + Super and 1835008 everything but Shift. A double tap shows its cap twice. A
    // right-Super shortcut without a label shows a question mark for its key, and an unknown form
    // shows nothing but that mark. Empty text and shiftCommand both give the caps of the default
    // talk key.
    const Case cases[] = {
        {"tap|786432", {"Ctrl", "Alt"}},
        {"tap|1835008", {"Ctrl", "Alt", "Super"}},
        {"twice|131072", {"Shift", "Shift"}},
        {"twice|524288", {"Alt", "Alt"}},
        {"rcmd|35", {"Super", "?"}},
        {"rcmd|35|P", {"Super", "P"}},
        {"custom|786432|35|P", {"Ctrl", "Alt", "P"}},
        {"custom|1179648|1|S", {"Shift", "Super", "S"}},
        {"shiftCommand", {"Shift", "Super"}},
        {"", {"Shift", "Super"}},
        {"hold|786432", {"?"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolKeys::caps(QString::fromUtf8(c.raw)), c.caps) << c.raw;
}

TEST_F(ToolKeysTest, ParseTakesExactlyTapOrTwiceWithANumber) {
    const auto tap = ToolKeys::parse(QStringLiteral("tap|786432"));
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->kind, QStringLiteral("tap"));
    EXPECT_EQ(tap->mods, KeyFlag::Control | KeyFlag::Option);
    const auto twice = ToolKeys::parse(QStringLiteral("twice|524288"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->mods, KeyFlag::Option);
    // Exactly two fields and an unsigned number: a missing, extra, non-numeric or negative one is
    // refused, as is a form other than tap and twice.
    for (const char* bad : {"tap|", "tap|1|2", "tap|x", "hold|786432", "tap|-5", ""})
        EXPECT_FALSE(ToolKeys::parse(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(ToolKeys::rcCode(QStringLiteral("rcmd|35")), 35);
    // 65535 is the largest code that fits in 16 bits and is taken; 65536 is refused rather than
    // wrapped to 0. The label may be missing, the code may not.
    EXPECT_EQ(ToolKeys::rcCode(QStringLiteral("rcmd|65535|X")), 65535);
    for (const char* bad : {"rcmd|65536|X", "rcmd|", "rcmd|P|35", "custom|0|35|P"})
        EXPECT_FALSE(ToolKeys::rcCode(QString::fromLatin1(bad))) << bad;
}

TEST_F(ToolKeysTest, CarbonMasksAndLabels) {
    // These masks are not the stored ones: Control and Option make 6144, and Command and Shift add
    // 768, which gives 6912. The Function flag has no bit here, so on its own it gives 0.
    EXPECT_EQ(ToolKeys::carbon(KeyFlag::Control | KeyFlag::Option | KeyFlag::Command | KeyFlag::Shift), 6912u);
    EXPECT_EQ(ToolKeys::carbon(KeyFlag::Control | KeyFlag::Option), 6144u);
    EXPECT_EQ(ToolKeys::carbon(KeyFlag::Function), 0u);
    // Without a stored shortcut there is no label at all, not an empty one.
    for (const ToolKeys::Def& d : ToolKeys::all()) EXPECT_EQ(ToolKeys::label(d.id), std::nullopt) << d.id.toStdString();
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("tap|786432"));
    put(QStringLiteral("toolKey.pill"), QStringLiteral("twice|524288"));
    EXPECT_EQ(ToolKeys::label(QStringLiteral("proofread")), QStringLiteral("Ctrl + Alt"));
    // A chord is joined with a plus and a double tap with a space, so the two read differently.
    EXPECT_EQ(ToolKeys::label(QStringLiteral("pill")), QStringLiteral("Alt Alt"));
    EXPECT_EQ(ToolKeys::raw(QStringLiteral("print")), QString());
    // C leads to crux although no shortcut is stored for it, so toolFor does not depend on one.
    EXPECT_EQ(ToolKeys::toolFor(Keys::C), QStringLiteral("crux"));
    EXPECT_EQ(ToolKeys::toolFor(Keys::H), std::nullopt);
    EXPECT_EQ(ToolKeys::toolFor(Keys::V), std::nullopt);
}

TEST_F(ToolKeysTest, MigrateClearsTheTableOnceAndLeavesOtherToolsAlone) {
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("tap|786432"));
    put(QStringLiteral("toolKey.print"), QStringLiteral("tap|786432"));
    ToolKeys::migrate();
    // Proofread belongs to the table and is cleared; print lies beyond it and keeps its chord.
    EXPECT_EQ(ToolKeys::raw(QStringLiteral("proofread")), QString());
    EXPECT_EQ(ToolKeys::raw(QStringLiteral("print")), QStringLiteral("tap|786432"));
    EXPECT_TRUE(Settings::shared().boolean(QStringLiteral("toolKeysV5"), false));
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("tap|786432"));
    // toolKeysV5 is set by now, so the second call changes nothing and a shortcut chosen since the
    // first one survives.
    ToolKeys::migrate();
    EXPECT_EQ(ToolKeys::raw(QStringLiteral("proofread")), QStringLiteral("tap|786432"));
}

TEST_F(ToolKeysTest, KeyCombinationsBecomeHotKeysThatFireTheirTool) {
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("custom|786432|35|P"));
    put(QStringLiteral("toolKey.save"), QStringLiteral("custom|786432|1|S"));
    registerAll();
    ASSERT_EQ(hotKeys_.live().size(), 2);
    // Proofread has id 102 and save 111: the id follows the tool's place, not the number of
    // shortcuts in use.
    EXPECT_TRUE(GlobalShortcut::live(102));
    EXPECT_TRUE(GlobalShortcut::live(111));  // the tools beyond the table fire like the others
    EXPECT_TRUE(hotKeys_.press(Keys::P, KeyFlag::Control | KeyFlag::Option));
    EXPECT_TRUE(hotKeys_.press(Keys::S, KeyFlag::Control | KeyFlag::Option));
    EXPECT_EQ(fired_, (QStringList{"proofread", "save"}));
}

TEST_F(ToolKeysTest, SwitchedOffToolsTalkKeyNamesAndRefusalsRegisterNothing) {
    put(QStringLiteral("toolKey.crux"), QStringLiteral("custom|786432|8|C"));
    put(QStringLiteral("pillTool.crux"), false);
    put(QStringLiteral("toolKey.pill"), QStringLiteral("custom|786432|9|V"));
    put(QStringLiteral("pillTool.pill"), false);  // never consulted for the tray itself
    // shiftCommand and fn are names of talk keys and carry no key code, so there is nothing to
    // register for them.
    put(QStringLiteral("toolKey.shot"), QStringLiteral("shiftCommand"));
    put(QStringLiteral("toolKey.grab"), QStringLiteral("fn"));
    put(QStringLiteral("toolKey.massage"), QStringLiteral("custom|786432|0|A"));
    // Makes the fixture refuse Ctrl + Alt + A as though another app had it, which gives the same
    // error 10 as a real grab.
    hotKeys_.taken.append({Keys::A, KeyFlag::Control | KeyFlag::Option});
    registerAll();
    // Of five stored shortcuts only the pill's is left: crux is off, two are talk-key names and
    // one is refused.
    ASSERT_EQ(hotKeys_.live().size(), 1);
    EXPECT_EQ(hotKeys_.live()[0].keyCode, Keys::V);
    EXPECT_FALSE(GlobalShortcut::live(104));
    EXPECT_TRUE(
        TestHome::logLines().contains(QStringLiteral("shortcut 104 not registered (10); another app may own it")));
    // Registering again unregisters first: a switched-off tool loses its hot key.
    put(QStringLiteral("pillTool.pill"), true);
    put(QStringLiteral("toolKey.pill"), QString());
    registerAll();
    // The pill's shortcut is now empty, crux is still off and A is still refused, so nothing
    // remains.
    EXPECT_TRUE(hotKeys_.live().isEmpty());
}

TEST_F(ToolKeysTest, ChordsAndDoublesKeepSwitchedOnToolsInTableOrder) {
    put(QStringLiteral("toolKey.crux"), QStringLiteral("tap|786432"));
    put(QStringLiteral("pillTool.crux"), false);
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("tap|786432"));
    put(QStringLiteral("toolKey.pill"), QStringLiteral("twice|131072"));
    put(QStringLiteral("toolKey.words"), QStringLiteral("twice|524288"));
    put(QStringLiteral("toolKey.shot"), QStringLiteral("shiftCommand"));
    // Crux has the same chord but is off, so it neither appears nor holds the keys against
    // proofread.
    const auto chords = ToolKeys::chords();
    ASSERT_EQ(chords.size(), 1);
    EXPECT_EQ(chords[0].id, QStringLiteral("proofread"));
    const auto doubles = ToolKeys::doubles();
    ASSERT_EQ(doubles.size(), 2);
    EXPECT_EQ(doubles[0].id, QStringLiteral("pill"));
    EXPECT_EQ(doubles[1].id, QStringLiteral("words"));
}

TEST_F(ToolKeysTest, RightSuperKeysGoToTheWatcherTheFirstRowKeepingThem) {
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("rcmd|35|P"));
    put(QStringLiteral("toolKey.crux"), QStringLiteral("rcmd|35|P"));
    registerAll();
    // Right-Super shortcuts make no hot key. The log counts 1 though two are stored, as crux loses
    // its key to proofread.
    EXPECT_TRUE(hotKeys_.live().isEmpty());
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral(
        "tool keys: double-tap Shift opens the pill, then a letter · 1 right-Super shortcuts · watching true")));
    keys_.press(Keys::RightCommand);
    keys_.press(Keys::P);
    // The clock moves on a little before fired_ is read, to let work that the press has scheduled
    // run.
    clock_.advance(0.01);
    EXPECT_EQ(fired_, QStringList{"proofread"});
}

// Settings written before the recorder checked every tool may give two tools the same keys: the press
// runs one tool, the first in the table's order, and the other is told who keeps them.
TEST_F(ToolKeysTest, OneChordReachesOneToolTheFirstInTableOrder) {
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("custom|786432|35|P"));
    put(QStringLiteral("toolKey.print"), QStringLiteral("custom|786432|35|P"));
    put(QStringLiteral("toolKey.save"), QStringLiteral("custom|786432|35|p"));  // another label, the same keys
    put(QStringLiteral("toolKey.shot"), QStringLiteral("rcmd|1|S"));
    put(QStringLiteral("toolKey.sign"), QStringLiteral("custom|1048576|1|S"));  // Super+S: right Super+S too
    put(QStringLiteral("toolKey.crux"), QStringLiteral("tap|786432"));
    put(QStringLiteral("toolKey.words"), QStringLiteral("tap|786432"));
    registerAll();
    // Print and save lose to proofread, and sign loses to shot. The right-Super and tap shortcuts
    // do not become hot keys, which leaves one.
    EXPECT_EQ(hotKeys_.live().size(), 1);
    EXPECT_TRUE(hotKeys_.press(Keys::P, KeyFlag::Control | KeyFlag::Option));
    EXPECT_EQ(fired_, QStringList{"proofread"});
    EXPECT_FALSE(GlobalShortcut::live(110));
    EXPECT_FALSE(GlobalShortcut::live(113));
    EXPECT_TRUE(
        TestHome::logLines().contains(QStringLiteral("shortcut 110 not registered: Proofread has the same keys")));
    EXPECT_EQ(ToolKeys::chords().size(), 1);
    EXPECT_EQ(ToolKeys::chords()[0].id, QStringLiteral("crux"));

    // A tool that keeps its keys and one without a shortcut, such as grab, both have no keeper.
    // The keeper is given by its shown name, so shot appears as Screenshot.
    const struct {
        const char* id;
        std::optional<QString> keeper;
    } cases[] = {
        {"proofread", std::nullopt}, {"print", "Proofread"}, {"save", "Proofread"}, {"shot", std::nullopt},
        {"sign", "Screenshot"},      {"crux", std::nullopt}, {"words", "Crux"},     {"grab", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolKeys::keptBy(QString::fromLatin1(c.id)), c.keeper) << c.id;

    // With the first tool switched off, the next one on the same keys gets them.
    put(QStringLiteral("pillTool.proofread"), false);
    fired_.clear();
    registerAll();
    EXPECT_TRUE(hotKeys_.press(Keys::P, KeyFlag::Control | KeyFlag::Option));
    EXPECT_EQ(fired_, QStringList{"print"});
    // Print lost the keys before and now keeps them against save: the keeper follows the present
    // settings.
    EXPECT_EQ(ToolKeys::keptBy(QStringLiteral("save")), std::optional<QString>("Print"));
}

TEST_F(ToolKeysTest, AChordWithShiftIsNeverStored) {
    // 393216 is Control 262144 plus Shift 131072. A refused store returns false and writes
    // nothing, so a caller has to look at the result.
    EXPECT_FALSE(ToolKeys::store(QStringLiteral("crux"), QStringLiteral("tap|393216")));
    EXPECT_EQ(ToolKeys::raw(QStringLiteral("crux")), QString());
    // Shift is barred from tapped chords only; tapped twice on its own it is stored.
    EXPECT_TRUE(ToolKeys::store(QStringLiteral("crux"), QStringLiteral("twice|131072")));
    EXPECT_TRUE(ToolKeys::store(QStringLiteral("crux"), QStringLiteral("tap|786432")));
    EXPECT_EQ(ToolKeys::raw(QStringLiteral("crux")), QStringLiteral("tap|786432"));
}

TEST(PillToolsTest, SwitchesAndUseCounts) {
    // This test has no fixture, so it asks for a fresh home itself; switches and counts left by
    // earlier tests would upset the checks below.
    TestHome::renew();
    for (const PillTools::Tool& t : PillTools::all()) EXPECT_TRUE(PillTools::isOn(t.id)) << t.id.toStdString();
    EXPECT_EQ(PillTools::all().size(), 14);
    Settings::shared().set(QStringLiteral("pillTool.grab"), QStringLiteral("sometimes"));
    // A value that is not a boolean leaves the tool on; a stored false switches it off.
    EXPECT_TRUE(PillTools::isOn(QStringLiteral("grab")));
    Settings::shared().set(QStringLiteral("pillTool.grab"), false);
    EXPECT_FALSE(PillTools::isOn(QStringLiteral("grab")));
    PillTools::used(QStringLiteral("crux"));
    // The fallback of -1 shows that used really wrote the count, starting from nothing.
    EXPECT_EQ(Settings::shared().integer(QStringLiteral("toolUse.crux"), -1), 1);
    PillTools::used(QStringLiteral("crux"));
    EXPECT_EQ(PillTools::uses(QStringLiteral("crux")), 2);
}

}  // namespace
