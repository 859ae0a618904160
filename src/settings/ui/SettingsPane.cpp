/*
 * Lays out the settings page: the talk key and writing sections are built here, the others are
 * widgets of their own, all stacked in one scrolling column. For the writing controls data runs in
 * a circle: a control stores its value in Settings, the changed signal calls refresh(), and
 * refresh() sets the controls from what is stored. A change made elsewhere therefore shows here as
 * well. The login switch stands outside that circle and works through a pair of callbacks
 * installed beforehand.
 */
#include "settings/ui/SettingsPane.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "cleanup/Tone.h"
#include "core/AppNotices.h"
#include "core/LiveState.h"
#include "core/Settings.h"
#include "look/CopySection.h"
#include "look/Flow.h"
#include "look/PageBits.h"
#include "look/ParChip.h"
#include "look/SetSection.h"
#include "look/SmallSwitch.h"
#include "pill/ui/ContextSection.h"
#include "pill/ui/PillSection.h"
#include "settings/ui/AppTonesSection.h"
#include "settings/ui/EngineSection.h"
#include "settings/ui/FeedbackSection.h"
#include "settings/ui/PrivacySection.h"
#include "settings/ui/SetupPages.h"
#include "settings/ui/ShortcutRecorder.h"
#include "settings/ui/VoiceShortcutsSection.h"
#include "texttools/TranslateModel.h"

namespace {

// One instance for the whole program, created on first use, so callbacks can be installed before
// any pane exists. Until then both are empty, and callers have to test them before calling.
SettingsPane::LoginItem& loginItem() {
    static SettingsPane::LoginItem item;
    return item;
}

// The value is what Settings stores and refresh() looks up; the title is only shown.
struct Choice {
    QString value;
    QString title;
};
const QList<Choice>& modes() {
    static const QList<Choice> rows = {
        {QStringLiteral("groom"), QStringLiteral("Groom (better wording)")},
        {QStringLiteral("punctuate"), QStringLiteral("Punctuate")},
        {QStringLiteral("off"), QStringLiteral("As heard")},
    };
    return rows;
}

QString setting(const char* key, const char* fallback) {
    return Settings::shared().string(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

// Carries changes one way, from the switch to Settings; the other way needs the key in refresh()
// and in the constructor's list. The starting state is given before the connection is made, so
// building the switch writes nothing. The switch is also the connection's context, so the handler
// goes when the switch does.
SmallSwitch* boundSwitch(const QString& key, bool fallback, const QString& name) {
    auto* s = new SmallSwitch(Settings::shared().boolean(key, fallback));
    s->setAccessibleName(name);
    QObject::connect(s, &QAbstractButton::toggled, s, [key](bool on) { Settings::shared().set(key, on); });
    return s;
}

}  // namespace

// Call this before building a pane: writingSection() reads the state and decides whether the
// switch is enabled just once, while a toggle looks the callbacks up again.
void SettingsPane::installLoginItem(LoginItem item) { loginItem() = std::move(item); }

SettingsPane::SettingsPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsPane"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    QVBoxLayout* col = PageBits::column(page, QMargins(36, 40, 36, 36), 22);
    col->addWidget(PageBits::title(QStringLiteral("Settings"), 32));

    // The order here is the order on the page. talkSection() and writingSection() also create the
    // controls that refresh() uses, so they must run before it is first called.
    sections_ << talkSection() << writingSection() << new ContextSection << new FeedbackSection << new PillSection
              << new CopySection << new EngineSection << new VoiceShortcutsSection << new AppTonesSection
              << new PrivacySection;
    for (SetSection* s : sections_) col->addWidget(s);
    col->addStretch(1);
    outer->addWidget(PageBits::scrolling(page, this));

    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        // These are the keys refresh() reads. A new control that follows Settings needs its key
        // both here and there, or it will miss changes made elsewhere.
        static const QStringList mine = {"autoMode",         "massageOn", "massageTone",  "translateTo",
                                         "pasteTranslation", "sounds",    "weaveLearning"};
        if (mine.contains(key)) refresh();
    });
    // The combo boxes and tone chips have been built without their stored choice and get it from
    // this call.
    refresh();
}

SetSection* SettingsPane::talkSection() {
    auto* s = new SetSection(QStringLiteral("Talk key"));
    talkKey_ = new ShortcutRecorder;
    s->add(new SetRow(QStringLiteral("Talk key"),
                      QStringLiteral("Hold it and talk; let go and your words are typed where you're writing. Tap it "
                                     "twice to talk hands-free."),
                      talkKey_));
    // What the talk key needs: the microphone, and typing into the application in front.
    for (PermissionRow::Kind kind : {PermissionRow::microphone, PermissionRow::typing}) {
        auto* row = new PermissionRow(kind, LiveState::shared());
        // The row only signals that the user asked; AppNotices passes the request on. kind is
        // captured by copy because the loop variable is gone by the time of a click.
        connect(row, &PermissionRow::ask, this, [kind] {
            if (kind == PermissionRow::microphone)
                emit AppNotices::shared().parluneAskMic();
            else
                emit AppNotices::shared().parluneAskAX();
        });
        s->add(PageBits::rule());
        s->add(row);
        permissions_ << row;
    }
    return s;
}

SetSection* SettingsPane::writingSection() {
    auto* s = new SetSection(QStringLiteral("Writing"));
    autoMode_ = new QComboBox;
    autoMode_->setAccessibleName(QStringLiteral("Clean-up"));
    for (const Choice& c : modes()) autoMode_->addItem(c.title, c.value);
    // activated answers only to the user, so refresh() can set the index without writing the
    // setting back.
    connect(autoMode_, &QComboBox::activated, this, [this](int index) {
        Settings::shared().set(QStringLiteral("autoMode"), autoMode_->itemData(index).toString());
    });
    s->add(new SetRow(QStringLiteral("Clean-up"),
                      QStringLiteral("Groom tidies the wording as well as the punctuation; Punctuate only adds "
                                     "punctuation and capitals; As heard types exactly what you said."),
                      autoMode_));
    s->add(PageBits::rule());

    massage_ = boundSwitch(QStringLiteral("massageOn"), false, QStringLiteral("Massage"));
    s->add(new SetRow(
        QStringLiteral("Massage"),
        QStringLiteral("Rewrite every message in the tone below, in apps that have no tone of their own."), massage_));
    auto* tones = new QWidget;
    auto* flow = new Flow(6, tones);
    flow->setContentsMargins(16, 0, 16, 0);
    for (Tone t : Tone::allCases()) {
        auto* chip = new ParChip(t.label(), std::nullopt, false, t.example(), [t] {
            // The stored tones are read at the click, not when the chip is built, so toggle()
            // works from the latest value even after other chips have changed it. Storing the
            // result brings refresh(), which sets which chips are on.
            const QString now = Settings::shared().string(QStringLiteral("massageTone"), QStringLiteral("polite"));
            Settings::shared().set(QStringLiteral("massageTone"), Tone::toggle(t, now));
        });
        // Chips are kept in the order of Tone::allCases(), which refresh() relies on to match a
        // chip to its tone by index.
        tones_ << chip;
        flow->addWidget(chip);
    }
    tones->setContentsMargins(0, 0, 0, 12);
    s->add(tones);
    s->add(PageBits::rule());

    auto* translate = new QWidget;
    auto* tr = new QHBoxLayout(translate);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->setSpacing(10);
    translateTo_ = new QComboBox(translate);
    translateTo_->setAccessibleName(QStringLiteral("Translate as I talk"));
    translateTo_->addItem(QStringLiteral("Off"), QString());
    for (const QString& language : TranslateLangs::parluneLanguages()) translateTo_->addItem(language, language);
    connect(translateTo_, &QComboBox::activated, this, [this](int index) {
        Settings::shared().set(QStringLiteral("translateTo"), translateTo_->itemData(index).toString());
    });
    paste_ = boundSwitch(QStringLiteral("pasteTranslation"), false, QStringLiteral("Type the translation"));
    tr->addWidget(translateTo_);
    tr->addWidget(paste_);
    s->add(new SetRow(QStringLiteral("Translate as I talk"),
                      QStringLiteral("Pick a language and what you say is translated too. Switch on to type the "
                                     "translation in place of your words."),
                      translate));
    s->add(PageBits::rule());

    // The fallback has to agree with the one in refresh(), or the switch would change its state
    // there while nothing is stored. It is true for this one and for the sounds, false for the
    // other two.
    learning_ = boundSwitch(QStringLiteral("weaveLearning"), true, QStringLiteral("Use the words you're learning"));
    s->add(new SetRow(QStringLiteral("Use the words you're learning"),
                      QStringLiteral("Groom may put a word you're practising in place of a vaguer one you said."),
                      learning_));
    s->add(PageBits::rule());

    sounds_ = boundSwitch(QStringLiteral("sounds"), true, QStringLiteral("Sounds"));
    s->add(
        new SetRow(QStringLiteral("Sounds"), QStringLiteral("A soft sound when recording starts and stops."), sounds_));
    s->add(PageBits::rule());

    const LoginItem& login = loginItem();
    // With no way to ask for the state the switch shows off, and with no way to set it the switch
    // is disabled.
    atLogin_ = new SmallSwitch(login.enabled ? login.enabled() : false);
    atLogin_->setAccessibleName(QStringLiteral("Open at login"));
    atLogin_->setEnabled(bool(login.set));
    // The truth lies with the login item and not in Settings, so refresh() leaves this switch
    // alone and the handler corrects it itself.
    connect(atLogin_, &QAbstractButton::toggled, this, [this](bool on) {
        const LoginItem& item = loginItem();
        if (item.set && item.set(on)) return;
        // Without the blocker, setting the switch back would emit toggled and call set() again.
        // For example, the user switches on, set(true) returns false and enabled() still says
        // false: the switch goes back to off, with no second attempt.
        const QSignalBlocker quiet(atLogin_);  // not changed: show what is really so
        atLogin_->setChecked(item.enabled && item.enabled());
    });
    s->add(new SetRow(QStringLiteral("Open at login"), QStringLiteral("Start Parlune when you log in."), atLogin_));
    return s;
}

void SettingsPane::refresh() {
    autoMode_->setCurrentIndex(autoMode_->findData(setting("autoMode", "groom")));
    // The one stored string is read as a list of tones, so more than one chip can be on at a time.
    const QList<Tone> blend = Tone::blend(setting("massageTone", "polite"));
    for (int i = 0; i < tones_.size(); ++i)
        static_cast<ParChip*>(tones_[i])->setOn(blend.contains(Tone::allCases()[i]));
    // findData() gives -1 for a language that isn't offered; max turns that into 0, the Off item,
    // where the box would otherwise be blank.
    translateTo_->setCurrentIndex(std::max(0, translateTo_->findData(setting("translateTo", ""))));
    for (auto [s, key, fallback] :
         {std::tuple{massage_, "massageOn", false}, std::tuple{paste_, "pasteTranslation", false},
          std::tuple{sounds_, "sounds", true}, std::tuple{learning_, "weaveLearning", true}}) {
        // Made anew for each switch in the loop. Without it setChecked() would emit toggled, and
        // boundSwitch()'s handler would write to Settings while its values are only being shown.
        const QSignalBlocker quiet(s);
        s->setChecked(Settings::shared().boolean(QString::fromLatin1(key), fallback));
    }
}
