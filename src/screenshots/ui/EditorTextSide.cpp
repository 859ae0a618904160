/*
 * Builds a fixed-width column from one EditorModel: the picture's words above, the editable note
 * and the size below. refresh rebuilds the words and the size from the current shot and can be
 * called again; the constructor calls it last, since it needs the widgets made before. The note is
 * filled once, in the constructor. Its edits go straight into the model's shot, and saveNote
 * follows on Return or when the panel hides.
 */
#include "screenshots/ui/EditorTextSide.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/RichCopy.h"
#include "look/SectionHead.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "screenshots/EditorModel.h"

EditorTextSide::EditorTextSide(EditorModel& model, QWidget* parent) : QWidget(parent), m_(model) {
    setFixedWidth(280);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::sidebar().resolve());
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(new SectionHead(QStringLiteral("Text in this picture"), std::nullopt, nullptr, this));
    words_ = new QWidget(this);
    // Constructing the layout with words_ as parent installs it there; refresh reaches it through
    // words_->layout().
    new QVBoxLayout(words_);
    words_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(words_, 1);
    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rp = rule->palette();
    rp.setColor(QPalette::Window, Theme::line().resolve());
    rule->setPalette(rp);
    column->addWidget(rule);
    column->addWidget(new SectionHead(QStringLiteral("Note"), std::nullopt, nullptr, this));
    note_ = new QPlainTextEdit(this);
    note_->setObjectName(QStringLiteral("note"));
    note_->setPlaceholderText(QStringLiteral("Add a note (searchable)"));
    // Set before textChanged is connected, so loading the note does not count as an edit.
    note_->setPlainText(m_.shot().note);
    const int line = note_->fontMetrics().lineSpacing();
    // Room for two to five lines: with a line spacing of 16 pixels the height stays between 44 and
    // 92.
    note_->setMinimumHeight(2 * line + 12);
    note_->setMaximumHeight(5 * line + 12);
    note_->installEventFilter(this);
    connect(note_, &QPlainTextEdit::textChanged, this, [this] { m_.editableShot().note = note_->toPlainText(); });
    column->addWidget(note_);
    size_ = new QLabel(this);
    size_->setFont(TextLook::font(11));
    TextLook::setColor(size_, TextLook::secondary(size_));
    column->addWidget(size_);
    column->addStretch(0);
    refresh();
}

void EditorTextSide::refresh() {
    const Shot& shot = m_.shot();
    size_->setText(QString::number(shot.width) + QStringLiteral(" × ") + QString::number(shot.height) +
                   QStringLiteral(" pixels"));
    QLayout* layout = words_->layout();
    // takeAt gives up the item but does not delete its widget, so both are deleted here; otherwise
    // the old words would stay visible beneath the new ones. The widgets go at once, so refresh
    // must not run from a signal of one of them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (shot.text.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No words found. Reading happens just after each screenshot."), words_);
        none->setObjectName(QStringLiteral("noWords"));
        none->setWordWrap(true);
        none->setFont(TextLook::font(12));
        TextLook::setColor(none, TextLook::secondary(none));
        layout->addWidget(none);
        return;
    }
    auto* text = new QPlainTextEdit(shot.text, words_);
    text->setObjectName(QStringLiteral("words"));
    text->setReadOnly(true);
    text->setFont(TextLook::font(13));
    layout->addWidget(text);
    auto* copy = new QPushButton(Symbol::icon(QStringLiteral("edit-copy-symbolic")),
                                 QStringLiteral("Copy all the text"), words_);
    copy->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 4px "
                                       "12px; }")
                            .arg(Theme::accent().resolve().name()));
    // Copied by value, so the button keeps the words shown beside it even if the model's shot
    // changes later.
    const QString words = shot.text;
    connect(copy, &QPushButton::clicked, this, [words] { RichCopy::copy(words); });
    layout->addWidget(copy);
}

void EditorTextSide::hideEvent(QHideEvent* event) {
    m_.saveNote();  // a note typed without Return is kept
    QWidget::hideEvent(event);
}

bool EditorTextSide::eventFilter(QObject* watched, QEvent* event) {
    if (watched == note_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift with Return still reaches the field and starts a new line. Without Shift the key
        // is swallowed, so saving leaves no line break in the note.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            m_.saveNote();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
