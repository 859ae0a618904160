// Reading 32-bit window properties back from a real X server.
#include <gtest/gtest.h>

#include <vector>

#include "linux/x11/X11Display.h"
#include "linux/x11/X11Properties.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Each test gets its own connection and a window that is never shown, since properties only need
// the window to exist.
class X11PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = X11Display::open();
        ASSERT_NE(display_, nullptr);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the display may be
        // null here.
        if (!display_) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }
    // For 32-bit properties Xlib takes an array of long, even where a long has 64 bits, hence the
    // element type. The sync makes sure the server has the property before a test reads it.
    void set32(const char* name, Atom type, const std::vector<long>& items) {
        XChangeProperty(display_, window_, atom(name), type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), int(items.size()));
        XSync(display_, False);
    }
    Display* display_ = nullptr;
    Window window_ = 0;
};

TEST_F(X11PropertiesTest, ItemsComeBackWholeAndUnsigned) {
    // 0xFFFFFFFF is how a window on every desktop is marked: it must not come back sign-extended.
    set32("_TEST_DESKTOP", XA_CARDINAL, {long(0xFFFFFFFFl), 0, 7});
    EXPECT_EQ(X11Properties::longs(display_, window_, "_TEST_DESKTOP", XA_CARDINAL),
              (std::vector<unsigned long>{0xFFFFFFFFul, 0, 7}));
}

TEST_F(X11PropertiesTest, AbsentMistypedOrNarrowPropertiesAreEmpty) {
    set32("_TEST_ATOMS", XA_ATOM, {long(XA_STRING)});
    const char text[] = "abcd";
    // The type is the one asked for below, but the items are 8 bits wide, so only the width can
    // rule this property out.
    XChangeProperty(display_, window_, atom("_TEST_TEXT"), XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), 4);
    XSync(display_, False);
    EXPECT_TRUE(X11Properties::longs(display_, window_, "_TEST_NOT_SET", XA_CARDINAL).empty());
    EXPECT_TRUE(X11Properties::longs(display_, window_, "_TEST_ATOMS", XA_CARDINAL).empty());
    // The same property read with its own type gives its one item, which shows that the mismatch
    // emptied the read above.
    EXPECT_EQ(X11Properties::longs(display_, window_, "_TEST_ATOMS", XA_ATOM).size(), 1u);
    EXPECT_TRUE(X11Properties::longs(display_, window_, "_TEST_TEXT", XA_CARDINAL).empty());
}

// Without a limit argument the first 4096 of the 5000 items come back, so the last one is 4095. A
// limit of 65536 is above the length and gives them all.
TEST_F(X11PropertiesTest, LongListsStopAtTheLimit) {
    std::vector<long> many(5000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = long(i);
    set32("_TEST_MANY", XA_WINDOW, many);
    const auto standard = X11Properties::longs(display_, window_, "_TEST_MANY", XA_WINDOW);
    ASSERT_EQ(standard.size(), 4096u);
    EXPECT_EQ(standard.back(), 4095u);
    EXPECT_EQ(X11Properties::longs(display_, window_, "_TEST_MANY", XA_WINDOW, 65536).size(), 5000u);
}

TEST_F(X11PropertiesTest, AWindowThatIsGoneGivesNothing) {
    // Starts with one item, so an empty list at the end shows that the call ran and replaced it.
    std::vector<unsigned long> values{1};
    // Xlib's default handler ends the process on an error such as a bad window. Trapped, the error
    // comes back as a code instead.
    const int error = X11Display::trapErrors(
        display_, [&] { values = X11Properties::longs(display_, 0x7fffff0, "_NET_WM_PID", XA_CARDINAL); });
    EXPECT_NE(error, 0);
    EXPECT_TRUE(values.empty());
}

}  // namespace
