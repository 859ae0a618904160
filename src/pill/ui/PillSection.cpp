#include "pill/ui/PillSection.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "core/AppNotices.h"
#include "core/Settings.h"
#include "look/AccentSlider.h"
#include "look/FocusRing.h"
#include "look/PageBits.h"
#include "look/SmallSwitch.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "pill/Pill.h"

namespace {

const QString massageOnText = QStringLiteral(
    "Tone, Warmth and Length dials after a long message, so you can switch tone or undo then and there.");
const QString massageOffText = QStringLiteral(
    "Massage is OFF on Home, so the pill never offers it. Switch Massage on there and the dials "
    "appear after long messages.");

// A preset chip: white on the accent while in force, primary text on the soft accent otherwise.
class Chip : public QAbstractButton {
public:
    Chip(const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setText(name);
        setFont(TextLook::font(12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setAccessibleName(name);
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return QSize(m.horizontalAdvance(text()) + 24, m.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? Theme::accent().resolve() : Theme::accentSoft().resolve());
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.setPen(isChecked() ? QColor(Qt::white) : TextLook::primary(this));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
        FocusRing::draw(p, *this, QRectF(rect()), height() / 2.0);
    }
};

QWidget* header(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(16, 12, 16, 4);
    col->setSpacing(2);
    col->addWidget(PageBits::label(QStringLiteral("What the pill shows"), 14, QFont::DemiBold));
    col->addWidget(PageBits::label(QStringLiteral("Turn off anything you don't want popping up. Your words are "
                                                  "still typed either way."),
                                   12, QFont::Normal, PageBits::Tone::secondary, true));
    return w;
}

}  // namespace

QString PillSection::valueText(double value, double step, const QString& unit) {
    if (step >= 1) return QString::number(qint64(std::trunc(value))) + unit;
    return QString::asprintf("%.1f", value) + unit;
}

PillSection::PillSection(QWidget* parent) : SetSection(QStringLiteral("The pill"), parent) {
    // Speed: the presets and the caption.
    auto* speed = new QWidget;
    auto* speedCol = new QVBoxLayout(speed);
    speedCol->setContentsMargins(16, 16, 16, 16);
    speedCol->setSpacing(10);
    chipRow_ = new QWidget(speed);
    auto* chips = new QHBoxLayout(chipRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    chips->addWidget(PageBits::label(QStringLiteral("Speed"), 14, QFont::DemiBold));
    chips->addStretch(1);
    for (const Pill::Preset& preset : Pill::presets()) {
        auto* chip = new Chip(preset.name, chipRow_);
        connect(chip, &QAbstractButton::clicked, this, [this, preset] {
            Pill::apply(preset);
            refresh();
        });
        chips_ << chip;
        chips->addWidget(chip);
    }
    auto* custom = new Chip(QStringLiteral("Custom"), chipRow_);
    connect(custom, &QAbstractButton::clicked, this, [this] { refresh(); });  // it only shows the state
    chips_ << custom;
    chips->addWidget(custom);
    speedCol->addWidget(chipRow_);
    speedCol->addWidget(PageBits::label(QStringLiteral("Quick makes the pill get out of your way fast. Change any "
                                                       "slider below to make it your own."),
                                        12, QFont::Normal, PageBits::Tone::secondary, true));
    add(speed);
    add(PageBits::rule());

    struct Row {
        const char* key;
        double fallback, min, max, step;
        const char* unit;
        const char* title;
        const char* detail;
    };
    const Row rows[] = {
        {Pill::Key::barStay, Pill::Default::barStay, 4, 60, 1, "s", "Massage bar stays",
         "If you don't touch it. It never goes while your pointer is on it."},
        {Pill::Key::askStay, Pill::Default::askStay, 2, 20, 1, "s", "\"Massage this\" stays",
         "The small prompt after you highlight words."},
        {Pill::Key::messageStay, Pill::Default::messageStay, 0.8, 8, 0.1, "s", "Messages stay",
         "The short notes on the pill, such as a word caught on screen or a saved copy."},
        {Pill::Key::dialWait, Pill::Default::dialWait, 0.2, 2, 0.1, "s", "Massage rewrites after",
         "How long it waits after your last dial tap. Shorter feels snappier; longer lets you set two or three dials "
         "first."},
        {Pill::Key::doneClose, Pill::Default::doneClose, 0.3, 5, 0.1, "s", "Close when done",
         "After every red word is sorted."},
        {Pill::Key::massageWords, Pill::Default::massageWords, 10, 150, 5, " words", "Offer Massage from",
         "Messages this many words or longer (or half that many seconds of talking)."},
    };
    for (const Row& r : rows) {
        Slider s{QString::fromLatin1(r.key), r.fallback, r.min, r.max, r.step, QString::fromUtf8(r.unit)};
        auto* control = new QWidget;
        auto* line = new QHBoxLayout(control);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        if (s.key == QLatin1String(Pill::Key::messageStay)) {
            showMe_ = new QPushButton(QStringLiteral("Show me"), control);
            showMe_->setFont(TextLook::font(11));
            connect(showMe_, &QPushButton::clicked, this, [] { emit AppNotices::shared().parlunePillPreview(); });
            line->addWidget(showMe_);
        }
        s.slider = new AccentSlider(control);
        s.slider->setFixedWidth(170);
        s.slider->setRange(0, int(std::lround((s.max - s.min) / s.step)));
        s.slider->setAccessibleName(QString::fromUtf8(r.title));
        line->addWidget(s.slider);
        s.value = PageBits::label(QString(), 12, QFont::DemiBold);
        // As wide as the longest value the slider can show, so the values line up whatever the font.
        QStringList values;
        for (double v = s.min; v <= s.max + s.step / 2; v += s.step) values << valueText(v, s.step, s.unit);
        s.value->setFixedWidth(TextLook::roomFor(s.value->font(), values, 70));
        s.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(s.value);
        const QString key = s.key;
        const double min = s.min, step = s.step;
        connect(s.slider, &QSlider::valueChanged, this, [this, key, min, step](int position) {
            if (writing_) return;
            // Stored to the step's own precision, so a slider set back onto a preset's value matches it exactly.
            const double v = step >= 1 ? min + position * step : std::round((min + position * step) * 10) / 10;
            Settings::shared().set(key, v);
        });
        s.row = new SetRow(QString::fromUtf8(r.title), QString::fromUtf8(r.detail), control);
        add(s.row);
        add(PageBits::rule());
        sliders_ << s;
    }

    add(header(this));
    struct Switch {
        const char* key;
        const char* title;
        const char* detail;
    };
    const Switch toggles[] = {
        {Pill::Key::alwaysShow, "Keep the pill on screen",
         "A small green pill sits at the bottom of your screen. Point at it to see it, click it and every tool fans "
         "out "
         "above it."},
        {Pill::Key::tapForTools, "Tap the talk key for tools",
         "One quick tap opens the pill into every tool: Proofread, Crux, Massage, Grab text, Screenshot, Ask meetings "
         "and more. Holding still talks; two taps is hands-free."},
        {Pill::Key::offerMassage, "Massage bar", ""},
        {Pill::Key::flagMisheard, "Misheard-word bubbles",
         "Red outlines on words that might be wrong, with what you probably said."},
        {Pill::Key::wordBubble, "New-word bubble", "When you use a word you're learning."},
        {Pill::Key::mirrorMessage, "Mirror score", "\"Mirror caught…\" after it spells an on-screen name for you."},
        {Pill::Key::closeOnClickAway, "Close when I click away",
         "The bar goes the moment you click anywhere else, even in the same box."},
        {Pill::Key::closeOnMoveOn, "Close when I move on",
         "The bar goes as soon as you send the message, click into another chat or switch apps."},
    };
    for (const Switch& t : toggles) {
        const QString key = QString::fromLatin1(t.key);
        auto* toggle = new SmallSwitch(Pill::on(key));
        toggle->setAccessibleName(QString::fromUtf8(t.title));
        connect(toggle, &QAbstractButton::toggled, this, [key](bool on) { Settings::shared().set(key, on); });
        auto* row = new SetRow(QString::fromUtf8(t.title), QString::fromUtf8(t.detail), toggle);
        if (key == QLatin1String(Pill::Key::offerMassage)) massageBar_ = row;
        switches_.append({key, toggle});
        add(row);
    }

    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        for (const Slider& s : sliders_)
            if (s.key == key) return refresh();
        for (const auto& [k, _] : switches_)
            if (k == key) return refresh();
        if (key == QLatin1String(Pill::Key::massageOn)) refresh();
    });
    refresh();
}

std::optional<QString> PillSection::current() const { return Pill::presetInForce(); }

QStringList PillSection::chips() const {
    QStringList out;
    for (QAbstractButton* c : chips_)
        if (c->isVisibleTo(chipRow_)) out << c->text();
    return out;
}

QAbstractButton* PillSection::chip(const QString& name) const {
    for (QAbstractButton* c : chips_)
        if (c->text() == name) return c;
    return nullptr;
}

SmallSwitch* PillSection::toggle(const QString& key) const {
    for (const auto& [k, s] : switches_)
        if (k == key) return s;
    return nullptr;
}

QString PillSection::massageBarDescription() const { return massageBar_->descriptionLabel()->text(); }

void PillSection::refresh() {
    writing_ = true;
    const std::optional<QString> inForce = current();
    for (QAbstractButton* c : chips_) {
        const bool custom = c == chips_.last();
        c->setChecked(custom || (inForce && *inForce == c->text()));
        if (custom) c->setVisible(!inForce);
    }
    for (const Slider& s : sliders_) {
        const double v = Pill::num(s.key, s.fallback);
        s.slider->setValue(int(std::lround((std::clamp(v, s.min, s.max) - s.min) / s.step)));
        s.value->setText(valueText(v, s.step, s.unit));
    }
    for (const auto& [key, toggle] : switches_) {
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(Pill::on(key));
    }
    // The last slider, "Offer Massage from", only matters while the Massage bar is offered.
    QWidget* words = sliders_.last().row;
    const bool offer = Pill::on(QString::fromLatin1(Pill::Key::offerMassage));
    words->setEnabled(offer);
    if (!words->graphicsEffect()) words->setGraphicsEffect(new QGraphicsOpacityEffect(words));
    static_cast<QGraphicsOpacityEffect*>(words->graphicsEffect())->setOpacity(offer ? 1.0 : 0.5);
    massageBar_->setDescription(Pill::massageOnStored() ? massageOnText : massageOffText);
    writing_ = false;
}
