/*
 * Builds a settings section of labelled switches, plus a row with a Reset button, and keeps them
 * in step with the settings and two stores. The constructor makes the switch rows from a table,
 * wires them up and ends with refresh(), which reads the settings and stores again and updates the
 * switches, texts and enabled states. refresh() also runs when the section is shown, after Reset,
 * and when a setting behind one of the switches is reported changed. A flip by the user goes the
 * other way: the switch writes its setting straight away.
 */
#include "pill/ui/ContextSection.h"

#include <QLabel>
#include <QPushButton>

#include "core/Settings.h"
#include "correction/KeepStore.h"
#include "correction/MirrorStats.h"
#include "look/PageBits.h"
#include "look/SmallSwitch.h"
#include "pill/Pill.h"

QString ContextSection::mirrorDetail(int total, int streak) {
    QString out = QStringLiteral(
        "Reads the window you're talking into (the email, page or thread) so names on screen "
        "come out right. On this computer only, forgotten straight after. ");
    out += QString::number(total) + QStringLiteral(" words caught · ");
    // Widened before multiplying: in a plain int, ten points a word would overflow from
    // 214,748,365 words on.
    out += QString::number(qint64(total) * 10) + QStringLiteral(" points · ");
    out += MirrorStats::level(total);
    // Past the last threshold this part is left out. Were the next threshold 500, a total of 420
    // would give "80 more to" and the level that starts at 500.
    if (const auto next = MirrorStats::nextThreshold(total))
        out += QStringLiteral(" · ") + QString::number(*next - total) + QStringLiteral(" more to ") +
               MirrorStats::level(*next);
    if (streak >= 2) out += QStringLiteral(" · ") + QString::number(streak) + QStringLiteral("-day streak");
    return out;
}

QString ContextSection::keptLine(qsizetype entries) {
    // Two entries make one swap, so 6 entries read as 3; an odd entry is rounded away.
    return QString::number(entries / 2) + QStringLiteral(" word swaps you said no to won't be suggested again.");
}

ContextSection::ContextSection(QWidget* parent) : ContextSection(KeepStore::shared(), MirrorStats::shared(), parent) {}

ContextSection::ContextSection(KeepStore& kept, MirrorStats& mirror, QWidget* parent)
    : SetSection(QStringLiteral("What Parlune reads"), parent), kept_(kept), mirror_(mirror) {
    struct Row {
        const char* key;
        const char* title;
        const char* detail;
    };
    // Row order on screen is table order. The two Mirror keys must stay in the table, because
    // refresh() uses their rows without a null check. Mirror's detail is empty here since
    // refresh() writes it.
    const Row rows[] = {
        {Pill::Key::useBoxContext, "Read the box I'm typing in",
         "Uses what's already written before the cursor as context, so names and the topic come out right. Read on "
         "this computer only; never password boxes."},
        {Pill::Key::mirrorOn, "Mirror", ""},
        {Pill::Key::mirrorVisual, "Show the scan pulse",
         "The blue radar from the pill and the glow round the page while Mirror reads it. Off: Mirror still helps, "
         "quietly."},
        {Pill::Key::offerOnHighlight, "Offer Massage when I highlight",
         "Highlight 8 or more words you've written and a small \"Massage this\" appears, so you can change the tone "
         "right there."},
    };
    for (const Row& r : rows) {
        const QString key = QString::fromLatin1(r.key);
        auto* toggle = new SmallSwitch(Pill::on(key));
        toggle->setAccessibleName(QString::fromUtf8(r.title));
        connect(toggle, &QAbstractButton::toggled, this, [key](bool on) { Settings::shared().set(key, on); });
        auto* row = new SetRow(QString::fromUtf8(r.title), QString::fromUtf8(r.detail), toggle);
        if (key == QLatin1String(Pill::Key::mirrorOn)) mirrorRow_ = row;
        // No switch is recorded yet on the first pass, so the rule goes between rows and not above
        // the first.
        if (!switches_.isEmpty()) add(PageBits::rule());
        add(row);
        switches_.append({key, toggle});
    }
    reset_ = new QPushButton(QStringLiteral("Reset"));
    connect(reset_, &QPushButton::clicked, this, [this] {
        kept_.reset();
        refresh();
    });
    keptRow_ = new SetRow(QStringLiteral("Words you've kept"), QString(), reset_);
    add(PageBits::rule());
    add(keptRow_);

    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        for (const auto& [k, _] : switches_)
            if (k == key) return refresh();
    });
    // Must come last: it uses both kept rows and the Reset button.
    refresh();
}

SmallSwitch* ContextSection::toggle(const QString& key) const {
    for (const auto& [k, s] : switches_)
        if (k == key) return s;
    return nullptr;
}

QString ContextSection::mirrorText() const { return mirrorRow_->descriptionLabel()->text(); }
QString ContextSection::keptText() const { return keptRow_->descriptionLabel()->text(); }

// The section connects to no signal from the stores, so new counts are picked up here.
void ContextSection::showEvent(QShowEvent* event) {
    refresh();
    SetSection::showEvent(event);
}

void ContextSection::refresh() {
    for (const auto& [key, toggle] : switches_) {
        // Without the blocker, setChecked() would emit toggled and write the value just read back
        // to the settings.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(Pill::on(key));
    }
    // The pulse keeps its own value while the Mirror is off; it only cannot be changed.
    toggle(QString::fromLatin1(Pill::Key::mirrorVisual))
        ->setEnabled(Pill::on(QString::fromLatin1(Pill::Key::mirrorOn)));
    mirrorRow_->setDescription(mirrorDetail(mirror_.data().total, mirror_.streak()));
    keptRow_->setDescription(keptLine(kept_.pairs().size()));
    reset_->setEnabled(!kept_.pairs().isEmpty());
}
