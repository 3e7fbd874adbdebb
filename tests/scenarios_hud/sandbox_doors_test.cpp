// The two sandbox scenes open from the option menu of a level and from the final scene, after
// every level and the final scene in the scene list, and each has a way back to the levels.

#include <string>

#include "game/scene_link.hpp"
#include "real_game.hpp"

namespace {

using real::RealGame;

class SandboxDoors : public RealGame {
protected:
    host::Button& button(const std::string& path) {
        host::GameObject* o = engine().findObject(path);
        if (!o) throw std::runtime_error("no object " + path);
        host::Button* b = o->getComponent<host::Button>();
        if (!b) throw std::runtime_error("no button on " + path);
        return *b;
    }
    void clickAndSettle(host::Component& widget) {
        click(widget);
        session->runFrames(6);
    }
};

TEST_F(SandboxDoors, TheyComeAfterTheLevelsAndTheFinalScene) {
    open("level01");
    const auto& scenes = engine().content().scenes();
    const size_t levels = engine().content().scenesContaining("GameManager").size();
    ASSERT_GE(scenes.size(), levels + 4);
    EXPECT_EQ(scenes[0].name, "boot");
    EXPECT_EQ(scenes[levels + 1].name, "final");
    EXPECT_EQ(scenes[levels + 2].name, "sandbox_pins");
    EXPECT_EQ(scenes[levels + 3].name, "sandbox_soft");
}

TEST_F(SandboxDoors, TheOptionMenuOpensEachSandboxAndItsBackButtonReturnsToTheLevels) {
    struct Case {
        const char* door;
        const char* scene;
    };
    for (const Case& c : {Case{"HUD/SettingMenu/PinsSandbox", "sandbox_pins"},
                          Case{"HUD/SettingMenu/SoftSandbox", "sandbox_soft"}}) {
        SCOPED_TRACE(c.scene);
        open("level03");
        startAndWaitForPlay();
        clickAndSettle(*gm().uiHolder->SettingButton);
        ASSERT_TRUE(gm().optionMenuOpen);
        session->runFrames(60); // the menu slides in
        clickAndSettle(button(c.door));
        ASSERT_EQ(engine().activeSceneName(), c.scene);
        session->runFrames(60); // it plays: the bodies fall and settle
        clickAndSettle(button("SandboxCanvas/Back"));
        // Back through the boot scene to the first unfinished level (nothing is stored here).
        EXPECT_EQ(engine().activeSceneName(), "level01");
    }
}

TEST_F(SandboxDoors, TheFinalSceneOpensEachSandbox) {
    for (const char* scene : {"sandbox_pins", "sandbox_soft"}) {
        SCOPED_TRACE(scene);
        open("final");
        const std::string door =
            std::string("FinalCanvas/") + (scene == std::string("sandbox_pins") ? "PinsSandbox"
                                                                                 : "SoftSandbox");
        clickAndSettle(button(door));
        EXPECT_EQ(engine().activeSceneName(), scene);
    }
}

} // namespace
