/*
 * Draws the permission banner, the talk card and the steps card and keeps them in step with
 * LiveState and Settings. A click writes a setting or emits an AppNotices signal, and the lasting
 * look comes from reading the values again when a changed signal arrives. The constructors build
 * the parts, connect the update and then run it once, so everything the update touches must exist
 * by then. Where Session::talkByCommand() is true, the banner and the talk card show fixed notes
 * in place of the permission buttons and the key caps.
 */
#include "window/ui/HomeCards.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "cleanup/Tone.h"
#include "core/AppNotices.h"
#include "core/LiveState.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "input/TalkKey.h"
#include "look/BroomIcon.h"
#include "look/Card.h"
#include "look/Flow.h"
#include "look/FocusRing.h"
#include "look/Glyphs.h"
#include "look/KeyCap.h"
#include "look/MassageHands.h"
#include "look/OnOffSwitch.h"
#include "look/PageBits.h"
#include "look/SplitRow.h"
#include "look/TextLook.h"
#include "look/Theme.h"

namespace {

// Key and fallback are plain Latin-1 literals. Callers that read the same key must pass the same
// fallback, or the cards would show one value and a click would start from another.
QString setting(const char* key, const char* fallback) {
    return Settings::shared().string(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

// Fixed colours that do not come from the theme: red fills the talk button while recording, green
// marks a granted permission.
const QColor systemRed(0xFF, 0x3B, 0x30);
const QColor systemGreen(0x28, 0xA7, 0x45);

// A numbered circle, lit while its step is on.
class StepBadge : public QWidget {
public:
    StepBadge(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(26, 26); }
    // The badge doesn't read the settings itself. StepsCard::refresh passes the state in, and
    // update() only schedules the repaint.
    void setOn(bool on) {
        on_ = on;
        update();
    }
    bool on() const { return on_; }

protected:
    // The circle is drawn without a pen, so the pen has to be set again before the number or no
    // digit would appear. Lit gives white on the accent colour, unlit gives the secondary text
    // colour on the line colour.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(on_ ? Theme::accent().resolve() : Theme::line().resolve());
        p.drawEllipse(rect());
        p.setPen(on_ ? QColor(Qt::white) : TextLook::secondary(this));
        p.setFont(TextLook::font(13, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
    bool on_ = false;
};

// A tone chip: accent capsule when selected, outlined canvas capsule when not.
class ToneChip : public QAbstractButton {
public:
    ToneChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        // Not checkable, because Qt would then flip the chip on each click by itself. The
        // selection comes from the stored blend through setSelected, and one click can change more
        // than one chip.
        setCheckable(false);
        setFont(TextLook::font(12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }
    void setSelected(bool on) {
        selected_ = on;
        update();
    }
    bool selected() const { return selected_; }
    // Leaves 10 pixels beside the text on each side and 5 above and below it. A label 40 wide in a
    // font 15 high asks for 60 by 25.
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return QSize(m.horizontalAdvance(text()) + 20, m.height() + 10);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half pixel inset centres the 1 pixel outline on whole pixels and keeps it inside the
        // widget, where it would otherwise be cut off at the edges. Half the height as radius
        // makes the ends round.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(selected_ ? Qt::NoPen : QPen(Theme::line().resolve(), 1));
        p.setBrush(selected_ ? Theme::accent().resolve() : Theme::canvas().resolve());
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(selected_ ? QColor(Qt::white) : TextLook::primary(this));
        p.drawText(rect(), Qt::AlignCenter, text());
        FocusRing::draw(p, *this, QRectF(rect()), r.height() / 2);
    }

private:
    bool selected_ = false;
};

}  // namespace

// ---- Permission banner

PermissionBanner::PermissionBanner(LiveState& live, QWidget* parent) : QWidget(parent), live_(live) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    // This branch leaves before items_ is made and before refresh is connected. Refresh needs
    // items_, so it must stay out of reach here; the two notes do not depend on the live flags.
    if (Session::talkByCommand()) {
        // No permission can turn the talk key on here: say why and what still works instead.
        col->addWidget(PageBits::label(QStringLiteral("⚠ ") + Session::waylandNote(), 14, QFont::DemiBold,
                                       PageBits::Tone::primary, true));
        col->addWidget(PageBits::label(Session::waylandWorks(), 12, QFont::Normal, PageBits::Tone::secondary, true));
        return;
    }
    col->addWidget(PageBits::label(QStringLiteral("⚠ Parlune needs two permissions before the talk key works"), 14,
                                   QFont::DemiBold, PageBits::Tone::primary, true));
    items_ = new SplitRow(10);
    col->addLayout(items_);
    col->addWidget(PageBits::label(
        QStringLiteral("No microphone? Pick an input in your desktop's sound settings. Typing into apps needs the "
                       "desktop's accessibility switched on."),
        12, QFont::Normal, PageBits::Tone::secondary, true));
    connect(&live_, &LiveState::changed, this, &PermissionBanner::refresh);
    refresh();
}

// Static, so the page can ask without looking into the banner. With talk by command the banner
// stays wanted whatever the flags say; otherwise one missing permission is enough, so microphone
// allowed and typing not allowed gives true.
bool PermissionBanner::wanted(const LiveState& live) {
    return Session::talkByCommand() || !(live.micAllowed() && live.typingAllowed());
}

// Empties the row and builds it again from the two flags, so a permission that has just been
// granted changes from a button to a ticked label. The restart button is added again each time
// too.
void PermissionBanner::refresh() {
    // takeAt hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted. The widget goes first because it is reached through the item.
    while (QLayoutItem* item = items_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto granted = [this](const QString& text) {
        QLabel* l = PageBits::label(QStringLiteral("✓ ") + text, 13, QFont::DemiBold);
        TextLook::setColor(l, systemGreen);
        items_->addLeading(l);
    };
    // The signal is passed as a member pointer, so one lambda serves both permissions. The click
    // only emits it on the shared AppNotices; the button turns into a label when LiveState reports
    // the change.
    auto ask = [this](const QString& text, void (AppNotices::*notice)()) {
        auto* b = new QPushButton(text);
        connect(b, &QPushButton::clicked, this, [notice] { emit(AppNotices::shared().*notice)(); });
        items_->addLeading(b);
    };
    if (live_.micAllowed())
        granted(QStringLiteral("Microphone"));
    else
        ask(QStringLiteral("Allow the microphone"), &AppNotices::parluneAskMic);
    if (live_.typingAllowed())
        granted(QStringLiteral("Typing into apps"));
    else
        ask(QStringLiteral("Allow typing into apps (Accessibility)"), &AppNotices::parluneAskAX);
    auto* restart = new QPushButton(QStringLiteral("Restart Parlune"));
    restart->setToolTip(QStringLiteral("Starts Parlune again, for a change it has not picked up"));
    connect(restart, &QPushButton::clicked, this, [] { emit AppNotices::shared().parluneRestart(); });
    items_->addTrailing(restart);
}

void PermissionBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::warn().resolve());
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

// ---- Talk card

TalkButton::TalkButton(LiveState& live, QWidget* parent) : QAbstractButton(parent), live_(live) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(64, 64);
    connect(this, &QAbstractButton::clicked, this, [] { emit AppNotices::shared().parluneTalkButton(); });
    // The timer belongs to the button and runs only while processing. 30 degrees every 80 ms makes
    // 12 steps a turn, a little under one second, and the modulo brings 330 back to 0.
    auto* spinner = new QTimer(this);
    spinner->setInterval(80);
    connect(spinner, &QTimer::timeout, this, [this] {
        spin_ = (spin_ + 30) % 360;
        update();
    });
    // Brings the accessible name, the timer and the picture in line with the live flags. It is
    // also called once directly, because the flags may already be set when the button is made.
    auto follow = [this, spinner] {
        setAccessibleName(live_.recording() ? QStringLiteral("Stop") : QStringLiteral("Talk"));
        if (live_.processing())
            spinner->start();
        else
            spinner->stop();
        update();
    };
    connect(&live_, &LiveState::changed, this, follow);
    follow();
}

// Recording is tested first, so it decides the caption if both flags are set. Static and free of
// widget state, it can be called with flags alone.
QString TalkButton::caption(bool recording, bool processing) {
    if (recording) return QStringLiteral("Listening… click to finish");
    if (processing) return QStringLiteral("Writing it up");
    return QStringLiteral("or click to try");
}

void TalkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(live_.recording() ? systemRed : Theme::accent().resolve());
    p.drawEllipse(rect());
    // A 24 by 24 square in the middle of the button, from 20 to 44 both ways at the fixed size of
    // 64. The three symbols are all placed from it.
    const QRectF centre(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
    if (live_.processing()) {
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise when positive. The
        // minus sign therefore turns the arc clockwise: a spin_ of 30 starts it at -480, and the
        // span of 4320 is three quarters of a circle.
        p.drawArc(centre.adjusted(4, 4, -4, -4), -spin_ * 16, 270 * 16);
    } else if (live_.recording()) {
        p.setBrush(Qt::white);
        p.drawRoundedRect(centre.adjusted(4, 4, -4, -4), 3, 3);
    } else {
        p.setBrush(Qt::white);
        // The microphone keeps the full height of 24 and gets its width from the glyph's aspect,
        // then is centred across the square.
        const double w = 24 * Glyphs::micAspect;
        p.drawPath(Glyphs::mic(QRectF(centre.center().x() - w / 2, centre.top(), w, 24)));
    }
    FocusRing::draw(p, *this, QRectF(rect()), height() / 2.0);
}

TalkCard::TalkCard(LiveState& live, QWidget* parent) : QWidget(parent), live_(live) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    capsRow_ = new QHBoxLayout;
    capsRow_->setSpacing(8);
    // In the talk key case the row starts as "Hold", "anywhere to talk" and the stretch.
    // TalkCard::refresh puts the caps in at position 1, so "Hold" must stay the first item.
    if (Session::talkByCommand()) {
        capsRow_->addWidget(PageBits::label(Session::waylandNote(), 15, QFont::DemiBold));
    } else {
        capsRow_->addWidget(PageBits::label(QStringLiteral("Hold"), 15, QFont::DemiBold));
        capsRow_->addWidget(PageBits::label(QStringLiteral("anywhere to talk"), 15, QFont::DemiBold));
    }
    capsRow_->addStretch(1);
    left->addLayout(capsRow_);
    left->addWidget(PageBits::label(
        Session::talkByCommand() ? QStringLiteral("Press the key you bound to parlune --talk, or click the button, to talk, "
                                            "and again to finish: your words are kept here and copied, ready to "
                                            "paste.")
                           : QStringLiteral("Let go and it types where your cursor is. Tap twice quickly for "
                                            "hands-free, tap once to finish. Esc cancels."),
        13, QFont::Normal, PageBits::Tone::secondary, true));
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    button_ = new TalkButton(live_, this);
    right->addWidget(button_, 0, Qt::AlignHCenter);
    caption_ = PageBits::label(QString(), 11, QFont::Normal, PageBits::Tone::secondary);
    caption_->setAlignment(Qt::AlignHCenter);
    right->addWidget(caption_, 0, Qt::AlignHCenter);
    row->addLayout(right);
    connect(&live_, &LiveState::changed, this, &TalkCard::refresh);
    // Settings reports every key here, but only hotkey can change the caps. The caption follows
    // LiveState through the connection above.
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == u"hotkey") refresh();
    });
    refresh();
}

// Runs on each live change as well as on a new hotkey, so the caption is set first and the
// costlier caps are rebuilt only when their labels differ.
void TalkCard::refresh() {
    caption_->setText(TalkButton::caption(live_.recording(), live_.processing()));
    if (Session::talkByCommand()) return;  // no talk key to show
    const QStringList labels = TalkKey::fromSetting(setting("hotkey", "shiftCommand")).caps();
    // The labels on show are read back from the caps themselves, so no second list has to be kept
    // in step.
    if (labels == caps()) return;
    // Deleting a widget also takes it out of its layout, so the positions are back to "Hold" at 0
    // and the rest at 1 before the new caps go in.
    qDeleteAll(caps_);
    caps_.clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto* cap = new KeyCap(labels[i], this);
        // Two caps land at positions 1 and 2 and push "anywhere to talk" to 3. Counting up with i
        // keeps them in the order of the labels.
        capsRow_->insertWidget(1 + i, cap);
        caps_ << cap;
    }
}

QStringList TalkCard::caps() const {
    QStringList out;
    for (const KeyCap* cap : caps_) out << cap->label();
    return out;
}

QString TalkCard::caption() const { return caption_->text(); }

// ---- Steps card

StepsCard::StepsCard(QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(14);
    QLabel* title =
        PageBits::label(QStringLiteral("HOW IT'S WRITTEN UP"), 11, QFont::DemiBold, PageBits::Tone::secondary);
    title->setFont(TextLook::caps(11, QFont::DemiBold));
    col->addWidget(title);

    // Builds one numbered row: badge, then icon and name over the body, then the switch. It
    // appends the badge to badges_, so the steps must be made in number order for badgeLit and
    // refresh to find them by index.
    auto step = [this](int number, QWidget* icon, const QString& name, QWidget* body, OnOffSwitch* toggle) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        auto* badge = new StepBadge(number, this);
        badges_ << badge;
        row->addWidget(badge, 0, Qt::AlignTop);
        auto* inner = new QVBoxLayout;
        inner->setSpacing(number == 1 ? 3 : 8);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(icon);
        head->addWidget(PageBits::title(name, 17));
        head->addStretch(1);
        inner->addLayout(head);
        inner->addWidget(body);
        row->addLayout(inner, 1);
        row->addWidget(toggle, 0, Qt::AlignTop);
        return row;
    };

    sweep_ = new OnOffSwitch(false, this);
    sweep_->setAccessibleName(QStringLiteral("Sweep"));
    sweep_->setToolTip(QStringLiteral("Recommended on. Off types exactly what it heard, with only the ums taken out."));
    // The switch is a yes or no, but the setting is a word: on stores "groom", off stores "off".
    // Refresh compares with "groom", so the two spellings have to match.
    connect(sweep_, &OnOffSwitch::onChanged, this, [](bool on) {
        Settings::shared().set(QStringLiteral("autoMode"), on ? QStringLiteral("groom") : QStringLiteral("off"));
    });
    col->addLayout(step(1, new BroomIcon(15, this), QStringLiteral("Sweep"),
                        PageBits::label(QStringLiteral("Grammar, punctuation and clarity. Fixes misheard words and "
                                                       "muddled sentences. Same meaning, your voice."),
                                        12, QFont::Normal, PageBits::Tone::secondary, true),
                        sweep_));
    col->addWidget(PageBits::rule(this));

    auto* massageBody = new QWidget(this);
    auto* massageCol = new QVBoxLayout(massageBody);
    massageCol->setContentsMargins(0, 0, 0, 0);
    massageCol->setSpacing(8);
    line_ = PageBits::label(QString(), 12, QFont::Normal, PageBits::Tone::secondary, true, massageBody);
    massageCol->addWidget(line_);
    tones_ = new QWidget(massageBody);
    auto* toneCol = new QVBoxLayout(tones_);
    toneCol->setContentsMargins(0, 0, 0, 0);
    toneCol->setSpacing(6);
    for (Tone::Dial dial : Tone::Dial::allCases()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel* name = PageBits::label(dial.rawValue(), 11, QFont::Medium, PageBits::Tone::secondary, false, tones_);
        name->setFixedWidth(58);
        name->setContentsMargins(0, 5, 0, 0);
        row->addWidget(name, 0, Qt::AlignTop);
        auto* chips = new QWidget(tones_);
        auto* flow = new Flow(6, chips);
        for (Tone tone : dial.tones()) {
            auto* chip = new ToneChip(tone.label(), chips);
            // The raw value is kept as the object name. Refresh turns it back into a Tone, and
            // chip() searches by it, so it must not be replaced with the visible label.
            chip->setObjectName(tone.rawValue());
            chip->setToolTip(tone.rule());
            // The new blend is worked out from the stored one at the time of the click, with the
            // same "polite" fallback as refresh. Massage is then switched on if the blend holds
            // any tone and off if it holds none.
            connect(chip, &QAbstractButton::clicked, this, [tone] {
                const QString blend = Tone::toggle(tone, setting("massageTone", "polite"));
                Settings::shared().set(QStringLiteral("massageTone"), blend);
                Settings::shared().set(QStringLiteral("massageOn"), !Tone::blend(blend).isEmpty());
            });
            flow->addWidget(chip);
            chips_ << chip;
        }
        row->addWidget(chips, 1);
        toneCol->addLayout(row);
    }
    toneCol->addWidget(PageBits::label(QStringLiteral("Blend up to three: one from each row."), 11, QFont::Normal,
                                       PageBits::Tone::secondary, false, tones_));
    // The widget takes ownership of the effect. It must be set before the first refresh, which
    // fetches it back to dim the chips.
    tones_->setGraphicsEffect(new QGraphicsOpacityEffect(tones_));
    massageCol->addWidget(tones_);
    massage_ = new OnOffSwitch(false, this);
    massage_->setAccessibleName(QStringLiteral("Massage"));
    connect(massage_, &OnOffSwitch::onChanged, this,
            [](bool on) { Settings::shared().set(QStringLiteral("massageOn"), on); });
    col->addLayout(step(2, new MassageHands(15, false, this), QStringLiteral("Massage"), massageBody, massage_));

    // Listens to the three keys shown here whoever writes them, so a change made elsewhere moves
    // the switches, badges and chips too.
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == u"autoMode" || key == u"massageOn" || key == u"massageTone") refresh();
    });
    refresh();
}

// Reads the settings afresh and sets every part from them. The casts hold because badges_ gets
// only StepBadge objects and chips_ only ToneChip objects.
void StepsCard::refresh() {
    const bool sweepOn = setting("autoMode", "groom") == u"groom";
    const bool massageOn = Settings::shared().boolean(QStringLiteral("massageOn"), false);
    const QString blend = setting("massageTone", "polite");
    sweep_->setOn(sweepOn);
    massage_->setOn(massageOn);
    static_cast<StepBadge*>(badges_[0])->setOn(sweepOn);
    static_cast<StepBadge*>(badges_[1])->setOn(massageOn);
    line_->setText(massageOn ? QStringLiteral("Then enhance it: ") + Tone::label(blend) + u'.'
                             : QStringLiteral("Then enhance the tone before it's typed in. Pick how you want to come "
                                              "across."));
    const QList<Tone> tones = Tone::blend(blend);
    for (QAbstractButton* chip : chips_) {
        const auto tone = Tone::fromRaw(chip->objectName());
        // A chip is lit only while Massage is on, its name is a known tone and the blend contains
        // it. With Massage off no chip is lit, though the blend stays stored.
        static_cast<ToneChip*>(chip)->setSelected(massageOn && tone && tones.contains(*tone));
    }
    // At 0.6 the chips look faded but remain enabled, so they can still be clicked while Massage
    // is off.
    static_cast<QGraphicsOpacityEffect*>(tones_->graphicsEffect())->setOpacity(massageOn ? 1.0 : 0.6);
}

QString StepsCard::massageLine() const { return line_->text(); }

// Returns null for a name that no chip carries, so the caller has to check.
QAbstractButton* StepsCard::chip(const QString& tone) const {
    for (QAbstractButton* c : chips_)
        if (c->objectName() == tone) return c;
    return nullptr;
}

// Steps count from 1 as on the badges, so step 2 reads badges_[1]. There is no range check: only 1
// and 2 are valid.
bool StepsCard::badgeLit(int step) const { return static_cast<StepBadge*>(badges_[step - 1])->on(); }
