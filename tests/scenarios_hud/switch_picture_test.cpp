// A switch pressed with the pointer changes its setting in the frame of the release and its
// picture in the frame after: the button handlers run before that frame's updates.

#include <string>

#include "host/store/settings_store.hpp"
#include "real_game.hpp"

namespace {

using real::RealGame;
using tossaro::GameManager;

class SwitchPicture : public RealGame {
protected:
    std::string picture(const host::Button& b) {
        return b.gameObject().getComponent<host::Image>()->sprite;
    }
};

TEST_F(SwitchPicture, APointerPressShowsItsNewPictureOneFrameAfterTheRelease) {
    open("level03");
    // Both switches on, stored and shared alike, so that a press turns each off.
    engine().settings().set("Sound", 1);
    engine().settings().set("Vibrate", 1);
    gm().commonData->soundOn = true;
    gm().commonData->VibrateOn = true;
    startAndWaitForPlay();
    click(*gm().uiHolder->SettingButton);
    session->runFrames(60); // the menu slides in
    struct Case {
        const char* name;
        host::Ref<host::Button> button;
        bool (*state)(const GameManager&);
    };
    const Case cases[] = {
        {"sound", gm().uiHolder->Sound, [](const GameManager& g) { return g.commonData->soundOn; }},
        {"vibrate", gm().uiHolder->Vibrate,
         [](const GameManager& g) { return g.commonData->VibrateOn; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.button);
        const bool before = c.state(gm());
        const std::string shown = picture(*c.button);
        click(*c.button); // press and release, the release's frame included
        EXPECT_NE(c.state(gm()), before) << "the setting changes at the release";
        EXPECT_EQ(picture(*c.button), shown) << "not yet in the frame of the release";
        session->runFrames(1);
        EXPECT_NE(picture(*c.button), shown) << "the frame after shows it";
    }
}

} // namespace
