/*
 * Builds the settings form and the list of spoken phrases, and keeps both in step with a
 * SnippetStore. A click on Add or Remove does not touch the rows: it takes the store's items,
 * changes that copy and hands it back through setItems. The store's itemsChanged signal then leads
 * to refresh, which throws the old rows away and builds new ones, so the store stays the one
 * source of what is shown.
 */
#include "settings/ui/VoiceShortcutsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cleanup/SnippetStore.h"
#include "look/PageBits.h"

VoiceShortcutsSection::VoiceShortcutsSection(QWidget* parent) : VoiceShortcutsSection(SnippetStore::shared(), parent) {}

VoiceShortcutsSection::VoiceShortcutsSection(SnippetStore& store, QWidget* parent)
    : SetSection(QStringLiteral("Voice shortcuts"), parent), store_(store) {
    add(new SetRow(QStringLiteral("Say a phrase, get the text"),
                   QStringLiteral("Say \"my address\" and your whole address is typed. A phrase of two or more words "
                                  "works inside a sentence too.")));
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    add(list_);

    auto* form = new QWidget;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(16, 8, 16, 12);
    col->setSpacing(6);
    trigger_ = new QLineEdit(form);
    trigger_->setPlaceholderText(QStringLiteral("When I say, e.g. my address"));
    trigger_->setAccessibleName(QStringLiteral("When I say"));
    text_ = new QPlainTextEdit(form);
    text_->setPlaceholderText(QStringLiteral("Type this"));
    text_->setAccessibleName(QStringLiteral("Type this"));
    text_->setFixedHeight(60);
    // Tab moves on to the button instead of putting a tab character into the text.
    text_->setTabChangesFocus(true);
    add_ = new QPushButton(QStringLiteral("Add shortcut"), form);
    add_->setAutoDefault(false);
    col->addWidget(trigger_);
    col->addWidget(text_);
    col->addWidget(add_, 0, Qt::AlignRight);
    add(PageBits::rule());
    add(form);

    // Spaces alone count as empty, so a phrase of "  " leaves the button off.
    const auto ready = [this] {
        add_->setEnabled(!trigger_->text().trimmed().isEmpty() && !text_->toPlainText().trimmed().isEmpty());
    };
    connect(trigger_, &QLineEdit::textChanged, this, ready);
    connect(text_, &QPlainTextEdit::textChanged, this, ready);
    connect(add_, &QPushButton::clicked, this, [this] {
        Snippet s;
        // The phrase loses its outer spaces, while the text is kept just as typed, line breaks and
        // indents included.
        s.trigger = trigger_->text().trimmed();
        s.text = text_->toPlainText();
        QList<Snippet> items = store_.items();
        items.append(s);
        store_.setItems(items);
        // Clearing the fields fires textChanged, so the button goes off again by itself.
        trigger_->clear();
        text_->clear();
    });
    connect(&store_, &SnippetStore::itemsChanged, this, &VoiceShortcutsSection::refresh);
    // Neither signal has fired yet, so the button's state and the first rows are set by hand.
    ready();
    refresh();
}

QStringList VoiceShortcutsSection::rows() const {
    QStringList out;
    for (const Snippet& s : store_.items()) out << s.trigger + QStringLiteral(" → ") + s.text;
    return out;
}

void VoiceShortcutsSection::refresh() {
    for (QWidget* row : rows_) {
        // Deletion waits for the event loop; without hiding, the old rows would stay visible
        // beside the new ones until then.
        row->hide();
        row->deleteLater();  // a remove button of the old list may be what asked for this
    }
    rows_.clear();
    removes_.clear();
    for (const Snippet& s : store_.items()) {
        auto* remove = new QPushButton(QStringLiteral("Remove"));
        remove->setAutoDefault(false);
        // The id is captured by value because s is gone by the time of the click, and the items
        // are read afresh then, so changes made since the row was drawn are not lost.
        connect(remove, &QPushButton::clicked, this, [this, id = s.id] {
            QList<Snippet> items = store_.items();
            items.removeIf([&](const Snippet& x) { return x.id == id; });
            store_.setItems(items);
        });
        // Only the shown copy is put on one line; the stored text keeps its line breaks.
        QString shown = s.text;
        shown.replace(u'\n', u' ');
        auto* row = new SetRow(QStringLiteral("“") + s.trigger + QStringLiteral("”"), shown, remove);
        // Otherwise a label may take a phrase or text such as "<b>hi</b>" for markup and hide the
        // tags.
        row->titleLabel()->setTextFormat(Qt::PlainText);
        row->descriptionLabel()->setTextFormat(Qt::PlainText);
        listLayout_->addWidget(row);
        rows_ << row;
        removes_ << remove;
    }
}
