// A whole run, as a player would make it: the boot scene opens the first level, each level is
// won with its recorded swipe and left through the finish menu's button, a boot with every level
// finished opens the final scene again, and its replay button starts over. Checked through the
// trace.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/services/ads.hpp"
#include "host/store/settings_store.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"
#include "support/temp_dir.hpp"
#include "support/trace_lines.hpp"

namespace {

using tossaro::GameManager;
using tossaro::Session;

std::vector<nlohmann::json> traceOf(Session& s, const std::string& kind) {
    return testing_support::traceLinesOfKind(s.trace().lines(), kind);
}

// Presses and releases a button where the player sees it.
void click(Session& s, host::Button& button) {
    host::Engine& e = s.engine();
    auto* rect = button.gameObject().getComponent<host::RectWidget>();
    ASSERT_NE(rect, nullptr);
    host::Vec2 c = host::ui::widgetRect(*rect, e.screenWidth(), e.screenHeight()).centre();
    host::Vec2 px = c * host::ui::scaleFactor(e.screenWidth(), e.screenHeight());
    uint64_t f = s.frame();
    s.input().add(tossaro::pointerAtScreen(f, host::InputEvent::Type::Press, px));
    s.input().add(tossaro::pointerAtScreen(f + 1, host::InputEvent::Type::Release, px));
    s.runFrames(3);
}

TEST(FullRun, BootThroughEveryLevelToTheFinalSceneAndReplay) {
    testing_support::TempDir data;
    tossaro::SessionConfig config;
    config.dataDir = data.str() + "/data";
    config.picturesDir = data.str() + "/pictures";
    Session s(config);
    // No advert fills: an interstitial between levels would sit over the next level's start.
    host::AdSettings noFill = s.engine().ads().settings();
    noFill.fillRate = 0.0f;
    s.engine().ads().configure(noFill);
    s.openScene(0);
    s.runFrames(2);
    host::Engine& e = s.engine();
    // The levels come right after the boot scene and the final scene right after them; other
    // scenes (the sandboxes) may follow it.
    const int lastLevel = static_cast<int>(e.content().scenesContaining("GameManager").size());
    ASSERT_GE(lastLevel, 3);
    ASSERT_GT(e.sceneCount(), lastLevel + 1);
    ASSERT_EQ(e.content().scenes()[static_cast<size_t>(lastLevel + 1)].name, "final");

    for (int level = 1; level <= lastLevel; ++level) {
        SCOPED_TRACE("build index " + std::to_string(level));
        ASSERT_EQ(e.activeSceneIndex(), level);
        // The recorded swipe, shifted to the frame this level was loaded.
        std::string name = e.activeSceneName();
        uint64_t loaded = traceOf(s, "scene").back()["frame"].get<uint64_t>();
        // A swinging bar follows the time since the game started (a 40-frame swing): its level is
        // played from the same point of the swing as when its swipe was recorded.
        bool swinging = false;
        for (host::Component* c : e.findAll<host::Component>())
            if (c->typeName() == "Stick") swinging = true;
        if (swinging) loaded += (40 - loaded % 40) % 40;
        for (tossaro::ScriptedEvent ev : tossaro::loadInputScript(std::string(TOSSARO_CONTENT_DIR) +
                                                                  "/solution/" + name + ".json")) {
            ev.frame += loaded;
            s.input().add(ev);
        }
        ASSERT_TRUE(s.runUntil(
            [] {
                GameManager* gm = GameManager::Instance.get();
                return gm && gm->countCheck == gm->checkCount;
            },
            60 * 60))
            << name << " was not won";
        s.runFrames(30); // the finish menu slides in
        GameManager* gm = GameManager::Instance.get();
        ASSERT_TRUE(gm->uiHolder && gm->uiHolder->FinishLevel);
        click(s, *gm->uiHolder->FinishLevel);
    }
    ASSERT_EQ(e.activeSceneName(), "final");

    // Every level was stored and reported on the way.
    std::vector<int> stored;
    for (auto& j : traceOf(s, "setting"))
        if (j["key"] == "LevelIndex") stored.push_back(j["value"].get<int>());
    std::vector<int> expected;
    for (int level = 1; level <= lastLevel; ++level)
        expected.push_back(level);
    EXPECT_EQ(stored, expected);
    int achieved = 0;
    for (auto& j : traceOf(s, "analytics"))
        if (j["name"] == "fb_mobile_level_achieved") ++achieved;
    EXPECT_EQ(achieved, lastLevel);

    // Booting again with every level finished opens the final scene, not an empty boot scene.
    e.loadScene(0);
    s.runFrames(3);
    ASSERT_EQ(e.activeSceneName(), "final");

    // The final scene's replay clears the progress and opens the first level.
    host::Button* replay = nullptr;
    for (host::Button* b : e.findAll<host::Button>())
        for (auto& binding : b->onClick)
            if (binding.method == "Replay") replay = b;
    ASSERT_NE(replay, nullptr);
    click(s, *replay);
    EXPECT_EQ(e.activeSceneIndex(), 1);
    EXPECT_EQ(traceOf(s, "setting").back()["value"], 1);
    EXPECT_EQ(e.settings().get("LevelIndex"), 1);

    std::vector<std::string> scenes;
    for (auto& j : traceOf(s, "scene"))
        scenes.push_back(j["name"]);
    EXPECT_EQ(scenes.front(), "boot");
    EXPECT_EQ(scenes[scenes.size() - 2], "final");
    EXPECT_EQ(scenes.back(), e.content().scenes()[1].name);
    // Boot, the levels, the final scene, the boot again, the final again and the first level.
    EXPECT_EQ(static_cast<int>(scenes.size()), lastLevel + 5);
}

} // namespace
