#include "pill/ui/PillToolsPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Settings.h"
#include "input/TalkKey.h"
#include "look/FocusRing.h"
#include "look/KeyCap.h"
#include "look/PageBits.h"
#include "look/SetSection.h"
#include "look/SmallSwitch.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "pill/ArsenalLayout.h"
#include "pill/HowToCenter.h"
#include "pill/PillTour.h"
#include "pill/ToolKeys.h"
#include "pill/ui/PillIcons.h"
#include "pill/ui/PillTourControls.h"
#include "pill/ui/ToolKeyRecorder.h"
#include "platform/Keys.h"

namespace {

const QString followKey = QStringLiteral("toolOpensApp");

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// The tool's symbol on the tray's blue-to-deep capsule; faded while the tool is off.
class ToolIcon : public QWidget {
public:
    explicit ToolIcon(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) { setFixedSize(44, 26); }
    double opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, ArsenalLayout::blue());
        g.setColorAt(1, ArsenalLayout::deep());
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        Symbol::draw(p, PillIcons::themeName(icon_), QRect(width() / 2 - 7, height() / 2 - 7, 14, 14), Qt::white);
    }

private:
    QString icon_;
};

// A rounded panel: filled, optionally outlined.
class Panel : public QWidget {
public:
    Panel(std::function<QColor()> fill, std::function<QColor()> border, double radius, QWidget* parent)
        : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(border_ ? QPen(border_(), 1) : Qt::NoPen);
        p.setBrush(fill_());
        p.drawRoundedRect(r, radius_, radius_);
    }

private:
    std::function<QColor()> fill_, border_;
    double radius_;
};

// One example key box of the shortcut card: filled with the accent, or outlined in it.
QWidget* keyBox(const QString& keys, const QString& under, bool filled, QWidget* parent) {
    auto* col = new QWidget(parent);
    auto* layout = new QVBoxLayout(col);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    const auto accent = [] { return Theme::accent().resolve(); };
    auto* box =
        filled ? new Panel(accent, nullptr, 9, col) : new Panel([] { return QColor(Qt::transparent); }, accent, 9, col);
    auto* text = new QLabel(keys, box);
    text->setFont(TextLook::font(16, QFont::DemiBold));
    text->setAlignment(Qt::AlignCenter);
    TextLook::setColor(text, filled ? QColor(Qt::white) : TextLook::primary(parent));
    auto* inBox = new QVBoxLayout(box);
    inBox->setContentsMargins(12, 0, 12, 0);
    inBox->addWidget(text);
    box->setFixedHeight(46);
    // Never narrower than its keys at the desktop's font.
    box->setMinimumWidth(std::max(58, inBox->minimumSize().width()));
    layout->addWidget(box, 0, Qt::AlignHCenter);
    layout->addWidget(PageBits::label(under, 10, QFont::DemiBold, PageBits::Tone::secondary), 0, Qt::AlignHCenter);
    return col;
}

QWidget* commandKeyCard(QWidget* parent) {
    auto* card = new Panel([] { return Theme::accentSoft().resolve(); }, nullptr, 14, parent);
    card->setMaximumWidth(620);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(18);
    auto* examples = new QHBoxLayout;
    examples->setSpacing(8);
    examples->addWidget(
        keyBox(ToolKeys::written(QStringLiteral("tap|%1").arg(KeyFlag::Control | KeyFlag::Option | KeyFlag::Command)),
               QStringLiteral("tap together"), true, card));
    auto* arrow = new QLabel(card);
    arrow->setPixmap(Symbol::icon(QStringLiteral("go-next-symbolic")).pixmap(15, 15));
    arrow->setContentsMargins(0, 0, 0, 14);
    examples->addWidget(arrow, 0, Qt::AlignVCenter);
    examples->addWidget(keyBox(ToolKeys::written(QStringLiteral("twice|%1").arg(KeyFlag::Option)),
                               QStringLiteral("or tap twice"), false, card));
    row->addLayout(examples);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    QLabel* heading = PageBits::title(QStringLiteral("Make your own shortcuts"), 17);
    heading->setWordWrap(true);  // beside the examples there is little room at a large font
    words->addWidget(heading);
    const QString talk = TalkKey::stored().name();
    words->addWidget(
        PageBits::label(QStringLiteral("Click Set beside a tool, then do the shortcut: press keys together "
                                       "and let go (Ctrl + Alt), tap one key twice (Alt Alt), or hold keys and "
                                       "press a letter (Ctrl + Shift + F). Talking stays the same: hold ") +
                            talk + QStringLiteral("."),
                        12, QFont::Normal, PageBits::Tone::secondary, true));
    row->addLayout(words, 1);
    return card;
}

QWidget* tourCard(QWidget* parent) {
    auto* card = new Panel([] { return alpha(Theme::accent().resolve(), 0.08); },
                           [] { return alpha(Theme::accent().resolve(), 0.4); }, 12, parent);
    card->setMaximumWidth(720);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(PageBits::label(QStringLiteral("Welcome to the pill"), 14, QFont::DemiBold));
    words->addWidget(PageBits::label(QStringLiteral("Watch the pill open in the corner and show you round every tool."),
                                     12, QFont::Normal, PageBits::Tone::secondary, true));
    row->addLayout(words, 1);
    row->addWidget(new PillTourControls(PillTour::shared(), card), 0, Qt::AlignVCenter);
    return card;
}

}  // namespace

PillToolRow::PillToolRow(const PillTools::Tool& t, QWidget* parent) : QWidget(parent), t_(t) {
    setObjectName(QStringLiteral("toolRow.") + t.id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    icon_ = new ToolIcon(t.icon, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(PageBits::label(t.name, 14, QFont::DemiBold));
    words->addWidget(PageBits::label(t.detail, 12, QFont::Normal, PageBits::Tone::secondary, true));
    row->addLayout(words, 1);
    if (t.id == QLatin1String("talk")) {
        talk_ = new QWidget(this);
        auto* caps = new QHBoxLayout(talk_);
        caps->setContentsMargins(0, 0, 0, 0);
        caps->setSpacing(3);
        caps->addWidget(PageBits::label(QStringLiteral("hold"), 11, QFont::Normal, PageBits::Tone::secondary));
        for (const QString& cap : TalkKey::stored().caps()) caps->addWidget(new KeyCap(cap, talk_));
        row->addWidget(talk_, 0, Qt::AlignVCenter);
    } else {
        recorder_ = new ToolKeyRecorder(t.id, this);
        row->addWidget(recorder_, 0, Qt::AlignVCenter);
    }
    help_ = new QPushButton(this);
    help_->setFlat(true);
    FocusRing::attach(*help_, 6);
    help_->setIcon(Symbol::icon(QStringLiteral("help-about-symbolic")));
    help_->setToolTip(QStringLiteral("How to use ") + t.name);
    help_->setAccessibleName(QStringLiteral("How to use ") + t.name);
    help_->setCursor(Qt::PointingHandCursor);
    connect(help_, &QPushButton::clicked, this, [id = t.id] { HowToCenter::shared().show({id}); });
    row->addWidget(help_, 0, Qt::AlignVCenter);
    on_ = new SmallSwitch(PillTools::isOn(t.id), this);
    on_->setAccessibleName(t.name);
    connect(on_, &QAbstractButton::toggled, this, [this](bool on) {
        Settings::shared().set(QStringLiteral("pillTool.") + t_.id, on);
        ToolKeys::announce();  // the shortcuts are registered again without a switched-off tool
        refresh();
    });
    row->addWidget(on_, 0, Qt::AlignVCenter);
    refresh();
}

void PillToolRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int need = layout()->totalHeightForWidth(width());
    if (need != minimumHeight()) setMinimumHeight(need);
}

double PillToolRow::iconOpacity() const { return static_cast<ToolIcon*>(icon_)->opacity; }

void PillToolRow::showEvent(QShowEvent* event) {
    const bool on = PillTools::isOn(t_.id);
    if (on != on_->isChecked()) {
        const QSignalBlocker quiet(on_);
        on_->setChecked(on);
    }
    refresh();
    QWidget::showEvent(event);
}

void PillToolRow::refresh() {
    const bool on = on_->isChecked();
    static_cast<ToolIcon*>(icon_)->opacity = on ? 1.0 : 0.35;
    icon_->update();
    if (recorder_) recorder_->setVisible(on);
    if (talk_) talk_->setVisible(on);
}

PillToolsPane::PillToolsPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pillToolsPane"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    auto* hold = new QHBoxLayout(page);
    hold->setContentsMargins(36, 36, 36, 36);
    auto* inner = new QWidget(page);
    inner->setMaximumWidth(820);
    // Not aligned: an aligned column is only as tall as its size hint, which clips descriptions that wrap.
    hold->addWidget(inner, 1);
    hold->addStretch(0);  // takes the width beyond the column's 820, so the column keeps to the left
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(18);

    col->addWidget(PageBits::title(QStringLiteral("Pill tools"), 32));
    QLabel* intro = PageBits::label(QStringLiteral("Click the green pill in the bottom right corner of your screen and "
                                                   "your tools unfold up the side: Talk nearest the pill, then Write, "
                                                   "then Capture."),
                                    13, QFont::Normal, PageBits::Tone::secondary, true);
    intro->setMaximumWidth(620);
    col->addWidget(intro);
    col->addWidget(tourCard(inner));
    col->addWidget(commandKeyCard(inner));

    auto* open = new SetSection(QStringLiteral("Open the pill"), inner);
    pillKey_ = new ToolKeyRecorder(QStringLiteral("pill"));
    open->add(new SetRow(QStringLiteral("Open the pill"),
                         QStringLiteral("Set any shortcut you like. Tapping your talk key once opens it too."),
                         pillKey_));
    col->addWidget(open);

    auto* after = new SetSection(QStringLiteral("After a tool"), inner);
    follow_ = new SmallSwitch(Settings::shared().boolean(followKey, true));
    follow_->setAccessibleName(QStringLiteral("Take me to it in Parlune"));
    connect(follow_, &QAbstractButton::toggled, this, [](bool on) { Settings::shared().set(followKey, on); });
    after->add(new SetRow(QStringLiteral("Take me to it in Parlune"),
                          QStringLiteral("When a screenshot, grabbed text, Crux or meeting is done, Parlune opens on "
                                         "that page with it showing. Proofread, Massage and Record stay in your app."),
                          follow_));
    col->addWidget(after);

    auto* tools = new SetSection(QStringLiteral("On the pill"), inner);
    for (const PillTools::Tool& t : PillTools::all()) {
        if (!rows_.isEmpty()) tools->add(PageBits::rule());
        auto* r = new PillToolRow(t);
        rows_ << r;
        tools->add(r);
    }
    col->addWidget(tools);
    col->addWidget(
        PageBits::label(QStringLiteral("Sign, Your words, Ask your meetings, Scratch that and Make it a list "
                                       "live in this window and work by voice."),
                        12, QFont::Normal, PageBits::Tone::secondary, true));
    col->addStretch(1);

    auto* scroll = static_cast<QScrollArea*>(PageBits::scrolling(page, this));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
}

PillToolRow* PillToolsPane::row(const QString& id) const {
    for (PillToolRow* r : rows_)
        if (r->tool().id == id) return r;
    return nullptr;
}
