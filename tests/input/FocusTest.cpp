#include "input/Paster.h"
#include "input/TypingFixture.h"

namespace {

using FocusTest = TypingTest;

TEST_F(FocusTest, TextBeforeCursor) {
    const QString emoji = QStringLiteral("\U0001F44B\U0001F3FD");  // one character, four UTF-16 units
    struct Case {
        const char* name;
        AxRole role;
        std::optional<QString> value;
        std::optional<AxTextRange> range;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"caret at the end", AxRole::TextArea, QStringLiteral("  Dear Sam, "), AxTextRange{12, 0},
         QStringLiteral("Dear Sam,")},
        {"caret in the middle", AxRole::TextField, QStringLiteral("Dear Sam, bye"), AxTextRange{4, 0},
         QStringLiteral("Dear")},
        {"a highlight counts from its start", AxRole::TextArea, QStringLiteral("Dear Sam"), AxTextRange{5, 3},
         QStringLiteral("Dear")},
        {"two characters are too few", AxRole::TextArea, QStringLiteral("Hi there"), AxTextRange{2, 0}, std::nullopt},
        {"three are enough", AxRole::TextArea, QStringLiteral("Hi! there"), AxTextRange{3, 0}, QStringLiteral("Hi!")},
        {"a location past the end reads to the end", AxRole::TextArea, QStringLiteral("Dear Sam"), AxTextRange{99, 0},
         QStringLiteral("Dear Sam")},
        {"a negative location reads to the end", AxRole::TextArea, QStringLiteral("Dear Sam"), AxTextRange{-1, 0},
         QStringLiteral("Dear Sam")},
        {"no range reads to the end", AxRole::TextArea, QStringLiteral("Dear Sam"), std::nullopt,
         QStringLiteral("Dear Sam")},
        {"characters, not code units", AxRole::TextArea, emoji + emoji, AxTextRange{8, 0}, std::nullopt},
        {"a password field is never read", AxRole::SecureTextField, QStringLiteral("hunter22"), AxTextRange{8, 0},
         std::nullopt},
        {"an empty box", AxRole::TextArea, QString(), AxTextRange{0, 0}, std::nullopt},
        {"an unreadable box", AxRole::TextArea, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto element = ScriptedElement::make(c.role, c.value);
        element->range = c.range;
        accessibility.focusOn(app.pid, element);
        EXPECT_EQ(Paster::textBeforeCursor(app), c.expected) << c.name;
    }
    accessibility.focus[app.pid] = AxFocus{AxFocus::Status::NoValue, nullptr};
    EXPECT_EQ(Paster::textBeforeCursor(app), std::nullopt);
}

TEST_F(FocusTest, TextBeforeCursorKeepsTheLastSixHundredCharacters) {
    const QString accent = QStringLiteral("e\u0301");  // two code units, one character
    QString value;
    for (int i = 0; i < 700; ++i) value += accent;
    value += QStringLiteral("end");
    auto element = ScriptedElement::make(AxRole::TextArea, value);
    accessibility.focusOn(app.pid, element);
    const std::optional<QString> context = Paster::textBeforeCursor(app);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->size(), 597 * 2 + 3);
    EXPECT_TRUE(context->endsWith(QStringLiteral("end")));
    EXPECT_TRUE(context->startsWith(accent));
}

TEST_F(FocusTest, NoTextBoxOnlyForKnownControlsThatTakeNoText) {
    struct Case {
        const char* name;
        AxRole role;
        bool settable;
        bool editable;
        bool expected;
    };
    const Case cases[] = {
        {"button", AxRole::Button, false, false, true},
        {"link", AxRole::Link, false, false, true},
        {"check box", AxRole::CheckBox, false, false, true},
        {"slider", AxRole::Slider, false, false, true},
        {"a group is in no list", AxRole::Other, false, false, false},
        {"text field", AxRole::TextField, false, false, false},
        {"combo box", AxRole::ComboBox, false, false, false},
        {"a button whose value is settable", AxRole::Button, true, false, false},
        {"a button that says it is editable", AxRole::Button, false, true, false},
    };
    for (const Case& c : cases) {
        auto element = ScriptedElement::make(c.role, std::nullopt);
        element->scriptedRoleName = QStringLiteral("push button");
        element->settable = c.settable;
        element->isEditable = c.editable;
        accessibility.focusOn(app.pid, element);
        EXPECT_EQ(Paster::noTextBox(app, nullptr), c.expected) << c.name;
    }
}

TEST_F(FocusTest, NoTextBoxLogsTheControlAndTheApplication) {
    auto button = ScriptedElement::make(AxRole::Button, std::nullopt);
    button->scriptedRoleName = QStringLiteral("push button");
    button->settable = button->isEditable = false;
    accessibility.focusOn(app.pid, button);
    EXPECT_TRUE(Paster::noTextBox(app, nullptr));
    app.name.clear();
    EXPECT_TRUE(Paster::noTextBox(app, nullptr));
    EXPECT_EQ(TestHome::logLines(), (QStringList{QStringLiteral("no text box: focus is on a push button in Editor"),
                                                 QStringLiteral("no text box: focus is on a push button in ?")}));
}

TEST_F(FocusTest, NoTextBoxWithTheStartBoxStillFocusedIsFalseWhateverItsRole) {
    auto start = ScriptedElement::make(AxRole::Button, std::nullopt);
    start->settable = start->isEditable = false;
    accessibility.focusOn(app.pid, start);
    EXPECT_FALSE(Paster::noTextBox(app, start));
}

TEST_F(FocusTest, NoTextBoxWithNothingFocused) {
    accessibility.focus[app.pid] = AxFocus{AxFocus::Status::NoValue, nullptr};
    accessibility.focusedWindow[app.pid] = true;
    EXPECT_TRUE(Paster::noTextBox(app, box));  // a window is focused, nothing in it
    EXPECT_FALSE(Paster::noTextBox(app, nullptr));
    accessibility.focusedWindow[app.pid] = false;
    EXPECT_FALSE(Paster::noTextBox(app, box));
    accessibility.focus[app.pid] = AxFocus{AxFocus::Status::Failed, nullptr};
    accessibility.focusedWindow[app.pid] = true;
    EXPECT_FALSE(Paster::noTextBox(app, box));  // an application that shows no accessibility lets the caller type
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

// A stopped or hung program would take the paste's keys only when it wakes, long after the clipboard
// was put back: the text is kept for the user instead.
TEST_F(FocusTest, NoTextBoxInAProgramThatDoesNotAnswer) {
    accessibility.focus[app.pid] = AxFocus{AxFocus::Status::NoAnswer, nullptr};
    EXPECT_TRUE(Paster::noTextBox(app, box));
    EXPECT_TRUE(Paster::noTextBox(app, nullptr));
    EXPECT_EQ(TestHome::logLines(), QStringList({QStringLiteral("no text box: Editor does not answer"),
                                                 QStringLiteral("no text box: Editor does not answer")}));
}

TEST_F(FocusTest, FocusedIsEditable) {
    struct Case {
        const char* name;
        AxRole role;
        bool settable;
        bool editable;
        bool expected;
    };
    const Case cases[] = {
        {"settable", AxRole::Other, true, false, true},
        {"text area by role", AxRole::TextArea, false, false, true},
        {"combo box by role", AxRole::ComboBox, false, false, true},
        {"a search field is not in the editable list", AxRole::SearchField, false, false, false},
        {"says editable", AxRole::Other, false, true, true},
        {"button", AxRole::Button, false, false, false},
    };
    for (const Case& c : cases) {
        auto element = ScriptedElement::make(c.role, std::nullopt);
        element->settable = c.settable;
        element->isEditable = c.editable;
        accessibility.focusOn(app.pid, element);
        EXPECT_EQ(Paster::focusedIsEditable(app), c.expected) << c.name;
    }
    accessibility.focus.clear();
    EXPECT_FALSE(Paster::focusedIsEditable(app));
}

TEST_F(FocusTest, SameWindow) {
    auto windowAt = [](const QString& title, std::optional<QPoint> at) {
        auto window = ScriptedElement::make(AxRole::Window, std::nullopt);
        window->name = title;
        window->at = at;
        return window;
    };
    auto inWindow = [](std::shared_ptr<ScriptedElement> window) {
        auto element = ScriptedElement::make();
        element->win = std::move(window);
        return element;
    };
    auto letter = windowAt(QStringLiteral("Letter"), QPoint(10, 20));
    EXPECT_TRUE(Paster::sameWindow(inWindow(letter), inWindow(letter)));
    EXPECT_TRUE(Paster::sameWindow(inWindow(letter), inWindow(windowAt(QStringLiteral("Letter"), QPoint(10, 20)))));
    EXPECT_FALSE(Paster::sameWindow(inWindow(letter), inWindow(windowAt(QStringLiteral("Letter"), QPoint(11, 20)))));
    EXPECT_FALSE(Paster::sameWindow(inWindow(letter), inWindow(windowAt(QStringLiteral("Notes"), QPoint(10, 20)))));
    EXPECT_TRUE(Paster::sameWindow(inWindow(windowAt(QStringLiteral("A"), std::nullopt)),
                                   inWindow(windowAt(QStringLiteral("A"), QPoint(0, 0)))));
    EXPECT_TRUE(Paster::sameWindow(inWindow(nullptr), inWindow(letter)));
    EXPECT_TRUE(Paster::sameWindow(inWindow(letter), inWindow(nullptr)));
}

TEST_F(FocusTest, RefocusBringsTheWindowForwardAndFocusesTheElement) {
    auto other = ScriptedElement::make();
    accessibility.focusOn(app.pid, other);
    apps.front = RunningApp{77, QStringLiteral("Other"), QStringLiteral("Other"), 9};
    box->onFocus = [this] {
        accessibility.focusOn(app.pid, box);
        return true;
    };
    EXPECT_TRUE(Paster::refocus(box, app));
    EXPECT_EQ(apps.activated, QList<qint64>{app.pid});

    box->onFocus = [] { return false; };  // the application refuses
    accessibility.focusOn(app.pid, other);
    EXPECT_FALSE(Paster::refocus(box, app));
}

// The application was seen by one window while the box sits in another: the box's own window, found by
// its title among the application's windows, is the one brought forward, also when another window of
// the same application is the one in front.
TEST_F(FocusTest, RefocusActivatesTheElementsOwnWindow) {
    app.window = 9;  // "Notes", in front
    apps.front = app;
    apps.titles = {{9, QStringLiteral("Notes")}, {12, QStringLiteral("Letter")}, {30, QStringLiteral("Letter")}};
    apps.owners = {{9, app.pid}, {12, app.pid}, {30, 77}};  // another program's window has the title too
    auto other = ScriptedElement::make();
    accessibility.focusOn(app.pid, other);
    box->onFocus = [this] {
        accessibility.focusOn(app.pid, box);
        return true;
    };
    EXPECT_TRUE(Paster::refocus(box, app));
    EXPECT_EQ(apps.activatedWindows, QList<quint64>{12});

    // Already in front: nothing to bring forward.
    apps.activatedWindows.clear();
    EXPECT_TRUE(Paster::refocus(box, app));
    EXPECT_TRUE(apps.activatedWindows.isEmpty());
}

}  // namespace
