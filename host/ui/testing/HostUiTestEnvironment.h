// The one application of a window test program and what every window test starts from: the
// offscreen platform (or the X server, for the programs that ask for it), fonts limited to
// DejaVu, the Fusion style with its fixed palette, paints without the platform's idle delay,
// virtual time (HostManualClock as the queue's clock), a display fake with one 1920 x 1080
// monitor, and fixed metrics. The folders and ORV_PROGRAM_DIR are moved by the shared test
// main. HostUiTest is the fixture: each test starts with an empty queue, the clock, the fake's
// monitors and the metrics as the environment made them. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <functional>

class HostApplication;
class HostDisplayFake;
class HostManualClock;

class HostUiTestEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;

    // The program's application, made before the first test.
    static HostApplication& App();
    static HostManualClock& Clock();
    static HostDisplayFake& Display();

    // Programs that test against a real X server call this during static initialisation: the
    // application then uses the xcb platform and the screens' display, and `beforeApplication`
    // runs first (it starts the window manager).
    static void UseWindowSystem(std::function<void()> beforeApplication);
    static bool UsesWindowSystem();

    // What HostUiTest::SetUp does.
    static void ResetForTest();
};

class HostUiTest : public ::testing::Test {
  protected:
    void SetUp() override { HostUiTestEnvironment::ResetForTest(); }
    void TearDown() override;
};
