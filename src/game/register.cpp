/*
 * Tells the host's type registry which game types content can name and which of their methods it
 * can call. Data records go in first, then the components, some with a chain of named methods. At
 * the end it adds a callback that clears static state of these types when a run is reset. A local
 * flag turns later calls into no-ops.
 */
#include "game/register.hpp"

#include "game/analytics_init.hpp"
#include "game/common.hpp"
#include "game/final_scene_test.hpp"
#include "game/game_init.hpp"
#include "game/game_manager.hpp"
#include "game/level_browser.hpp"
#include "game/level_names.hpp"
#include "game/level_sensors.hpp"
#include "game/localized_text.hpp"
#include "game/miss_cue.hpp"
#include "game/quit_dialog.hpp"
#include "game/scene_link.hpp"
#include "game/screenshot_handler.hpp"
#include "game/target_mark.hpp"
#include "game/tutorial.hpp"
#include "game/ui_holder.hpp"
#include "host/content/type_registry.hpp"

namespace tossaro {

void registerGameTypes() {
    static bool registered = false; // run resets must be added once
    if (registered) return;
    registered = true;
    host::TypeRegistry& t = host::types();
    // The strings are the names that content uses, so changing one breaks the content that refers
    // to it, while the C++ type behind it can be renamed freely.
    t.record<Common>("Common");
    t.record<LevelNames>("LevelNames");
    t.record<Sheet1>("Sheet1");
    t.component<GameInit>("GameInit");
    t.component<AnalyticsInit>("AnalyticsInit");
    // Every button handler can also be wired in content by name.
    t.component<GameManager>("GameManager")
        .method("LevelReset", &GameManager::LevelReset)
        .method("StartGame", &GameManager::StartGame)
        .method("NextLevel", &GameManager::NextLevel)
        .method("SkipLevel", &GameManager::SkipLevel)
        .method("ShowOption", &GameManager::ShowOption)
        .method("HideOption", &GameManager::HideOption)
        .method("LastScene", &GameManager::LastScene)
        .method("NextScene", &GameManager::NextScene)
        .method("VibrateToggle", &GameManager::VibrateToggle)
        .method("SoundToggle", &GameManager::SoundToggle)
        .method("AssistToggle", &GameManager::AssistToggle)
        .method("TakeScreenShot", &GameManager::TakeScreenShot)
        .method("Restart", &GameManager::Restart);
    t.component<UIHolder>("UIHolder");
    t.component<ScreenshotHandler>("ScreenshotHandler");
    t.component<FloorCheck>("FloorCheck");
    t.component<EndCheck>("EndCheck");
    // The method is listed so that the event of the hint animation can reach it by name; the
    // string has to match the one in content.
    t.component<AnimationEvent>("AnimationEvent")
        .method("StartThisShit", &AnimationEvent::StartThisShit);
    t.component<Tutorial>("Tutorial");
    t.component<FinalSceneTest>("FinalSceneTest").method("Replay", &FinalSceneTest::Replay);
    t.component<SceneLink>("SceneLink").method("Open", &SceneLink::Open);
    // No methods are listed because onCreate() attaches the Yes and No handlers itself.
    t.component<QuitDialog>("QuitDialog");
    t.component<LocalizedText>("LocalizedText");
    t.component<MissCue>("MissCue");
    t.component<Puff>("Puff");
    t.component<TargetMark>("TargetMark");
    // Back, Forward and Play need no names here either: the browser attaches them to its buttons
    // in onFirstFrame().
    t.component<LevelBrowser>("LevelBrowser");
    // Statics outlive a run within the same process. Without this callback a second run would
    // begin with handles and restart data left from the first, so a new static that holds such
    // state needs a line here too.
    host::addRunReset([] {
        GameManager::Instance.reset();
        ScreenshotHandler::instance.reset();
        QuitDialog::instance.reset();
        GameManager::restartCarry_ = {};
    });
}

} // namespace tossaro
