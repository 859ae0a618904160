// The layout check's own judgement of words in a card: clear of the card's edge they pass, at its edge
// (a label whose padding did not take) they are named, and in a list scrolled inside the card they pass.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

#include "look/Card.h"
#include "look/layout/LayoutCheck.h"

namespace {

QString words() { return QStringLiteral("Everything you keep is kept here, on this computer, in any app you use."); }

// A card 300 wide holding one wrapped, centred label; `pad` lays the label out inside it.
QStringList judged(const std::function<void(QLabel&, QVBoxLayout&)>& pad, bool inScroll = false) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(words(), inner);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    innerLayout->addWidget(label);
    pad(*label, *innerLayout);
    QWidget* held = inner;
    if (inScroll) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(inner);
        held = scroll;
    }
    column->addWidget(Card::wrap(held));
    column->addStretch(1);
    page.resize(340, 400);
    page.show();
    QApplication::processEvents();
    return LayoutCheck::clipped(&page);
}

TEST(LayoutCheckTest, WordsInACardKeepClearOfItsEdge) {
    struct Case {
        const char* what;
        std::function<void(QLabel&, QVBoxLayout&)> pad;
        bool named;
    };
    const Case cases[] = {
        {"the label's own margin", [](QLabel& l, QVBoxLayout&) { l.setMargin(20); }, false},
        {"the layout's margins", [](QLabel&, QVBoxLayout& v) { v.setContentsMargins(16, 16, 16, 16); }, false},
        // A frame keeps its contents margins only while its contents are not empty: set on a label still
        // at its first size, they are gone once it is polished, and the words fill the card to its edge.
        {"contents margins lost at polish", [](QLabel& l, QVBoxLayout&) { l.setContentsMargins(20, 20, 20, 20); },
         true},
        {"no padding", [](QLabel&, QVBoxLayout&) {}, true},
    };
    for (const Case& c : cases) {
        const QStringList faults = judged(c.pad);
        EXPECT_EQ(!faults.isEmpty(), c.named) << c.what << ": " << faults.join('\n').toStdString();
        if (c.named && !faults.isEmpty()) {
            EXPECT_TRUE(faults.first().contains("edge of its card")) << c.what;
        }
    }
}

TEST(LayoutCheckTest, WordsScrolledInsideACardMayPassUnderItsEdge) {
    EXPECT_EQ(judged([](QLabel&, QVBoxLayout&) {}, true), QStringList());
}

}  // namespace
