#include "window/ui/MainView.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/HeapTrim.h"
#include "nav/ShotsNav.h"
#include "look/Theme.h"
#include "window/ui/HowToSeam.h"
#include "window/ui/Pages.h"
#include "window/ui/Sidebar.h"

namespace {

// A surface filled with one theme colour, resolved at every paint so it follows the appearance.
class Fill : public QWidget {
public:
    Fill(const DynamicColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour_.resolve());
    }

private:
    const DynamicColor& colour_;
};

constexpr int kHowToTop = 40, kHowToRight = 24;

}  // namespace

MainView::MainView(Pane pane, ShotsNav* nav, QWidget* parent)
    : QWidget(parent), pane_(pane), nav_(nav ? *nav : ShotsNav::shared()) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The sidebar scrolls when a short screen or a large font leaves it less height than its rows and
    // note need, so the window never has to be taller than the screen it opens on.
    sideScroll_ = new QScrollArea(this);
    sideScroll_->setObjectName(QStringLiteral("sidebarScroll"));
    sideScroll_->setFrameShape(QFrame::NoFrame);
    sideScroll_->setFocusPolicy(Qt::NoFocus);
    sideScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideScroll_->setWidgetResizable(true);
    sidebar_ = new Sidebar(pane_, sideScroll_);
    sideScroll_->setWidget(sidebar_);
    sideScroll_->viewport()->setAutoFillBackground(false);
    sideScroll_->setFixedWidth(sidebar_->width());
    row->addWidget(sideScroll_);
    auto* divider = new Fill(Theme::line(), this);
    divider->setFixedWidth(1);
    row->addWidget(divider);
    detail_ = new Fill(Theme::canvas(), this);
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(detail_, 1);

    connect(sidebar_, &Sidebar::picked, this, &MainView::setPane);
    connect(&nav_, &ShotsNav::paneChanged, this, [this] {
        if (appeared_) takeRequest();
    });
    overlay_ = HowToSeam::overlay(this);
    // Ctrl+1 … Ctrl+9 open the pages in the sidebar's order, Ctrl+, the settings.
    const QList<Pane>& panes = Panes::all();
    for (int i = 0; i < 9 && i < panes.size(); ++i) {
        const Pane target = panes[i];
        connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this), &QShortcut::activated, this,
                [this, target] { setPane(target); });
    }
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this), &QShortcut::activated, this,
            [this] { setPane(Pane::settings); });
    build();
    // No smaller than designed, nor narrower than the sidebar; its height scrolls, and a sidebar that
    // can scroll at the smallest height keeps room for its scroll bar beside the pages.
    const int bar = sidebar_->minimumSizeHint().height() > minHeight
                        ? sideScroll_->verticalScrollBar()->sizeHint().width()
                        : 0;
    setMinimumSize(QSize(minWidth + bar, minHeight).expandedTo(QSize(sidebar_->width() + bar, 0)));
}

void MainView::setPane(Pane pane) {
    if (pane == pane_ && page_) return;
    pane_ = pane;
    sidebar_->setCurrent(pane);
    build();
    emit paneChanged(pane);
}

void MainView::build() {
    // The old page and button go once control is back in the event loop: the request to leave may come
    // from a control on the page itself.
    if (page_) {
        detail_->layout()->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
        HeapTrim::soon();  // what the page held (pictures, documents, players) is freed with it
    }
    page_ = Pages::build(pane_, detail_);
    detail_->layout()->addWidget(page_);
    if (howTo_) {
        howTo_->hide();
        howTo_->deleteLater();
    }
    howTo_ = HowToSeam::button(Panes::howTo(pane_), detail_);
    if (howTo_) howTo_->show();
    placeOverlays();
}

void MainView::takeRequest() {
    const std::optional<Pane> wanted = nav_.pane();
    if (!wanted) return;
    nav_.setPane(std::nullopt);  // used once, whether or not the page changes
    setPane(*wanted);
}

void MainView::placeOverlays() {
    if (howTo_) {
        howTo_->adjustSize();
        howTo_->move(detail_->width() - kHowToRight - howTo_->width(), kHowToTop);
        howTo_->raise();
    }
    if (overlay_) {
        overlay_->setGeometry(rect());
        overlay_->raise();
    }
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appeared_ = true;
    takeRequest();
}

void MainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Room for the scroll bar beside the sidebar only while it scrolls.
    const bool scrolls = sidebar_->minimumSizeHint().height() > height();
    sideScroll_->setFixedWidth(sidebar_->width() +
                               (scrolls ? sideScroll_->verticalScrollBar()->sizeHint().width() : 0));
    placeOverlays();
}
