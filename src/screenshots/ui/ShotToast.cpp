/*
 * Shows the capture toast, one reused window whose content is made anew for each message. message,
 * shot and text fill model_ and call present, which rebuilds the content from it, sizes and places
 * the card, shows it and starts the timer. The timer, the close button and the action buttons all
 * end the toast through dismiss, which then shows the first message left waiting by after. The
 * window has to be laid out before it is placed, since its position and outline come from its
 * size.
 */
#include "screenshots/ui/ShotToast.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Files.h"
#include "core/Log.h"
#include "nav/ShotsNav.h"
#include "input/ui/PanelWindow.h"
#include "look/OnScreen.h"
#include "look/Symbol.h"
#include "look/Theme.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotExportDialog.h"
#include "screenshots/ui/ShotHooks.h"

namespace {
constexpr int kWidth = 380;

// The larger of the two scale factors wins, so the picture covers the frame and the excess is cut
// evenly: 1920 by 1080 for a frame of 112 by 76 becomes 135 by 76, drawn from x = -11.5.
QPixmap rounded(const QImage& image, QSize size, double radius) {
    // Scaled to fill the frame, cut to it, with rounded corners.
    const QImage filled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap out(size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(), size), radius, radius);
    p.setClipPath(clip);
    p.drawImage(QPointF((size.width() - filled.width()) / 2.0, (size.height() - filled.height()) / 2.0), filled);
    p.setClipping(false);
    p.setPen(QPen(Theme::line().resolve(), 1));
    p.drawPath(clip);
    return out;
}

QPixmap symbol(const QString& name, int size, const QColor& colour) {
    QPixmap out(size, size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    Symbol::draw(p, name, QRect(0, 0, size, size), colour);
    return out;
}
}  // namespace

// Held by pointer so that no destructor runs at exit, when the application object a widget needs
// may be gone. The first call must come after that object is made.
ShotToast& ShotToast::shared() {
    static ShotToast* toast = new ShotToast;  // reused for every toast, never closed
    return *toast;
}

ShotToast::ShotToast() : QWidget(nullptr) {
    // The fix bar's kind of window: it takes the pointer, never the focus.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Translucency needs a compositor and has to be set before the window is first shown. Without
    // one, paintEvent fills the card opaque.
    if (PanelWindow::compositing()) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
    setWindowTitle(QStringLiteral("Parlune toast"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(14, 14, 14, 14);
    row_->setSpacing(12);
    // The window takes the size the layout asks for, so it grows and shrinks with its content.
    row_->setSizeConstraint(QLayout::SetFixedSize);
    resize(340, 120);
}

// Skipping empty parts keeps blanks at either end from counting: " one  two " gives 2, and empty
// text gives 0.
int ShotToast::countWords(const QString& words) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return int(words.split(blanks, Qt::SkipEmptyParts).size());
}

QString ShotToast::wordTitle(const QString& words) {
    const int n = countWords(words);
    return QString::number(n) + QStringLiteral(" word") + (n == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" copied");
}

// Replaces the toast showing now but leaves the waiting messages alone. It stays 12 seconds when
// it has the Settings button, 4 without.
void ShotToast::message(const QString& title, const std::optional<QString>& detail, bool openSettings) {
    model_ = {std::nullopt, title, detail, openSettings};
    present(openSettings ? 12 : 4);
}

void ShotToast::shot(const Shot& shot) {
    model_ = {shot, QStringLiteral("Copied · ready to paste"), QStringLiteral("Click the picture to open it big"),
              false};
    present(7);
}

// kept ends up as openable: when false, rebuild gives neither an Open button nor a clickable
// picture.
void ShotToast::text(const Shot& shot, bool kept) {
    model_ = {shot, wordTitle(shot.text), std::nullopt, false, kept};
    present(7);
}

// Waiting messages carry no time of their own; dismiss sends them through message, so each gets 4
// seconds.
void ShotToast::after(const QString& title, const std::optional<QString>& detail) {
    if (!isVisible()) return message(title, detail, false);
    next_.append({title, detail});
}

// Takes one waiting message at a time; showing it starts a new timer, whose end comes back here
// for the next.
void ShotToast::dismiss() {
    hideWork_.cancel();
    hide();
    if (next_.isEmpty()) return;
    const auto [title, detail] = next_.takeFirst();
    message(title, detail, false);
}

void ShotToast::rebuild() {
    if (content_) {
        row_->removeWidget(content_);
        delete content_;
    }
    // The old label went with the old content, and eventFilter compares against this pointer. It
    // stays null when no picture can be shown.
    picture_ = nullptr;
    content_ = new QWidget(this);
    // The picture, the words and the close button on top; the buttons below across the whole card, so
    // none is squeezed beside the picture.
    auto* outer = new QVBoxLayout(content_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // row_ has margins of 14 on both sides, so 352 here makes a card 380 wide. The fixed width
    // also lets the wrapping labels work out their height.
    content_->setFixedWidth(kWidth - 28);

    const bool isText = model_.shot && model_.shot->kind == QLatin1String("text");
    const bool openable = model_.shot && model_.openable;
    // Stays empty for a plain message, and also when the shot's file gives no path or can't be
    // decoded; the symbol is shown then.
    std::optional<QImage> image;
    if (model_.shot)
        if (auto path = Files::inside(Paths::shots(), model_.shot->file, QStringLiteral("screenshot"))) {
            QImage loaded(*path);
            if (!loaded.isNull()) image = loaded;
        }
    if (image) {
        picture_ = new QLabel(content_);
        picture_->setObjectName(QStringLiteral("picture"));
        picture_->setPixmap(rounded(*image, isText ? QSize(64, 64) : QSize(112, 76), 8));
        if (openable) {
            picture_->setCursor(Qt::PointingHandCursor);
            picture_->setToolTip(QStringLiteral("Open it big"));
            // A QLabel has no click signal of its own, so eventFilter catches the mouse release.
            picture_->installEventFilter(this);
        }
        row->addWidget(picture_, 0, Qt::AlignTop);
    } else {
        auto* icon = new QLabel(content_);
        icon->setObjectName(QStringLiteral("symbol"));
        const QString name = model_.openSettings ? QStringLiteral("dialog-warning-symbolic")
                                                 : QStringLiteral("edit-select-all-symbolic");
        icon->setProperty("symbol", model_.openSettings ? "exclamationmark.triangle" : "text.viewfinder");
        icon->setPixmap(symbol(name, 22, Theme::accent().resolve()));
        icon->setFixedWidth(30);
        row->addWidget(icon, 0, Qt::AlignTop);
    }

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* title = new QLabel(model_.title, content_);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setPointSizeF(13);
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    column->addWidget(title);
    auto secondary = [this](const QString& text, const char* name) {
        auto* label = new QLabel(text, content_);
        label->setObjectName(QLatin1String(name));
        QFont f = label->font();
        f.setPointSizeF(12);
        label->setFont(f);
        label->setWordWrap(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
        label->setPalette(pal);
        return label;
    };
    if (isText) {
        // At most three lines of the words read.
        QStringList lines = model_.shot->text.split(QLatin1Char('\n'));
        auto* words = secondary(lines.mid(0, 3).join(QLatin1Char('\n')), "words");
        // secondary turns wrapping on; left on, a long line would take more than one row and break
        // the limit of three.
        words->setWordWrap(false);
        column->addWidget(words);
    }
    if (model_.detail) column->addWidget(secondary(*model_.detail, "detail"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto button = [&](const QString& text, std::function<void()> act) {
        auto* b = new QPushButton(text, content_);
        b->setFocusPolicy(Qt::NoFocus);
        QFont f = b->font();
        f.setPointSizeF(11);
        b->setFont(f);
        connect(b, &QPushButton::clicked, this, [this, act] {
            dismiss();
            act();
        });
        buttons->addWidget(b);
    };
    if (model_.shot) {
        const Shot shot = *model_.shot;
        if (openable)
            button(isText ? QStringLiteral("Open") : QStringLiteral("Open big"),
                   [shot] { ShotHooks::openEditor(shot); });
        if (!isText) button(QStringLiteral("Save as JPEG…"), [shot] { ShotExport::save(shot); });
        button(QStringLiteral("Show all"), [] { ShotsNav::open(std::nullopt); });
    }
    if (model_.openSettings)
        button(QStringLiteral("Open Settings"), [] {
            // X11 has no screen-capture permission to grant; nothing to open.
            slog(QStringLiteral("screenshot: no desktop setting for screen capture to open"));
        });
    buttons->addStretch(1);
    row->addLayout(column, 1);

    auto* close = new QToolButton(content_);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setIcon(
        QIcon(symbol(QStringLiteral("window-close-symbolic"), 10, palette().color(QPalette::PlaceholderText))));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &ShotToast::dismiss);
    row->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(buttons);
    row_->addWidget(content_);
}

bool ShotToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture_ && event->type() == QEvent::MouseButtonRelease && model_.shot) {
        // Copied first: dismiss may bring up a waiting message and so replace model_.
        const Shot shot = *model_.shot;
        dismiss();
        ShotHooks::openEditor(shot);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShotToast::present(double seconds) {
    rebuild();
    // Qt knows no "key window" screen while another program is in front: the screen under the pointer.
    QScreen* screen = OnScreen::underPointer();
    if (!screen) return;
    // Content made while the toast shows stays hidden until the event loop would show it, and the layout
    // would measure the toast without it: show it and size the toast now, before placing it.
    content_->show();
    row_->activate();
    adjustSize();
    const QRect visible = screen->availableGeometry();
    // QRect::right and bottom are the last pixel inside, hence the + 1. The card keeps 20 pixels
    // from the right and 50 from the bottom: on a free area of 1920 by 1080 at the origin a card
    // of 380 by 150 goes to 1520, 880.
    const QRect frame(visible.right() + 1 - 20 - width(), visible.bottom() + 1 - 50 - height(), width(), height());
    setGeometry(OnScreen::inside(frame, visible));
    // Made after the size is final, with the same radius of 14 that paintEvent draws, so that
    // window and card have one outline.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    PanelWindow::shape(this, shape);
    PanelWindow::present(this);
    // The previous toast's timer would otherwise hide this one early.
    hideWork_.cancel();
    QPointer<ShotToast> self(this);
    hideWork_ = Clock::shared().after(seconds, [self] {
        if (self) self->dismiss();
    });
}

void ShotToast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(PanelWindow::compositing() ? 0.94 : 1.0);
    p.fillPath(path, fill);
    p.setPen(QPen(Theme::line().resolve(), 1));
    p.drawPath(path);
}
