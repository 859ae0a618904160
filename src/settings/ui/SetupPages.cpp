#include "settings/ui/SetupPages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/LiveState.h"
#include "linux/speech/WhisperServer.h"
#include "look/Card.h"
#include "look/SetSection.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "model/BuiltInEngine.h"
#include "model/ModelChoice.h"
#include "model/ModelDownloader.h"
#include "settings/TryIt.h"
#include "settings/ui/SetupTour.h"
#include "settings/ui/SetupView.h"

SetupPage::SetupPage(const QString& title, const QString& text, QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(40, 48, 40, 16);
    column_->setSpacing(14);
    title_ = new QLabel(title, this);
    title_->setFont(TextLook::font(26, QFont::Bold));
    title_->setWordWrap(true);
    text_ = new QLabel(text, this);
    text_->setFont(TextLook::font(14));
    text_->setWordWrap(true);
    TextLook::setColor(text_, TextLook::secondary(this));
    column_->addWidget(title_);
    column_->addWidget(text_);
}

SetupPage* SetupPage::plain(const QString& title, const QString& text, QWidget* parent) {
    auto* page = new SetupPage(title, text, parent);
    page->column_->addStretch(1);
    return page;
}

void SetupPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) TextLook::setColor(text_, TextLook::secondary(this));
    QWidget::changeEvent(event);
}

namespace {

struct PermissionWords {
    QString title, text, allowed, missing, button;
};

PermissionWords words(PermissionRow::Kind kind) {
    if (kind == PermissionRow::microphone)
        return {QStringLiteral("Your microphone"),
                QStringLiteral("Parlune listens only while you hold the talk key, and what it hears stays on this "
                               "computer."),
                QStringLiteral("microphone allowed"),
                QStringLiteral("No microphone Parlune can open yet. Plug one in, or pick one in the sound settings."),
                QStringLiteral("Open sound settings")};
    return {QStringLiteral("Typing where you are"),
            QStringLiteral("To put your words into the box in front of you, Parlune uses the desktop's "
                           "accessibility support, which has to be switched on."),
            QStringLiteral("typing allowed"),
            QStringLiteral("Accessibility is off, so Parlune can't type for you yet."),
            QStringLiteral("Switch on accessibility")};
}

// An arrow pointing into the screen's bottom right corner, where the pill sits. The icon themes have
// none, and a chevron there reads as a section to open.
QPixmap cornerArrow(const QColor& ink, int side, qreal ratio) {
    QPixmap out(QSize(side, side) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, side / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal lo = side * 0.22, hi = side * 0.78, head = side * 0.4;
    p.drawLine(QPointF(lo, lo), QPointF(hi, hi));
    QPainterPath tip;
    tip.moveTo(hi - head, hi);
    tip.lineTo(hi, hi);
    tip.lineTo(hi, hi - head);
    p.drawPath(tip);
    return out;
}
}  // namespace

PermissionRow::PermissionRow(Kind kind, LiveState& live, QWidget* parent)
    : SetRow(kind == microphone ? QStringLiteral("Microphone") : QStringLiteral("Typing"), {},
             new QPushButton(words(kind).button), parent),
      kind_(kind),
      live_(live) {
    ask_ = findChild<QPushButton*>();
    connect(ask_, &QPushButton::clicked, this, &PermissionRow::ask);
    connect(&live_, kind == microphone ? &LiveState::micAllowedChanged : &LiveState::typingAllowedChanged, this,
            &PermissionRow::refresh);
    refresh();
}

bool PermissionRow::allowed() const { return kind_ == microphone ? live_.micAllowed() : live_.typingAllowed(); }

void PermissionRow::refresh() {
    const PermissionWords w = words(kind_);
    const bool yes = allowed();
    setDescription(yes ? QStringLiteral("✓ ") + w.allowed : w.missing);
    ask_->setVisible(!yes);
}

PermissionPage::PermissionPage(Kind kind, LiveState& live, QWidget* parent)
    : SetupPage(words(kind).title, words(kind).text, parent), row_(new PermissionRow(kind, live)) {
    connect(row_, &PermissionRow::ask, this, &PermissionPage::ask);
    column_->addSpacing(8);
    column_->addWidget(Card::wrap(row_, this));
    column_->addStretch(1);
}

ModelPage::ModelPage(QWidget* parent)
    : SetupPage(QStringLiteral("Your writing model"),
                QStringLiteral("A small language model tidies what you say. It runs on this computer and is "
                               "downloaded once. You can skip this: Parlune still types what you say."),
                parent) {
    const ModelChoice& choice = ModelChoice::recommended();
    download_ = new QPushButton(QStringLiteral("Download"));
    auto* row =
        new SetRow(choice.name, QString::asprintf("%.1f GB", double(choice.bytes) / 1'000'000'000.0), download_);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    status_ = new QLabel(this);
    status_->setFont(TextLook::font(12));
    status_->setWordWrap(true);
    const ModelChoice speech = ModelChoice::speech(SpeechModels::standard());
    speechDownload_ = new QPushButton(QStringLiteral("Download"));
    speechCancel_ = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QWidget(this);
    auto* pair = new QHBoxLayout(buttons);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(speechDownload_);
    pair->addWidget(speechCancel_);
    speechRow_ =
        Card::wrap(new SetRow(speech.name,
                              QString::asprintf("%.1f GB", double(speech.bytes) / 1'000'000'000.0) +
                                  QStringLiteral(" · hears you far better than the recogniser Parlune comes with"),
                              buttons),
                   this);
    column_->addSpacing(8);
    column_->addWidget(Card::wrap(row, this));
    column_->addWidget(speechRow_);
    column_->addWidget(bar_);
    column_->addWidget(status_);
    column_->addStretch(1);
    connect(download_, &QPushButton::clicked, this,
            [] { ModelDownloader::shared().start(ModelChoice::recommended()); });
    connect(speechDownload_, &QPushButton::clicked, this, [speech] { ModelDownloader::shared().start(speech); });
    connect(speechCancel_, &QPushButton::clicked, this, [] { ModelDownloader::shared().cancel(); });
    connect(&ModelDownloader::shared(), &ModelDownloader::changed, this, &ModelPage::refresh);
    connect(&BuiltInEngine::shared(), &BuiltInEngine::changed, this, &ModelPage::refresh);
    refresh();
}

void ModelPage::refresh() {
    const ModelDownloader& d = ModelDownloader::shared();
    const bool downloading = d.downloading().has_value();
    const std::optional<ModelChoice> installed = BuiltInEngine::shared().installed();
    const bool speechDownloading = downloading && d.downloading()->forSpeech;
    // Offered only where the server program is found: a speech model is no use without it.
    speechRow_->setVisible(speechDownloading ||
                           (WhisperServer::shared().binary() && !WhisperServer::shared().installed()));
    speechDownload_->setVisible(!downloading);
    speechCancel_->setVisible(speechDownloading);
    bar_->setVisible(downloading);
    download_->setVisible(!downloading && !installed);
    if (downloading) {
        const int percent = qBound(0, int(d.progress() * 100), 100);
        bar_->setValue(percent);
        status_->setText(QString::number(percent) +
                         QStringLiteral("% · you can carry on, it keeps going in the background"));
    } else if (const std::optional<QString> error = d.error()) {
        status_->setText(*error);  // the last download's, whichever model it was
    } else if (installed) {
        status_->setText(QStringLiteral("✓ ") + installed->name + QStringLiteral(" is installed"));
    } else {
        status_->clear();
    }
}

TryItPage::TryItPage(QWidget* parent)
    : SetupPage(QStringLiteral("Try it"),
                QStringLiteral("Click in the box, hold ") + SetupView::talkName() +
                    QStringLiteral(", say a sentence and let go."),
                parent) {
    box_ = new QPlainTextEdit(this);
    box_->setPlaceholderText(QStringLiteral("Your words appear here"));
    box_->setFont(TextLook::font(15));
    column_->addWidget(box_, 1);
}

TryItPage::~TryItPage() { release(); }

void TryItPage::showEvent(QShowEvent* event) {
    SetupPage::showEvent(event);
    sinking_ = true;
    tryItSink = [box = box_](const QString& text) {
        box->insertPlainText(text);
        box->setFocus();
    };
}

void TryItPage::hideEvent(QHideEvent* event) {
    release();
    SetupPage::hideEvent(event);
}

void TryItPage::release() {
    if (!sinking_) return;
    sinking_ = false;
    tryItSink = nullptr;
}

PillPage::PillPage(QWidget* parent)
    : SetupPage(QStringLiteral("The pill"),
                QStringLiteral("A small pill sits in the corner while Parlune works, and opens your tools: tap "
                               "the talk key to see them."),
                parent) {
    auto* note = new QHBoxLayout;
    note->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("cornerArrow"));
    icon->setPixmap(cornerArrow(palette().color(QPalette::WindowText), 16, devicePixelRatioF()));
    auto* words = new QLabel(QStringLiteral("Keep an eye on the bottom right corner of your screen"), this);
    words->setFont(TextLook::font(14, QFont::DemiBold));
    words->setWordWrap(true);
    note->addWidget(icon);
    note->addWidget(words, 1);
    column_->addSpacing(8);
    column_->addLayout(note);
    if (QWidget* controls = SetupTour::controls(this)) column_->addWidget(controls);
    column_->addStretch(1);
}
