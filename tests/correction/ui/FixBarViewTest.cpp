// What the fix bar's card shows for each state of its controller, and that its taps reach it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "correction/KeepStore.h"
#include "correction/ui/BarSymbols.h"
#include "correction/ui/Capsule.h"
#include "correction/ui/FixBarWindow.h"
#include "correction/ui/FixChooserView.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

class FixBarViewTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        KeepStore::resetForTests();
        bar = std::make_unique<FixChooser>(FixBarWindow::factory());
    }
    void TearDown() override {
        bar.reset();
        KeepStore::resetForTests();
    }
    FixChooser::Pick pick() {
        return
            [this](const FixOffer&, const std::optional<QString>& option, std::function<void(FixOffer::State)> done) {
                if (held) {
                    pending = std::move(done);
                    return;
                }
                done(option ? FixOffer::State::fixed(*option) : FixOffer::State::kept());
            };
    }
    FixChooser::Massage massage() {
        return [](const QList<Tone>&, bool, std::function<void(bool)> done) { done(true); };
    }
    FixChooserView* view() const { return static_cast<FixBarWindow*>(bar->panel())->view(); }
    QWidget* window() const { return static_cast<FixBarWindow*>(bar->panel()); }
    // The live widgets of that name (rows being replaced are hidden).
    template <typename T = QWidget>
    QList<T*> live(const QString& name) const {
        QList<T*> out;
        for (T* w : view()->findChildren<T*>(name))
            if (w->isVisibleTo(view())) out << w;
        return out;
    }
    QString title() const {
        const auto titles = live<QLabel>("title");
        return titles.isEmpty() ? QString() : titles.first()->text();
    }
    // The painted symbols standing on their own in the card.
    QList<BarSymbols::Name> marks() const {
        QList<BarSymbols::Name> out;
        for (auto* m : view()->findChildren<SymbolMark*>())
            if (m->isVisibleTo(view())) out << m->name();
        return out;
    }
    // Every text the card shows, to be sure no stand-in glyph is left in one.
    QString allText() const {
        QString out;
        for (auto* l : live<QLabel>(QString())) out += l->text();
        for (auto* b : live<QAbstractButton>(QString())) out += b->text();
        return out;
    }
    QStringList texts(const QString& name) const {
        QStringList out;
        for (auto* w : live<QAbstractButton>(name)) out << w->text();
        return out;
    }
    void showWith(const QList<FixOffer>& offers, bool withMassage = false, bool ask = false,
                  std::optional<QString> heading = std::nullopt, QList<Tone> applied = {}) {
        bar->show(offers, pick(), withMassage ? massage() : nullptr,
                  withMassage ? FixChooser::Undo([](std::function<void(bool)> done) { done(true); }) : nullptr, heading,
                  ask, applied);
        QCoreApplication::processEvents();
    }

    ManualClock clock;
    std::unique_ptr<FixChooser> bar;
    bool held = false;
    std::function<void(FixOffer::State)> pending;
};

TEST_F(FixBarViewTest, ThePanelTakesClicksButNeverTheFocus) {
    showWith({FixOffer::make("olama", "olama", {"Ollama"})});
    const Qt::WindowFlags flags = window()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & Qt::WindowTransparentForInput);
    EXPECT_TRUE(window()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(FixBarViewTest, OneOfferSingularSeveralPluralAndAtMostThreeOptions) {
    showWith({FixOffer::make("olama", "olama", {"Ollama", "Olam", "Llama", "Alma", "Lama"})});
    EXPECT_EQ(title(), "This might be misheard · tap the right word");
    EXPECT_EQ(texts("option"), (QStringList{"Ollama", "Olam", "Llama"}));
    EXPECT_EQ(texts("keep"), QStringList{"Keep"});
    EXPECT_EQ(live<Capsule>("option").first()->look().fill, FixChooserView::green());  // the first is the filled one

    showWith({FixOffer::make("a", "a", {"A"}), FixOffer::make("b", "b", {"B"})});
    EXPECT_EQ(title(), "These might be misheard · tap the right words");
}

TEST_F(FixBarViewTest, RowsShowWorkingFixedAndKept) {
    held = true;
    QList<FixOffer> offers{FixOffer::make("olama", "olama", {"Ollama"}), FixOffer::make("teh", "teh", {"the"})};
    showWith(offers);
    live<QAbstractButton>("option").first()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(live("working").size(), 1);
    // The other row waits for this fix.
    for (auto* button : live<QAbstractButton>("option")) EXPECT_FALSE(button->isEnabled());
    pending(FixOffer::State::fixed("Ollama"));
    QCoreApplication::processEvents();
    ASSERT_EQ(live<QLabel>("fixed").size(), 1);
    EXPECT_EQ(live<QLabel>("fixed").first()->text(), "Ollama");
    EXPECT_TRUE(marks().contains(BarSymbols::Name::checkCircle));
    EXPECT_TRUE(live<Capsule>("word").first()->look().strike);

    held = false;
    live<QAbstractButton>("keep").first()->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(live<QLabel>("kept").size(), 1);
    EXPECT_EQ(live<QLabel>("kept").first()->text(), "Kept");
}

TEST_F(FixBarViewTest, AskingShowsOnlyTheButtonThenTheDials) {
    showWith({}, true, true);
    EXPECT_EQ(title(), "That was a long one · want it reworded?");
    EXPECT_EQ(live("massageThis").size(), 1);
    EXPECT_TRUE(live("chip-formal").isEmpty());
    live<QAbstractButton>("massageThis").first()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(live("chip-formal").size(), 1);
    EXPECT_EQ(texts("chip-concise"), QStringList{"Shorter"});
    EXPECT_EQ(texts("chip-flourish"), QStringList{"Longer"});
    EXPECT_TRUE(live("back").isEmpty());
}

TEST_F(FixBarViewTest, PickedChipsAreCheckedAndBackAndAgainShowOnlyWhenDone) {
    showWith({}, true, false, QString("Proofread done · want a different tone?"), {Tone::polite});
    EXPECT_EQ(title(), "Proofread done · want a different tone?");
    EXPECT_EQ(texts("chip-polite"), QStringList{"Polite"});
    EXPECT_EQ(live<Capsule>("chip-polite").first()->symbol(), BarSymbols::Name::check);
    EXPECT_EQ(texts("chip-friendly"), QStringList{"Friendly"});
    EXPECT_FALSE(live<Capsule>("chip-friendly").first()->symbol());
    EXPECT_EQ(live<Capsule>("back").first()->symbol(), BarSymbols::Name::turnBack);
    EXPECT_EQ(live<Capsule>("again").first()->symbol(), BarSymbols::Name::turnAgain);
    EXPECT_EQ(live("back").size(), 1);
    EXPECT_EQ(live("again").size(), 1);
    live<QAbstractButton>("back").first()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->massage(), FixChooser::MassageState::open());
    EXPECT_TRUE(live("back").isEmpty());
    EXPECT_TRUE(TestHome::logLines().contains("massage bar: tapped Back"));
}

TEST_F(FixBarViewTest, SymbolsArePaintedNotWrittenAsGlyphs) {
    showWith({FixOffer::make("olama", "olama", {"Ollama"})});
    EXPECT_EQ(marks(), (QList<BarSymbols::Name>{BarSymbols::Name::exclamationCircle, BarSymbols::Name::arrowRight}));
    EXPECT_EQ(live<Capsule>("close").first()->symbol(), BarSymbols::Name::xmark);
    EXPECT_EQ(marks().first(), BarSymbols::Name::exclamationCircle);
    const QString offered = allText();

    showWith({}, true, true);
    EXPECT_EQ(marks(), QList<BarSymbols::Name>{BarSymbols::Name::sparkles});
    EXPECT_EQ(live<Capsule>("massageThis").first()->symbol(), BarSymbols::Name::sparkles);
    EXPECT_EQ(texts("massageThis"), QStringList{"Massage this"});
    for (const QChar glyph : QStringLiteral("⚠✦✕→✓↶↻"))
        EXPECT_FALSE((offered + allText()).contains(glyph)) << QString(glyph).toStdString();

    // Each symbol inks its box in the colour asked, and only there.
    for (const BarSymbols::Name name :
         {BarSymbols::Name::exclamationCircle, BarSymbols::Name::sparkles, BarSymbols::Name::xmark,
          BarSymbols::Name::arrowRight, BarSymbols::Name::check, BarSymbols::Name::checkCircle,
          BarSymbols::Name::turnBack, BarSymbols::Name::turnAgain}) {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        BarSymbols::draw(p, name, QRectF(10, 10, 20, 20), Qt::red);
        p.end();
        int inked = 0, outside = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (qAlpha(image.pixel(x, y)) > 0) (QRect(9, 9, 22, 22).contains(x, y) ? inked : outside)++;
        EXPECT_GT(inked, 40) << int(name);
        EXPECT_EQ(outside, 0) << int(name);
    }
}

TEST_F(FixBarViewTest, TheOutlineFlashEasesAndEndsUnlit) {
    showWith({FixOffer::make("olama", "olama", {"Ollama"})});
    // Lit by the first step, easing in rather than jumping.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->pulse() && view()->glowing(); }, 1000));
    // Three flashes over 0.75 s, then it rests unlit with nothing running.
    QTest::qWait(1200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view()->pulse() && !view()->glowing() && view()->glow() == 0; }, 2000));
    QTest::qWait(300);
    EXPECT_FALSE(view()->pulse());
    EXPECT_FALSE(view()->glowing());
    EXPECT_EQ(view()->glow(), 0);

    // Hidden mid-flash: it stops at once and stays unlit.
    showWith({FixOffer::make("teh", "teh", {"the"})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->glowing(); }, 1000));
    window()->hide();
    EXPECT_FALSE(view()->glowing());
    EXPECT_EQ(view()->glow(), 0);
    QTest::qWait(900);
    EXPECT_FALSE(view()->pulse());
    EXPECT_FALSE(view()->glowing());
}

TEST_F(FixBarViewTest, TheCloseButtonClosesTheBar) {
    showWith({FixOffer::make("olama", "olama", {"Ollama"})});
    live<QAbstractButton>("close").first()->click();
    EXPECT_FALSE(bar->panel()->visible());
}

}  // namespace
