#include "app/ui/Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Dialogs {
namespace {

std::function<bool(QDialog&)>& responder() {
    static std::function<bool(QDialog&)> fn;
    return fn;
}

// An alert-like dialog: message, informative text, the accessory, then the two buttons (first is the
// default).
QDialogButtonBox* frame(QDialog& dialog, const QString& message, const QString& info, QWidget* accessory,
                        const QString& ok, const QString& cancel) {
    dialog.setWindowTitle(message);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(message, &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* text = new QLabel(info, &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(accessory);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* save = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    save->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

bool run(QDialog& dialog) {
    if (responder()) return responder()(dialog);
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

std::optional<QString> fixCapture(const QString& text) {
    QDialog dialog;
    auto* field = new QPlainTextEdit(text, &dialog);
    field->setObjectName(QStringLiteral("fixText"));
    field->setFixedSize(380, 80);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame(dialog, QStringLiteral("Fix the last capture"),
          QStringLiteral("Correct a misheard word or name. Parlune remembers it, and the fixed text is copied."), field,
          QStringLiteral("Save fix"), QStringLiteral("Cancel"));
    field->setFocus();
    if (!run(dialog)) return std::nullopt;
    return field->toPlainText();
}

std::optional<Taught> teachWord() {
    QDialog dialog;
    auto* box = new QWidget(&dialog);
    box->setFixedSize(280, 56);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* word = new QLineEdit(box);
    word->setObjectName(QStringLiteral("word"));
    word->setPlaceholderText(QStringLiteral("Right spelling, e.g. Plumquist"));
    auto* heard = new QLineEdit(box);
    heard->setObjectName(QStringLiteral("heardAs"));
    heard->setPlaceholderText(QStringLiteral("It typed, e.g. plum quest"));
    for (QLineEdit* field : {word, heard}) {
        field->setFixedSize(280, 24);
        stack->addWidget(field);
    }
    frame(dialog, QStringLiteral("Teach a word"),
          QStringLiteral("The right spelling, and (optional) what it wrongly typed."), box, QStringLiteral("Save"),
          QStringLiteral("Cancel"));
    word->setFocus();
    if (!run(dialog)) return std::nullopt;
    return Taught{word->text(), heard->text()};
}

void setResponder(std::function<bool(QDialog&)> fn) { responder() = std::move(fn); }

}  // namespace Dialogs
