/*
 * Shows what the privacy ledger has counted and lets the user set how long recordings are kept and
 * how the calendar is read. The controls write straight to Settings; the ledger's and Settings'
 * changed signals then bring refresh(), which fills each label and control from the stored state.
 * Because refresh() also runs while the user is at work here, it must neither set off the
 * controls' own handlers nor overwrite a field being typed in.
 */
#include "settings/ui/PrivacySection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "look/PageBits.h"
#include "look/SmallSwitch.h"
#include "look/TextLook.h"
#include "meetings/AudioRetention.h"
#include "model/PrivacyLedger.h"

namespace {
// Used both to store the choice and to recognise its change signal, so the two can't drift apart.
const QString retentionKey = QStringLiteral("audioRetention");

QString retentionTitle(AudioRetention r) {
    switch (r) {
        case AudioRetention::forever_:
            return QStringLiteral("Keep recordings");
        case AudioRetention::days30:
            return QStringLiteral("30 days");
        case AudioRetention::days7:
            return QStringLiteral("7 days");
        case AudioRetention::none:
            return QStringLiteral("Don't keep them");
    }
    // Reached only by a value outside the four cases, which then gets an empty title.
    return {};
}

// One figure: the number large, what it counts under it.
QWidget* figure(QLabel*& value, const QString& what, QWidget* parent) {
    // The number's label goes back to the caller through value, empty for now, so that refresh()
    // can fill it later; the caption never changes and isn't handed out.
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    value = PageBits::label(QString(), 20, QFont::DemiBold);
    col->addWidget(value);
    col->addWidget(PageBits::label(what, 11, QFont::Normal, PageBits::Tone::secondary, true));
    return box;
}
}  // namespace

QString PrivacySection::text(qint64 downloadBytes) {
    QString download = QStringLiteral("the one-time model download");
    // Zero or a negative count leaves the size and its brackets out, so the sentence still reads
    // properly before anything was downloaded.
    if (downloadBytes >= 1)
        download += QStringLiteral(" (") + AudioRetention::byteCount(downloadBytes) + QStringLiteral(")");
    return QStringLiteral(
               "Your voice is transcribed and your words are tidied on this computer. Nothing you say or "
               "write is sent anywhere. The only thing Parlune fetches is ") +
           download + QStringLiteral(", and it sends nothing of yours to get it.");
}

PrivacySection::PrivacySection(QWidget* parent) : SetSection(QStringLiteral("Privacy"), parent) {
    auto* top = new QWidget;
    auto* col = new QVBoxLayout(top);
    col->setContentsMargins(16, 14, 16, 12);
    col->setSpacing(10);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(24);
    QLabel* jobs = nullptr;
    QLabel* local = nullptr;
    QLabel* online = nullptr;
    figures->addWidget(figure(jobs, QStringLiteral("AI jobs done on this computer"), top));
    figures->addWidget(figure(local, QStringLiteral("of text handled locally"), top));
    figures->addWidget(figure(online, QStringLiteral("of your words, voice or text sent online"), top));
    figures->addStretch(1);
    // The order matters: refresh() writes to these by index, and figures() returns their texts in
    // the same order.
    figures_ = {jobs, local, online};
    col->addLayout(figures);
    text_ = PageBits::label(QString(), 12, QFont::Normal, PageBits::Tone::secondary, true);
    col->addWidget(text_);
    add(top);
    add(PageBits::rule());

    retention_ = new QComboBox;
    retention_->setAccessibleName(QStringLiteral("Keep recordings"));
    // The raw value travels as item data and is what gets stored and looked up again, so a title
    // can be reworded without touching saved settings.
    for (AudioRetention r : AudioRetention::allCases()) retention_->addItem(retentionTitle(r), r.rawValue());
    // activated comes only from a choice by the user, so the setCurrentIndex() in refresh()
    // neither stores anything nor starts a sweep.
    connect(retention_, &QComboBox::activated, this, [this](int index) {
        // Stored before the sweep, because sweep() is given no argument and the new choice reaches
        // it only through the settings.
        Settings::shared().set(retentionKey, retention_->itemData(index).toString());
        AudioRetention::sweep();  // a shorter time takes effect now, not at the next sweep
        // Runs after the sweep so that the space shown in the row is measured once old recordings
        // have been dealt with.
        refresh();
    });
    // The description starts empty; refresh() writes it, since it includes the space in use.
    retentionRow_ = new SetRow(QStringLiteral("Recordings"), QString(), retention_);
    add(retentionRow_);
    add(PageBits::rule());

    auto* calendarControls = new QWidget;
    auto* cal = new QHBoxLayout(calendarControls);
    cal->setContentsMargins(0, 0, 0, 0);
    cal->setSpacing(10);
    calendarFile_ = new QLineEdit(calendarControls);
    calendarFile_->setPlaceholderText(QStringLiteral("Calendar file (.ics)"));
    // Narrower on a small window rather than wider than the page.
    calendarFile_->setMinimumWidth(120);
    calendarFile_->setMaximumWidth(220);
    calendarFile_->setAccessibleName(QStringLiteral("Calendar file"));
    // editingFinished comes on Return or when the field loses focus, so a half-typed path isn't
    // stored at every key press.
    connect(calendarFile_, &QLineEdit::editingFinished, this,
            [this] { Settings::shared().set(QStringLiteral("calendarFile"), calendarFile_->text().trimmed()); });
    calendarEmail_ = new QLineEdit(calendarControls);
    calendarEmail_->setPlaceholderText(QStringLiteral("Your email there"));
    calendarEmail_->setMinimumWidth(100);
    calendarEmail_->setMaximumWidth(160);
    calendarEmail_->setAccessibleName(QStringLiteral("Your email in the calendar"));
    connect(calendarEmail_, &QLineEdit::editingFinished, this,
            [this] { Settings::shared().set(QStringLiteral("calendarEmail"), calendarEmail_->text().trimmed()); });
    calendar_ = new SmallSwitch(false, calendarControls);
    calendar_->setAccessibleName(QStringLiteral("Names from my calendar"));
    connect(calendar_, &QAbstractButton::toggled, this,
            [](bool on) { Settings::shared().set(QStringLiteral("useCalendar"), on); });
    cal->addWidget(calendarFile_);
    cal->addWidget(calendarEmail_);
    cal->addWidget(calendar_);
    add(new SetRow(QStringLiteral("Names from my calendar"),
                   QStringLiteral("Reads who is in the meeting you're in from your calendar file, so their names come "
                                  "out right. Your own address tells which one is you. Read on this computer only."),
                   calendarControls));

    connect(&PrivacyLedger::shared(), &PrivacyLedger::changed, this, &PrivacySection::refresh);
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        // Only the keys shown here matter. Other settings are ignored, which also spares measuring
        // the recordings again for each unrelated change.
        if (key == retentionKey || key == QLatin1String("useCalendar") || key == QLatin1String("calendarFile") ||
            key == QLatin1String("calendarEmail"))
            refresh();
    });
    // The labels, the retention choice and the calendar controls were built without their stored
    // values; this first call supplies them.
    refresh();
}

QStringList PrivacySection::figures() const {
    QStringList out;
    for (QLabel* l : figures_) out << l->text();
    return out;
}

QString PrivacySection::privacyText() const { return text_->text(); }
QString PrivacySection::usageText() const { return retentionRow_->descriptionLabel()->text(); }

void PrivacySection::refresh() {
    const PrivacyLedger& ledger = PrivacyLedger::shared();
    figures_[0]->setText(QString::number(ledger.localRequests()));
    figures_[1]->setText(AudioRetention::byteCount(ledger.localBytes()));
    figures_[2]->setText(QStringLiteral("0 bytes"));
    text_->setText(text(ledger.downloadBytes()));
    // The lookup goes by raw value, not by position, so the order of the items is free to change.
    retention_->setCurrentIndex(retention_->findData(AudioRetention::current().rawValue()));
    retentionRow_->setDescription(
        QStringLiteral("How long your dictation and meeting recordings are kept. They take ") +
        AudioRetention::byteCount(AudioRetention::usage()) + QStringLiteral(" now."));
    {
        // setChecked() would otherwise emit toggled, whose handler writes the setting that was
        // just read. The braces end the blocking as soon as the switch is set.
        const QSignalBlocker quiet(calendar_);
        calendar_->setChecked(Settings::shared().boolean(QStringLiteral("useCalendar"), false));
    }
    // A ledger change can bring refresh() at any moment, and setText() would then replace a path
    // the user is still typing. A field with focus is left alone, and its own text is stored when
    // editing finishes. No signal blocker is needed, since setText() doesn't emit editingFinished.
    if (!calendarFile_->hasFocus()) calendarFile_->setText(Settings::shared().string(QStringLiteral("calendarFile")));
    if (!calendarEmail_->hasFocus())
        calendarEmail_->setText(Settings::shared().string(QStringLiteral("calendarEmail")));
}
