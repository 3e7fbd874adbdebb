// The vibration, sound and tap-aiming switches of the option menu: the stored setting and the
// shared settings record flip together, the button's picture follows in the next frame, and stored
// values other than 0 and 1 make the switch do nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/ui/widgets.hpp"
#include "hud_fixture.hpp"

namespace {

using namespace hud;

struct SwitchCase {
    const char* name;
    const char* key;
    std::optional<int32_t> stored;        // nullopt: never stored (reads as 0)
    std::optional<int32_t> afterOnePress; // nullopt: the press does nothing
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

const SwitchCase kSwitchCases[] = {
    {"VibrateOnToOff", "Vibrate", 1, 0},
    {"VibrateOffToOn", "Vibrate", 0, 1},
    {"VibrateAbsentToOn", "Vibrate", std::nullopt, 1},
    {"VibrateTwoDoesNothing", "Vibrate", 2, std::nullopt},
    {"VibrateNegativeDoesNothing", "Vibrate", -1, std::nullopt},
    {"SoundOnToOff", "Sound", 1, 0},
    {"SoundOffToOn", "Sound", 0, 1},
    {"SoundSevenDoesNothing", "Sound", 7, std::nullopt},
    {"AssistOffToOn", "Assist", 0, 1},
    {"AssistOnToOff", "Assist", 1, 0},
    {"AssistAbsentToOn", "Assist", std::nullopt, 1},
    {"AssistThreeDoesNothing", "Assist", 3, std::nullopt},
};

class Switch : public HudTest, public ::testing::WithParamInterface<SwitchCase> {
protected:
    bool is(const char* key) const { return std::string(GetParam().key) == key; }
    bool& shared() {
        if (is("Vibrate")) return common().VibrateOn;
        return is("Sound") ? common().soundOn : common().assistOn;
    }
    host::Button& button() {
        if (is("Vibrate")) return *ui().Vibrate;
        return is("Sound") ? *ui().Sound : *ui().Assist;
    }
    std::string picture() { return button().gameObject().getComponent<host::Image>()->sprite; }
    std::string pictureFor(bool on) {
        if (is("Vibrate")) return on ? "vibrate_on" : "vibrate_off";
        if (is("Sound")) return on ? "sound_on" : "sound_off";
        return on ? "assist_on" : "assist_off";
    }
    int writes() { return static_cast<int>(lines("setting").size()); }
};

TEST_P(Switch, PressFlipsStoredAndSharedValueAndTheSecondPressRestoresThem) {
    const SwitchCase& c = GetParam();
    open(2);
    if (c.stored) settings().set(c.key, *c.stored);
    // As the boot leaves it: on only for a stored 1.
    shared() = c.stored == 1;
    session->runFrames(2); // the pictures show a change a frame after it
    bool sharedBefore = shared();
    std::string pictureBefore = picture();
    EXPECT_EQ(pictureBefore, pictureFor(sharedBefore));
    int writesBefore = writes();

    button().click();
    if (!c.afterOnePress) {
        EXPECT_EQ(settings().get(c.key), *c.stored);
        EXPECT_EQ(writes(), writesBefore) << "nothing is written";
        EXPECT_EQ(shared(), sharedBefore);
        session->runFrames(1);
        EXPECT_EQ(picture(), pictureBefore);
        return;
    }
    EXPECT_EQ(settings().get(c.key), *c.afterOnePress);
    EXPECT_EQ(shared(), *c.afterOnePress == 1);
    // A press between frames is handled before the next frame's updates, like one dispatched at
    // the start of that frame: its picture shows a frame later.
    session->runFrames(1);
    EXPECT_EQ(picture(), pictureBefore) << "the picture changes in the next frame";
    session->runFrames(1);
    EXPECT_EQ(picture(), pictureFor(shared()));

    button().click();
    EXPECT_EQ(settings().get(c.key), c.stored.value_or(0));
    EXPECT_EQ(shared(), sharedBefore);
    session->runFrames(2);
    EXPECT_EQ(picture(), pictureBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, Switch, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                             return std::string(info.param.name);
                         });

class Switches : public HudTest {};

TEST_F(Switches, OneSwitchLeavesTheOtherAlone) {
    open(2);
    settings().set("Vibrate", 1);
    settings().set("Sound", 1);
    ui().Sound->click();
    EXPECT_EQ(settings().get("Sound"), 0);
    EXPECT_FALSE(common().soundOn);
    EXPECT_EQ(settings().get("Vibrate"), 1);
    EXPECT_TRUE(common().VibrateOn);
}

} // namespace
