#pragma once
// A small game for the HUD suites: build index 0 is a boot scene with GameInit, the level
// scenes "level01".. follow (each with the level controller, both advert controllers, an audio
// manager and every HUD widget), and a title table with one row per level unless a test gives
// its own rows. The tests press the HUD buttons through Button::click, as the UI dispatch would.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/common.hpp"
#include "game/game_manager.hpp"
#include "game/ui_holder.hpp"
#include "host/loop/engine.hpp"
#include "host/store/settings_store.hpp"
#include "host/ui/widgets.hpp"
#include "support/content_fixture.hpp"
#include "support/trace_lines.hpp"

namespace hud {

using nlohmann::json;
using tossaro::Common;
using tossaro::GameManager;
using tossaro::Session;
using tossaro::UIHolder;

inline std::string levelName(int buildIndex) {
    char name[16];
    std::snprintf(name, sizeof name, "level%02d", buildIndex);
    return name;
}

/// Rows of the title table: "Title k" and "标题k" for every level.
inline std::string defaultTitleRows(int levels) {
    std::string rows;
    for (int k = 1; k <= levels; ++k)
        rows += std::string(k > 1 ? ", " : "") + R"({"scenename": ")" + levelName(k) +
                R"(", "titlename": "Title )" + std::to_string(k) + R"(", "chinesename": "标题)" +
                std::to_string(k) + R"("})";
    return rows;
}

/// The widgets of a level's HUD, all below the root object "Canvas".
inline const char* kHudWidgets = R"(
    {"name": "HUD", "components": [{"type": "UIHolder",
        "SettingMenu": "Canvas/SettingMenu", "FinishMenu": "Canvas/FinishMenu",
        "SettingButton": "Canvas/SettingButton", "StartButton": "Canvas/Start",
        "FinishLevel": "Canvas/FinishLevel", "NextLevel": "Canvas/NextLevel",
        "LastLevel": "Canvas/LastLevel", "Vibrate": "Canvas/Vibrate", "Sound": "Canvas/Sound",
        "Confirm": "Canvas/Confirm", "Skip": "Canvas/Skip", "ScreenShot": "Canvas/ScreenShot",
        "MainTitle": "Canvas/MainTitle", "SubTitle": "Canvas/SubTitle",
        "Description": "Canvas/Description", "levelText": "Canvas/LevelText",
        "levelNumber": "Canvas/LevelNumber", "skipText": "Canvas/Skip/Label",
        "VibreteOn": "vibrate_on", "VibreteOff": "vibrate_off",
        "SoundOn": "sound_on", "SoundOff": "sound_off",
        "Assist": "Canvas/Assist", "AssistOn": "assist_on", "AssistOff": "assist_off"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "SettingMenu", "components": [{"type": "RectWidget", "anchoredPosition": [0, 2590]}]},
        {"name": "FinishMenu", "components": [{"type": "RectWidget", "anchoredPosition": [0, -2000]}]},
        {"name": "SettingButton", "components": [{"type": "Button"}]},
        {"name": "Start", "components": [{"type": "Button"}]},
        {"name": "FinishLevel", "components": [{"type": "Button"}]},
        {"name": "NextLevel", "components": [{"type": "Button"},
            {"type": "Image", "color": [0.5, 0.5, 0.5, 0.5]}]},
        {"name": "LastLevel", "components": [{"type": "Button"}]},
        {"name": "Vibrate", "components": [{"type": "Button"}, {"type": "Image", "sprite": "unset"}]},
        {"name": "Sound", "components": [{"type": "Button"}, {"type": "Image", "sprite": "unset"}]},
        {"name": "Assist", "components": [{"type": "Button"}, {"type": "Image", "sprite": "unset"}]},
        {"name": "Confirm", "components": [{"type": "Button"}]},
        {"name": "Skip", "components": [{"type": "Button"}], "children": [
            {"name": "Label", "components": [{"type": "Text", "text": "from the level data"}]}]},
        {"name": "ScreenShot", "components": [{"type": "Button"}]},
        {"name": "MainTitle", "components": [{"type": "Text", "text": "from the level data"}]},
        {"name": "SubTitle", "components": [{"type": "Text", "text": "from the level data"}]},
        {"name": "Description", "components": [{"type": "Text", "text": "from the level data"}]},
        {"name": "LevelText", "components": [{"type": "Text"}]},
        {"name": "LevelNumber", "components": [{"type": "Text"}]}]})";

/// A level scene; optionally without the camera's screenshot handler or the advert controllers.
inline std::string levelScene(bool screenshotHandler = true, bool adverts = true) {
    std::string camera = screenshotHandler ? R"(, {"type": "ScreenshotHandler"})" : "";
    std::string ads =
        adverts ? R"(, {"type": "RewardedVideoAdScene"}, {"type": "InterstitialAdScene"})" : "";
    return R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0.5, 0, -10],
         "components": [{"type": "Camera", "orthographicSize": 5})" +
           camera + R"(]},
        {"name": "AudioManager", "components": [
            {"type": "AudioManager", "SS": "ss", "win": "win", "data": "Common"}]},
        {"name": "Platform", "position": [-4, -2], "components": [{"type": "Platform"}]},
        {"name": "GameManager", "components": [
            {"type": "GameManager", "item": "item", "checkCount": 1, "commonData": "Common",
             "levelNames": "LevelNames"})" +
           ads + "]}," + kHudWidgets + "]}";
}

struct GameOptions {
    int levels = 11;       // level scenes after the boot scene
    std::string titleRows; // empty: defaultTitleRows(levels)
    bool screenshotHandler = true;
    /// More level scenes (name, scene), after the regular ones; each has an entry in Common.
    std::vector<std::pair<std::string, std::string>> extraLevels;
    std::string finalScene; // a scene without a level controller after all levels, if given
};

/// The content of the small game.
struct Game {
    testing_support::ContentFixture content;
    int levels;

    explicit Game(GameOptions o = {}) : levels(o.levels) {
        std::string entries;
        size_t count = static_cast<size_t>(o.levels) + o.extraLevels.size();
        for (size_t k = 0; k < count; ++k)
            entries += k ? ", false" : "false";
        content.record("Common", R"({"type": "Common", "levels": [)" + entries +
                                     R"(], "soundOn": true, "VibrateOn": true})");
        content.record("LevelNames",
                       R"({"type": "LevelNames", "SheetName": "Titles",
            "WorksheetName": "Sheet", "dataArray": [)" +
                           (o.titleRows.empty() ? defaultTitleRows(o.levels) : o.titleRows) + "]}");
        content.templ("item", R"({"name": "Item", "tag": "Bottle"})");
        content.sound("ss").sound("win");
        content.scene("boot", R"({"objects": [{"name": "Boot", "components": [
            {"type": "GameInit", "common": "Common"}]}]})");
        for (int k = 1; k <= o.levels; ++k)
            content.scene(levelName(k), levelScene(o.screenshotHandler));
        for (auto& [name, scene] : o.extraLevels)
            content.scene(name, scene);
        if (!o.finalScene.empty()) content.scene("final", o.finalScene);
    }
};

/// A session on a Game, opened on one scene.
class HudTest : public ::testing::Test {
protected:
    std::unique_ptr<Game> game;
    std::unique_ptr<Session> session;

    void makeGame(GameOptions o = {}) { game = std::make_unique<Game>(std::move(o)); }

    /// Opens the scene at this build index (the game is made with defaults if not made yet) and
    /// runs its first frame. An empty `dataDir` keeps the settings in memory.
    void open(int buildIndex, const std::string& language = "en", const std::string& dataDir = "") {
        if (!game) makeGame();
        session.reset();
        tossaro::SessionConfig c;
        c.contentDir = game->content.dir();
        c.language = language;
        c.dataDir = dataDir;
        session = std::make_unique<Session>(c);
        session->openScene(buildIndex);
        session->runFrames(1);
        ASSERT_EQ(session->engine().activeSceneIndex(), buildIndex)
            << session->engine().lastLoadError();
    }

    GameManager& gm() { return *GameManager::Instance; }
    UIHolder& ui() { return *gm().uiHolder; }
    Common& common() { return *gm().commonData; }
    host::SettingsStore& settings() { return session->engine().settings(); }
    host::GameObject* object(const std::string& path) {
        host::GameObject* o = session->engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    std::string text(const std::string& path) {
        return object(path)->getComponent<host::Text>()->text;
    }
    host::Color forwardColour() {
        return object("Canvas/NextLevel")->getComponent<host::Image>()->color;
    }
    /// Marks levels 1..count finished in this run.
    void finishLevels(int count) {
        for (int k = 0; k < count; ++k)
            common().levels[static_cast<size_t>(k)] = true;
    }

    std::vector<json> lines(const std::string& kind) {
        return testing_support::traceLinesOfKind(session->trace().lines(), kind);
    }
    std::vector<std::string> logTexts() {
        std::vector<std::string> out;
        for (const json& j : lines("log"))
            out.push_back(j["text"].get<std::string>());
        return out;
    }
    /// Build indices of the scenes loaded so far, in order.
    std::vector<int> sceneLoads() {
        std::vector<int> out;
        for (const json& j : lines("scene"))
            out.push_back(j["index"].get<int>());
        return out;
    }
};

inline const host::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline const host::Color kGrey{118.0f / 255.0f, 118.0f / 255.0f, 118.0f / 255.0f, 1.0f};

} // namespace hud
