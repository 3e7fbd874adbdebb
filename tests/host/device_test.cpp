// Vibration: always counted and traced; the hardware (or its log line) only when allowed.

#include <gtest/gtest.h>

#include "host/log.hpp"
#include "host/services/device.hpp"
#include "host/services/trace.hpp"

namespace {

// Checks which effects a vibration request has in two states: hardware not enabled, and enabled on
// a machine without haptics. The fixture connects a device to a trace, and the tests compare the
// device's counter, the trace lines and the captured log.
class VibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::log::setStderr(false);
        device.setTrace(&trace);
    }
    void TearDown() override { host::log::setStderr(true); }

    int traced() const {
        int n = 0;
        // Matches the exact JSON text, with no space after the colon.
        for (const std::string& l : trace.lines())
            if (l.find(R"("kind":"vibrate")") != std::string::npos) ++n;
        return n;
    }

    // Declared before the device, which is given its address, so it is destroyed after the device.
    host::Trace trace;
    host::Device device;
};

TEST_F(VibrationTest, HeadlessVibrationIsOnlyCountedAndTraced) {
    host::log::Capture log;
    device.vibrate();
    device.vibrate();
    EXPECT_EQ(device.vibrationCount(), 2);
    EXPECT_EQ(traced(), 2);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(trace.lines().size(), 2u) << "no log line joins the trace";
}

TEST_F(VibrationTest, WithHardwareAllowedAndNoHapticDeviceItLogsVibrate) {
    device.enableHardware(true);
    if (device.hasHaptics()) GTEST_SKIP() << "this machine has a haptic device";
    host::log::Capture log;
    device.vibrate();
    EXPECT_EQ(device.vibrationCount(), 1);
    EXPECT_EQ(traced(), 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Vibrate");
    EXPECT_EQ(log.lines()[0].level, host::LogLevel::Info);

    device.enableHardware(false);
    // Drops the first Vibrate line, so the check below sees just the call made with hardware
    // switched off.
    log.clear();
    device.vibrate();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(device.vibrationCount(), 2);
}

} // namespace
