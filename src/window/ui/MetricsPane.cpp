#include "window/ui/MetricsPane.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "text/LocalDates.h"
#include "look/Card.h"
#include "look/PageBits.h"
#include "look/Segmented.h"
#include "look/StatTile.h"
#include "look/TextLook.h"
#include "look/Theme.h"

namespace {

// One write-up row's bar: the share of the archive, over a full-width track.
class ShareBar : public QWidget {
public:
    ShareBar(double share, QWidget* parent) : QWidget(parent), share_(share) { setFixedHeight(6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::line().resolve());
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        const double w = std::max(0.0, share_ * width());
        if (w <= 0) return;
        p.setBrush(Theme::accent().resolve());
        p.drawRoundedRect(QRectF(0, 0, w, height()), 3, 3);
    }

private:
    double share_;
};

// The busiest applications as bars, top first: the name, a bar as long as its share of the largest,
// and the word count at the bar's end.
class AppBars : public QWidget {
public:
    explicit AppBars(QList<AppCount> apps, QWidget* parent = nullptr) : QWidget(parent), apps_(std::move(apps)) {
        setFixedHeight(34 * int(apps_.size()) + 10);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont name = TextLook::font(12), count = TextLook::font(11);
        int nameWidth = 0;
        for (const AppCount& app : apps_)
            nameWidth = std::max(nameWidth, QFontMetrics(name).horizontalAdvance(app.app));
        nameWidth = std::min(nameWidth + 8, width() / 3);
        const double top = double(std::max<qint64>(1, apps_.first().words));
        const int countWidth = QFontMetrics(count).horizontalAdvance(QLocale().toString(apps_.first().words)) + 12;
        const int barSpace = std::max(10, width() - nameWidth - countWidth);
        for (int i = 0; i < apps_.size(); ++i) {
            const QRect row(0, 5 + 34 * i, width(), 34);
            p.setFont(name);
            p.setPen(TextLook::primary(this));
            p.drawText(QRect(0, row.top(), nameWidth - 8, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(name).elidedText(apps_[i].app, Qt::ElideRight, nameWidth - 8));
            const double w = barSpace * double(apps_[i].words) / top;
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::accent().resolve());
            p.drawRoundedRect(QRectF(nameWidth, row.top() + 7, std::max(w, 1.0), row.height() - 14), 3, 3);
            p.setFont(count);
            p.setPen(TextLook::secondary(this));
            p.drawText(QRect(nameWidth + int(w) + 6, row.top(), countWidth, row.height()), Qt::AlignVCenter,
                       QString::number(apps_[i].words));
        }
    }

private:
    QList<AppCount> apps_;
};

QChart* bareChart() {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    return chart;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->layout()) clearLayout(item->layout());
        delete item->widget();
        delete item;
    }
}

}  // namespace

MetricsPane::MetricsPane(QWidget* parent) : MetricsPane(CaptureStore::shared(), 14, Metrics::typingWPM, parent) {}

MetricsPane::MetricsPane(CaptureStore& store, int range, double, QWidget* parent)
    : QWidget(parent), store_(store), range_(range) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    outer->addWidget(PageBits::scrolling(page, this));
    QVBoxLayout* col = PageBits::column(page, QMargins(36, 40, 36, 36), 18);
    QLabel* title = PageBits::title(QStringLiteral("Metrics"), 32, page);
    title->setContentsMargins(0, 8, 0, 0);
    col->addWidget(title);
    col->addWidget(PageBits::label(QStringLiteral("How much you've said, how fast, and the time it's saved you. Worked "
                                                  "out on this computer from your own recordings."),
                                   13, QFont::Normal, PageBits::Tone::secondary, true));
    for (QWidget** row : {&firstRow_, &secondRow_}) {
        *row = new QWidget(page);
        auto* layout = new QHBoxLayout(*row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        for (int i = 0; i < 4; ++i) {
            tiles_ << new StatTile(QString(), QString(), *row);
            layout->addWidget(tiles_.last(), 1);
        }
        col->addWidget(*row);
    }

    auto* daysInner = new QWidget;
    auto* daysCol = new QVBoxLayout(daysInner);
    daysCol->setContentsMargins(18, 18, 18, 18);
    daysCol->setSpacing(12);
    auto* daysHead = new QHBoxLayout;
    daysHead->addWidget(PageBits::label(QStringLiteral("Words a day"), 15, QFont::DemiBold));
    daysHead->addStretch(1);
    auto* ranges = new QButtonGroup(this);
    auto* segments = new QWidget;
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    for (int days : {14, 30, 90}) {
        auto* b = new QPushButton(QString::number(days) + QStringLiteral(" days"), segments);
        b->setCheckable(true);
        b->setChecked(days == range_);
        ranges->addButton(b, days);
        segmentRow->addWidget(b);
    }
    Segmented::style(ranges->buttons());
    // Three equal segments, 230 wide at the design's font and wider when a segment's text needs it.
    int widest = 0;
    for (const QAbstractButton* b : ranges->buttons()) widest = std::max(widest, b->sizeHint().width());
    segments->setFixedWidth(std::max(230, widest * int(ranges->buttons().size())));
    connect(ranges, &QButtonGroup::idClicked, this, &MetricsPane::setRange);
    daysHead->addWidget(segments);
    daysCol->addLayout(daysHead);
    days_ = new QChartView(bareChart(), daysInner);
    days_->setRenderHint(QPainter::Antialiasing);
    days_->setFixedHeight(200);
    days_->setFocusPolicy(Qt::NoFocus);  // a picture to read, nothing to operate
    days_->setStyleSheet(QStringLiteral("background: transparent"));
    daysCol->addWidget(days_);
    col->addWidget(Card::wrap(daysInner, page));

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    auto* appsInner = new QWidget;
    appsLayout_ = new QVBoxLayout(appsInner);
    appsLayout_->setContentsMargins(18, 18, 18, 18);
    appsLayout_->setSpacing(12);
    appsLayout_->addWidget(PageBits::label(QStringLiteral("Where you talk"), 15, QFont::DemiBold));
    appsCard_ = Card::wrap(appsInner, page);
    cards->addWidget(appsCard_, 1, Qt::AlignTop);
    auto* modesInner = new QWidget;
    auto* modesOuter = new QVBoxLayout(modesInner);
    modesOuter->setContentsMargins(18, 18, 18, 18);
    modesOuter->setSpacing(10);
    modesOuter->addWidget(PageBits::label(QStringLiteral("How it was written up"), 15, QFont::DemiBold));
    modesLayout_ = new QVBoxLayout;
    modesLayout_->setSpacing(10);
    modesOuter->addLayout(modesLayout_);
    cards->addWidget(Card::wrap(modesInner, page), 1, Qt::AlignTop);
    col->addLayout(cards);
    col->addWidget(PageBits::label(
        QStringLiteral("Time saved assumes typing at 40 words a minute, minus the time you spent speaking."), 11,
        QFont::Normal, PageBits::Tone::secondary, true));
    col->addStretch(1);

    connect(&store_, &CaptureStore::changed, this, &MetricsPane::refresh);
    refresh();
}

void MetricsPane::setRange(int days) {
    if (days == range_) return;
    range_ = days;
    refresh();
}

void MetricsPane::refresh() {
    figures_ = Metrics::figures(store_.captures(), Clock::shared().now(), range_);
    const MetricsFigures& f = figures_;
    const QLocale locale;
    const QList<std::pair<QString, QString>> values = {
        {locale.toString(f.totalWords), QStringLiteral("words captured")},
        {QString::number(f.recordings), QStringLiteral("recordings")},
        {Metrics::fmtMinutes(f.totalSeconds / 60), QStringLiteral("time speaking")},
        {Metrics::fmtMinutes(f.minutesSaved), QStringLiteral("saved vs typing")},
        {QString::number(f.averageWords), QStringLiteral("average words a recording")},
        {Metrics::speed(f.wordsPerMinute), QStringLiteral("words a minute (typing ≈ 40)")},
        {locale.toString(f.lastSevenDays), QStringLiteral("words in the last 7 days")},
        {Metrics::streak(f.streak), QStringLiteral("streak")}};
    for (int i = 0; i < tiles_.size(); ++i) {
        QWidget* row = i < 4 ? firstRow_ : secondRow_;
        auto* fresh = new StatTile(values[i].first, values[i].second, row);
        delete static_cast<QHBoxLayout*>(row->layout())->replaceWidget(tiles_[i], fresh);  // the old item is ours
        delete tiles_[i];
        tiles_[i] = fresh;
    }

    // Words a day.
    QChart* chart = bareChart();
    auto* set = new QBarSet(QStringLiteral("Words"));
    set->setColor(Theme::accent().resolve());
    set->setBorderColor(Theme::accent().resolve());
    QStringList labels;
    const int every = Metrics::markEvery(range_);
    for (int i = 0; i < f.days.size(); ++i) {
        *set << double(f.days[i].words);
        // Marks count back from today, so today always has one; blanks keep each category unique.
        labels << ((f.days.size() - 1 - i) % every == 0
                       ? LocalDates::fields(f.days[i].day, QStringLiteral("dMMM"), locale)
                       : QString(i, u' '));
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setBarWidth(0.8);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setGridLineVisible(true);
    // A mark's label has the blank days beside it as room; cut to one day's width it read "15 …".
    x->setTruncateLabels(false);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    QChart* old = days_->chart();
    days_->setChart(chart);
    delete old;

    // Where you talk.
    if (appsContent_) {
        appsLayout_->removeWidget(appsContent_);
        delete appsContent_;
    }
    appNames_.clear();
    const QList<AppCount> apps = f.apps.mid(0, Metrics::appsShown);
    if (apps.isEmpty()) {
        appsContent_ = PageBits::label(QStringLiteral("Nothing yet"), 13, QFont::Normal, PageBits::Tone::secondary);
    } else {
        for (const AppCount& app : apps) appNames_ << app.app;
        appsContent_ = new AppBars(apps);
    }
    appsLayout_->addWidget(appsContent_);

    // How it was written up.
    clearLayout(modesLayout_);
    for (auto [label, count] : {std::pair{"Groomed", f.groomed},
                                {"Punctuated", f.punctuated},
                                {"As heard", f.asHeard},
                                {"Translated too", f.translated}}) {
        auto* row = new QVBoxLayout;
        row->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->addWidget(PageBits::label(QString::fromUtf8(label), 13));
        line->addStretch(1);
        line->addWidget(PageBits::label(QString::number(count), 13, QFont::DemiBold));
        row->addLayout(line);
        row->addWidget(new ShareBar(Metrics::share(count, f.recordings), this));
        modesLayout_->addLayout(row);
    }
}

QStringList MetricsPane::tileValues() const {
    QStringList out;
    for (const StatTile* tile : tiles_) out << tile->value();
    return out;
}

int MetricsPane::dayBars() const {
    auto* series = qobject_cast<QBarSeries*>(days_->chart()->series().value(0));
    return series && !series->barSets().isEmpty() ? int(series->barSets().first()->count()) : 0;
}

QStringList MetricsPane::dayLabels() const {
    QStringList out;
    for (QAbstractAxis* axis : days_->chart()->axes(Qt::Horizontal))
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
            for (const QString& label : categories->categories())
                if (!label.trimmed().isEmpty()) out << label;
    return out;
}

QStringList MetricsPane::appsShown() const { return appNames_; }
