#pragma once
// Base fixture of the tests on the Wayland rig: a fresh home, and the headless KDE session started for
// the test (each test case runs in a process of its own) with the options the fixture asks for.
#include <gtest/gtest.h>

#include "support/TestHome.h"
#include "support/WaylandDesktop.h"

class WaylandTest : public HomeTest {
protected:
    virtual WaylandDesktop::Options options() const { return {}; }
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(rig.start(options())) << rig.error().toStdString();
    }
    void TearDown() override { rig.stop(); }

    WaylandDesktop rig;
};
