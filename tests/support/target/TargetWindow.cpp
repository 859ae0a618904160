#include "TargetWindow.h"

#include <unistd.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cstdio>

// A text box that counts the pastes and copies it performs, so a test can tell "the paste arrived"
// from "the text changed some other way".
class TargetBox : public QPlainTextEdit {
public:
    int pasted = 0;
    int copied = 0;
    int shortcuts = 0;  // copy and paste shortcuts received, whether or not they did anything
    std::function<void()> onChange;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool shortcut = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste);
        QPlainTextEdit::keyPressEvent(event);
        if (shortcut) {
            ++shortcuts;
            if (onChange) onChange();
        }
    }
    void insertFromMimeData(const QMimeData* source) override {
        // Qt 6.4 takes the first of the pasted formats without asking whether there is one, and a
        // clipboard whose owner has gone (a program that quit before it put the clipboard back) has
        // none: the box would crash. The X clipboard also asks its owner again at every read, so the
        // box pastes the text read once; a paste of nothing is none.
        if (!source || !source->hasText()) return;
        QMimeData text;
        text.setText(source->text());
        ++pasted;
        QPlainTextEdit::insertFromMimeData(&text);
        if (onChange) onChange();
    }
    QMimeData* createMimeDataFromSelection() const override {
        const_cast<TargetBox*>(this)->copied++;
        if (onChange) QMetaObject::invokeMethod(const_cast<TargetBox*>(this), onChange, Qt::QueuedConnection);
        return QPlainTextEdit::createMimeDataFromSelection();
    }
};

TargetWindow::TargetWindow() {
    setWindowTitle(QStringLiteral("Target"));
    box_ = new TargetBox;
    box_->setObjectName(QStringLiteral("box"));
    box_->setAccessibleName(QStringLiteral("Text box"));
    button_ = new QPushButton(QStringLiteral("Press"));
    button_->setObjectName(QStringLiteral("button"));
    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("password"));
    password_->setAccessibleName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box_);
    layout->addWidget(button_);
    layout->addWidget(password_);
    resize(480, 360);

    box_->onChange = [this] { report(); };
    connect(box_, &QPlainTextEdit::textChanged, this, &TargetWindow::report);
    connect(box_, &QPlainTextEdit::selectionChanged, this, &TargetWindow::report);
    connect(box_, &QPlainTextEdit::cursorPositionChanged, this, &TargetWindow::report);
    connect(password_, &QLineEdit::textChanged, this, &TargetWindow::report);
    connect(qApp, &QApplication::focusChanged, this, &TargetWindow::report);

    input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, &TargetWindow::readCommands);
}

bool TargetWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) report();
    return handled;
}

QString TargetWindow::focusName() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus == box_) return QStringLiteral("box");
    if (focus == button_) return QStringLiteral("button");
    if (focus == password_) return QStringLiteral("password");
    return QStringLiteral("none");
}

void TargetWindow::report() {
    const QTextCursor cursor = box_->textCursor();
    QJsonObject state{{QStringLiteral("box"), box_->toPlainText()},
                      {QStringLiteral("password"), password_->text()},
                      {QStringLiteral("focus"), focusName()},
                      {QStringLiteral("selection"), QJsonArray{cursor.selectionStart(), cursor.selectionEnd()}},
                      {QStringLiteral("active"), isActiveWindow()},
                      {QStringLiteral("pasted"), box_->pasted},
                      {QStringLiteral("copied"), box_->copied},
                      {QStringLiteral("shortcuts"), box_->shortcuts}};
    if (state == last_) return;
    last_ = state;
    const QByteArray line = "state " + QJsonDocument(state).toJson(QJsonDocument::Compact) + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fflush(stdout);
}

void TargetWindow::readCommands() {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {  // the test went away
        input_->setEnabled(false);
        QApplication::quit();
        return;
    }
    pending_.append(buffer, int(got));
    for (int end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        command(line);
    }
}

void TargetWindow::command(const QString& line) {
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("focus")) {
        QWidget* target = rest == QLatin1String("button")     ? static_cast<QWidget*>(button_)
                          : rest == QLatin1String("password") ? static_cast<QWidget*>(password_)
                                                              : static_cast<QWidget*>(box_);
        target->setFocus(Qt::OtherFocusReason);
    } else if (verb == QLatin1String("set")) {
        const QString field = rest.section(QLatin1Char(' '), 0, 0);
        const QJsonDocument json = QJsonDocument::fromJson("[" + rest.section(QLatin1Char(' '), 1).toUtf8() + "]");
        const QString text = json.array().at(0).toString();
        if (field == QLatin1String("password"))
            password_->setText(text);
        else
            box_->setPlainText(text);
    } else if (verb == QLatin1String("select")) {
        QTextCursor cursor = box_->textCursor();
        cursor.setPosition(rest.section(QLatin1Char(' '), 0, 0).toInt());
        cursor.setPosition(rest.section(QLatin1Char(' '), 1, 1).toInt(), QTextCursor::KeepAnchor);
        box_->setTextCursor(cursor);
    } else if (verb == QLatin1String("activate")) {
        raise();
        activateWindow();
    } else if (verb == QLatin1String("second")) {
        if (!second_) {
            second_ = std::make_unique<QWidget>();
            second_->setWindowTitle(QStringLiteral("Target second"));
            auto* layout = new QVBoxLayout(second_.get());
            layout->addWidget(new QPlainTextEdit);
            second_->resize(320, 240);
            second_->move(600, 300);
        }
        if (rest == QLatin1String("hide")) {
            second_->hide();
        } else {
            second_->show();
            second_->raise();
            second_->activateWindow();
        }
    } else if (verb == QLatin1String("crowd")) {
        delete crowd_;
        crowd_ = nullptr;
        const int groups = rest.section(QLatin1Char(' '), 0, 0).toInt();
        const int each = rest.section(QLatin1Char(' '), 1, 1).toInt();
        if (groups > 0 && each > 0) {
            // Out of the layout and one pixel big: the crowd is there for accessibility, not for the eye.
            crowd_ = new QWidget(this);
            crowd_->setGeometry(0, 0, 1, 1);
            for (int g = 0; g < groups; ++g) {
                auto* group = new QWidget(crowd_);
                for (int i = 0; i < each; ++i) new QLabel(QStringLiteral("row %1").arg(g * each + i), group);
            }
            crowd_->show();
        }
    } else if (verb == QLatin1String("quit")) {
        QApplication::quit();
        return;
    }
    last_ = {};  // every command is answered with a state line, changed or not
    report();
}
