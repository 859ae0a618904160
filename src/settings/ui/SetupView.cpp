#include "settings/ui/SetupView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/LiveState.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "input/TalkKey.h"
#include "look/TextLook.h"
#include "settings/ui/SetupPages.h"
#include "settings/ui/SetupTour.h"

QString SetupView::talkName() {
    QString raw = Settings::shared().string(QStringLiteral("hotkey"));
    if (raw.isEmpty()) raw = QStringLiteral("shiftCommand");
    return TalkKey(raw).name();
}

SetupView::SetupView(std::function<void()> finish, int start, LiveState* live, QWidget* parent)
    : QWidget(parent), finish_(std::move(finish)) {
    LiveState& state = live ? *live : LiveState::shared();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    if (Session::talkByCommand()) {
        // Said before the first page: the pages below speak of a talk key this session cannot have.
        auto* note = new QLabel(QStringLiteral("<b>") + Session::waylandNote().toHtmlEscaped() +
                                    QStringLiteral("</b><br>") + Session::waylandWorks().toHtmlEscaped(),
                                this);
        note->setObjectName(QStringLiteral("waylandNote"));
        note->setWordWrap(true);
        note->setContentsMargins(40, 16, 40, 0);
        column->addWidget(note);
    }
    stack_ = new QStackedWidget(this);
    stack_->addWidget(SetupPage::plain(
        QStringLiteral("Welcome to Parlune"),
        QStringLiteral("Hold your talk key, speak, and let go: Parlune writes up what you said and types it into "
                       "the box you're in. Your voice and your words never leave this computer."),
        stack_));
    auto* mic = new PermissionPage(PermissionPage::microphone, state, stack_);
    connect(mic, &PermissionPage::ask, this, &SetupView::askMic);
    stack_->addWidget(mic);
    auto* typing = new PermissionPage(PermissionPage::typing, state, stack_);
    connect(typing, &PermissionPage::ask, this, &SetupView::askAX);
    stack_->addWidget(typing);
    stack_->addWidget(new ModelPage(stack_));
    stack_->addWidget(new TryItPage(stack_));
    stack_->addWidget(new PillPage(stack_));
    stack_->addWidget(SetupPage::plain(
        QStringLiteral("You're all set"),
        Session::talkByCommand()
            ? QStringLiteral("Press the key you bound to parlune --talk (or click Talk on Home), speak, and press "
                             "again: your words are kept and copied. Parlune stays in the tray; its main window "
                             "keeps everything you said and your settings.")
            : QStringLiteral("Hold ") + talkName() +
                  QStringLiteral(" in any app, speak, and let go. Parlune stays in the tray; its main window keeps "
                                 "everything you said and your settings."),
        stack_));
    column->addWidget(stack_, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(40, 0, 40, 0);
    back_ = new QPushButton(QStringLiteral("Back"), this);
    // Hidden on the first page without moving the dots.
    QSizePolicy keep = back_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    back_->setSizePolicy(keep);
    dots_ = new QLabel(this);
    dots_->setFont(TextLook::font(10));
    dots_->setAlignment(Qt::AlignCenter);
    next_ = new QPushButton(this);
    next_->setDefault(true);
    footer->addWidget(back_);
    footer->addWidget(dots_, 1);
    footer->addWidget(next_);
    column->addLayout(footer);

    connect(back_, &QPushButton::clicked, this, [this] { setPage(page() - 1); });
    connect(next_, &QPushButton::clicked, this, &SetupView::goNext);
    setPage(start);
}

int SetupView::page() const { return stack_->currentIndex(); }

QWidget* SetupView::pageWidget(int page) const { return stack_->widget(page); }

void SetupView::setPage(int page) {
    const int wanted = qBound(0, page, count - 1);
    const bool moved = wanted != stack_->currentIndex();
    stack_->setCurrentIndex(wanted);
    refresh();
    if (moved) emit pageChanged(wanted);
}

void SetupView::goNext() {
    // Leaving the pill page, or finishing, ends a tour the user started there.
    if (page() == pill || page() == done) SetupTour::stop();
    if (page() == done) {
        if (finish_) finish_();
        return;
    }
    setPage(page() + 1);
}

void SetupView::refresh() {
    const int current = page();
    back_->setVisible(current > 0);
    next_->setText(current == done ? QStringLiteral("Start talking") : QStringLiteral("Next"));
    QString dots;
    for (int i = 0; i < count; ++i) dots += (i == current ? QStringLiteral("●") : QStringLiteral("○"));
    dots_->setText(dots);
}
