#include "settings/ui/AppTonesSection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cleanup/AppToneStore.h"
#include "cleanup/Tone.h"
#include "look/PageBits.h"

namespace {
const QString sweepOnly = QStringLiteral("Sweep only (no Massage)");

QString blendName(const QString& tones) { return tones.isEmpty() ? sweepOnly : Tone::label(tones); }
}  // namespace

AppTonesSection::AppTonesSection(QWidget* parent) : AppTonesSection(AppToneStore::shared(), parent) {}

AppTonesSection::AppTonesSection(AppToneStore& store, QWidget* parent)
    : SetSection(QStringLiteral("Tones per app"), parent), store_(store) {
    add(new SetRow(QStringLiteral("A tone for each app"),
                   QStringLiteral("Formal in your email, casual in chat, or no Massage at all in one app. An app "
                                  "listed here keeps its own tone whatever the Massage switch says.")));
    auto* list = new QWidget;
    listLayout_ = new QVBoxLayout(list);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    add(list);

    auto* form = new QWidget;
    auto* row = new QHBoxLayout(form);
    row->setContentsMargins(16, 8, 16, 12);
    row->setSpacing(8);
    appId_ = new QLineEdit(form);
    appId_->setPlaceholderText(QStringLiteral("App id, e.g. thunderbird"));
    appId_->setAccessibleName(QStringLiteral("App id"));
    name_ = new QLineEdit(form);
    name_->setPlaceholderText(QStringLiteral("Name (optional)"));
    name_->setAccessibleName(QStringLiteral("Name"));
    tone_ = new QComboBox(form);
    tone_->setAccessibleName(QStringLiteral("Tone"));
    tone_->addItem(sweepOnly, QString());
    for (Tone t : Tone::allCases()) tone_->addItem(t.label(), t.rawValue());
    add_ = new QPushButton(QStringLiteral("Add"), form);
    add_->setAutoDefault(false);
    row->addWidget(appId_, 1);
    row->addWidget(name_, 1);
    row->addWidget(tone_);
    row->addWidget(add_);
    add(PageBits::rule());
    add(form);

    connect(appId_, &QLineEdit::textChanged, this, [this] { add_->setEnabled(!appId_->text().trimmed().isEmpty()); });
    connect(add_, &QPushButton::clicked, this, [this] {
        const QString id = appId_->text().trimmed();
        const QString name = name_->text().trimmed();
        store_.set(id, name.isEmpty() ? id : name, tone_->currentData().toString());
        appId_->clear();
        name_->clear();
    });
    connect(&store_, &AppToneStore::itemsChanged, this, &AppTonesSection::refresh);
    add_->setEnabled(false);
    refresh();
}

QStringList AppTonesSection::rows() const {
    QStringList out;
    for (const AppTone& t : store_.items()) out << t.name + QStringLiteral(": ") + blendName(t.tones);
    return out;
}

void AppTonesSection::refresh() {
    for (QWidget* row : rows_) {
        row->hide();
        row->deleteLater();  // a remove button of the old list may be what asked for this
    }
    rows_.clear();
    removes_.clear();
    for (const AppTone& t : store_.items()) {
        auto* remove = new QPushButton(QStringLiteral("Remove"));
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [this, id = t.bundleID] { store_.remove(id); });
        auto* row = new SetRow(t.name, t.bundleID + QStringLiteral(" · ") + blendName(t.tones), remove);
        row->titleLabel()->setTextFormat(Qt::PlainText);
        row->descriptionLabel()->setTextFormat(Qt::PlainText);
        listLayout_->addWidget(row);
        rows_ << row;
        removes_ << remove;
    }
}
