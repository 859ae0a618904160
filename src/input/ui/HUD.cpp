#include "input/ui/HUD.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

#include "core/Log.h"
#include "core/Settings.h"
#include "input/ui/MicBadge.h"
#include "input/ui/MicRing.h"
#include "input/ui/PanelWindow.h"
#include "input/ui/VisualEffect.h"
#include "input/ui/WaveBars.h"
#include "look/Theme.h"
#include "pill/Pill.h"

namespace {
constexpr int panelHeight = 44;
constexpr int minWidth = 230;
constexpr int barsWidth = 62;
constexpr int rightMargin = 16;
constexpr int bottomMargin = 28;
constexpr int badgeWidth = 160;
constexpr int badgeBottom = 74;  // 28 + 44 + 2: just above the panel
constexpr double stuckAfter = 90;

// Grapheme clusters, as a person counts characters.
QStringList characters(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    while (finder.toNextBoundary() != -1) {
        out << text.mid(start, finder.position() - start);
        start = finder.position();
    }
    return out;
}

// The panel: its children are laid out by hand, as the geometry is fixed.
class PanelWidget final : public QWidget {
public:
    PanelWidget() : QWidget(nullptr) {}
};
}  // namespace

HUD::HUD() {
    wave_ = std::make_unique<WaveModel>(Theme::ring());
    icon_ = std::make_unique<HUDIconModel>();
    mic_ = std::make_unique<MicQuality>();

    panel_ = new PanelWidget();
    panel_->setObjectName(QStringLiteral("hud"));
    PanelWindow::prepare(panel_);
    panel_->resize(minWidth, panelHeight);
    bg_ = new VisualEffect(22, panel_);
    label_ = new QLabel(panel_);
    QFont font = label_->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    iconView_ = new HUDIconView(icon_.get(), panel_);
    iconView_->hide();
    bars_ = new WaveBars(wave_.get(), panel_);
    bars_->hide();
    ring_ = new MicRing(mic_.get(), panel_);
    resize();
}

HUD::~HUD() {
    badgeHide_.cancel();
    panelHide_.cancel();
    levelTick_.cancel();
    stuckCheck_.cancel();
    delete badge_;
    delete panel_;
}

bool HUD::isListening(const QString& text) {
    return text.startsWith(QLatin1String("Listening")) || text.startsWith(QLatin1String("Hands-free"));
}

double HUD::scaledDelay(double seconds) {
    if (seconds < 1) return seconds;
    const double stay = Pill::num(QString::fromLatin1(Pill::Key::messageStay), Pill::Default::messageStay);
    return std::max(seconds * stay / 3, 0.8);
}

QString HUD::liveText(const QString& text) {
    const QStringList chars = characters(text);
    if (chars.size() <= 46) return text;
    return QStringLiteral("…") + chars.mid(chars.size() - 45).join(QString());
}

void HUD::show(const QString& text, const QColor& color, bool sweeping, bool massaging) {
    label_->setStyleSheet(QString());
    label_->setText(text);
    icon_->setHands(massaging);
    icon_->setOn(sweeping || massaging);
    iconView_->setVisible(sweeping || massaging);
    labelLead_ = (sweeping || massaging) ? 46 : 18;
    wave_->setColor(color);
    const bool listening = isListening(text);
    wave_->setListening(listening);
    mic_->setListening(listening);
    if (listening) {
        badgeHide_.cancel();
        placeBadge();
        PanelWindow::present(badge_);
    }
    bars_->setVisible(listening);
    resize();
    panelHide_.cancel();
    panelHide_ = Timer();
    lastTouch_ = Clock::shared().now();
    PanelWindow::present(panel_);
    if (!levelTick_) {
        QPointer<HUD> self(this);
        levelTick_ = Clock::shared().every(1.0 / 30, [self] {
            if (self) self->drainLevels();
        });
    }
    watchForStuck();
}

void HUD::hide(double after) {
    const double delay = std::max(0.0, scaledDelay(after));
    QPointer<HUD> self(this);
    badgeHide_.cancel();
    badgeHide_ = Clock::shared().after(delay + 2.5, [self] {
        if (!self) return;
        if (self->badge_) self->badge_->hide();
        self->mic_->clearFinal();
    });
    panelHide_.cancel();
    panelHide_ = Clock::shared().after(delay, [self] {
        if (self) self->hidePanelNow();
    });
}

void HUD::hidePanelNow() {
    drainLevels();
    panel_->hide();
    icon_->setOn(false);
    wave_->setListening(false);
    mic_->setListening(false);
    levelTick_.cancel();
    levelTick_ = Timer();
}

void HUD::live(const QString& text) {
    if (!wave_->listening()) return;
    if (!Settings::shared().boolean(QStringLiteral("liveWords"), true)) return;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    lastTouch_ = Clock::shared().now();
    label_->setText(liveText(trimmed));
    resize();
}

void HUD::level(float peak) { levels_.post(peak); }

void HUD::drainLevels() {
    const size_t n = levels_.drain([this](float v) { wave_->push(v); });
    if (n > 0) lastTouch_ = Clock::shared().now();
}

void HUD::resize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QFontMetricsF metrics(label_->font());
    const int textW = qCeil(metrics.horizontalAdvance(label_->text()));
    const int width = std::max(minWidth, textW + labelLead_ + 12 + (bars_->isVisibleTo(panel_) ? barsWidth : 0) + 22);
    const QRect visible = screen->availableGeometry();
    // Qt counts from the top: the bottom margin is measured up from the visible frame's lower edge.
    const int x = visible.x() + visible.width() - rightMargin - width;
    const int y = visible.y() + visible.height() - bottomMargin - panelHeight;
    panel_->setGeometry(x, y, width, panelHeight);
    bg_->setGeometry(0, 0, width, panelHeight);
    label_->setGeometry(labelLead_, 0, textW + 1, panelHeight);
    label_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    iconView_->move(16, (panelHeight - iconView_->height()) / 2);
    bars_->move(labelLead_ + textW + 12, (panelHeight - bars_->height()) / 2);
    ring_->setGeometry(0, 0, width, panelHeight);
    ring_->raise();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width, panelHeight), 22, 22);
    PanelWindow::shape(panel_, shape);
    panel_->update();
}

void HUD::placeBadge() {
    if (!badge_) {
        badge_ = new QWidget(nullptr);
        badge_->setObjectName(QStringLiteral("hud-badge"));
        PanelWindow::prepare(badge_);
        auto* layout = new QVBoxLayout(badge_);
        layout->setContentsMargins(0, 0, 0, 0);
        badgeContent_ = new MicBadge(mic_.get(), badge_);
        layout->addWidget(badgeContent_, 0, Qt::AlignCenter);
        badge_->resize(badgeWidth, 30);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect visible = screen->availableGeometry();
    const int height = std::max(badgeContent_->sizeHint().height(), 30);
    badge_->setGeometry(visible.x() + visible.width() - rightMargin - badgeWidth,
                        visible.y() + visible.height() - badgeBottom - height, badgeWidth, height);
    QPainterPath shape;
    const QSize content = badgeContent_->sizeHint();
    const QRectF capsule((badgeWidth - content.width()) / 2.0 + 4, 4, content.width() - 8, height - 8);
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    PanelWindow::shape(badge_, shape);
}

void HUD::watchForStuck() {
    if (stuckCheck_) return;
    QPointer<HUD> self(this);
    stuckCheck_ = Clock::shared().every(5, [self] {
        if (!self) return;  // the timer dies with the panel's owner
        if (!self->panel_->isVisible()) {
            self->stuckCheck_.cancel();
            self->stuckCheck_ = Timer();
            return;
        }
        const double quiet = double(self->lastTouch_.msecsTo(Clock::shared().now())) / 1000.0;
        if (quiet > stuckAfter) {
            slog(QStringLiteral("hud: nothing new for 90 s, hiding"));
            self->hide(0);
        }
    });
}
