#include <gtest/gtest.h>

#include "core/Settings.h"
#include "pill/Pill.h"
#include "support/TestHome.h"

namespace {
class PillSettings : public HomeTest {
protected:
    void TearDown() override { Pill::setToneLookup(nullptr); }
    static void put(const char* key, const QVariant& v) { Settings::shared().set(QString::fromLatin1(key), v); }
};

TEST_F(PillSettings, FreshInstallReadsEveryDefaultAndNormalIsInForce) {
    EXPECT_EQ(Pill::num(QStringLiteral("pillBarStay"), 20), 20);
    EXPECT_EQ(Pill::num(QStringLiteral("pillMessageStay"), 3), 3);
    for (const char* key : {"offerMassage", "flagMisheard", "pillWordBubble", "pillMirrorMessage", "pillCloseOnMoveOn",
                            "pillCloseOnClickAway", "pillTapForTools", "pillAlwaysShow", "useBoxContext", "mirrorOn",
                            "mirrorVisual", "offerOnHighlight"})
        EXPECT_TRUE(Pill::on(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(Pill::massageOnStored());
    EXPECT_EQ(Pill::massageWords(), 40);
    EXPECT_EQ(Pill::presetInForce(), QStringLiteral("Normal"));
}

TEST_F(PillSettings, ValuesOfTheWrongKindReadAsNeverWritten) {
    put("pillBarStay", QStringLiteral("soon"));
    put("pillAlwaysShow", QStringLiteral("perhaps"));
    put("massageOn", QStringLiteral("perhaps"));
    EXPECT_EQ(Pill::num(QStringLiteral("pillBarStay"), 20), 20);
    EXPECT_TRUE(Pill::on(QStringLiteral("pillAlwaysShow")));
    EXPECT_FALSE(Pill::massageOnStored());
    put("pillAlwaysShow", false);
    EXPECT_FALSE(Pill::on(QStringLiteral("pillAlwaysShow")));
}

TEST_F(PillSettings, ApplyingAPresetWritesOnlyItsFiveValues) {
    put("pillMassageWords", 55);
    Pill::apply(Pill::presets().at(0));
    EXPECT_EQ(Pill::num(QStringLiteral("pillBarStay"), 0), 8);
    EXPECT_EQ(Pill::num(QStringLiteral("pillAskStay"), 0), 4);
    EXPECT_EQ(Pill::num(QStringLiteral("pillMessageStay"), 0), 1.5);
    EXPECT_EQ(Pill::num(QStringLiteral("pillDialWait"), 0), 0.4);
    EXPECT_EQ(Pill::num(QStringLiteral("pillDoneClose"), 0), 0.6);
    EXPECT_EQ(Pill::massageWords(), 55);
    EXPECT_EQ(Pill::presetInForce(), QStringLiteral("Quick"));
}

TEST_F(PillSettings, PresetInForceFollowsExactValues) {
    ASSERT_EQ(Pill::presets().size(), 3);
    EXPECT_EQ(Pill::presets().at(2).name, QStringLiteral("Relaxed"));
    Pill::apply(Pill::presets().at(2));
    EXPECT_EQ(Pill::presetInForce(), QStringLiteral("Relaxed"));
    put("pillDialWait", 1.1000001);
    EXPECT_EQ(Pill::presetInForce(), std::nullopt);
    put("pillMassageWords", 12);
    EXPECT_EQ(Pill::presetInForce(), std::nullopt);
    put("pillDialWait", 1.1);
    EXPECT_EQ(Pill::presetInForce(), QStringLiteral("Relaxed"));
    put("pillMassageWords", 99);
    EXPECT_EQ(Pill::presetInForce(), QStringLiteral("Relaxed"));
}

TEST_F(PillSettings, MassageWordsIsTheStoredNumberCutToAWholeNumber) {
    put("pillMassageWords", 45.9);
    EXPECT_EQ(Pill::massageWords(), 45);
}

TEST_F(PillSettings, MassagePermissionTable) {
    // Entries as the per-application tone store would hold them, first match deciding.
    const QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("thunderbird"), QString()},
        {QStringLiteral("slack"), QStringLiteral("casual")},
        {QStringLiteral("thunderbird"), QStringLiteral("formal")},
    };
    Pill::setToneLookup([entries](const QString& id) -> std::optional<QString> {
        for (const auto& [app, tones] : entries)
            if (app == id) return tones;
        return std::nullopt;
    });
    struct Case {
        std::optional<QString> app;
        bool massageOn;
        bool allowed;
    };
    const Case cases[] = {
        {QStringLiteral("thunderbird"), true, false},  // an empty tone list forbids, first entry decides
        {QStringLiteral("slack"), false, true},        // tones allow whatever the switch says
        {QStringLiteral("Slack"), false, false},       // ids are case-sensitive: no entry, switch off
        {QStringLiteral("gedit"), true, true},
        {QString(), true, true},  // no id
        {std::nullopt, false, false},
        {std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        put("massageOn", c.massageOn);
        EXPECT_EQ(Pill::massageAllowed(c.app), c.allowed) << qPrintable(c.app.value_or(QStringLiteral("<none>")));
    }
}

TEST_F(PillSettings, WithoutAToneStoreTheSwitchDecides) {
    EXPECT_FALSE(Pill::massageAllowed(QStringLiteral("slack")));
    put("massageOn", true);
    EXPECT_TRUE(Pill::massageAllowed(QStringLiteral("slack")));
}
}  // namespace
