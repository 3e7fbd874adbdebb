#include "game/register.hpp"

#include "game/analytics_init.hpp"
#include "game/common.hpp"
#include "game/game_init.hpp"
#include "game/game_manager.hpp"
#include "game/level_sensors.hpp"
#include "game/ui_holder.hpp"
#include "host/content/type_registry.hpp"
#include "props/saw.hpp"

namespace tossaro {

void registerGameTypes() {
    static bool registered = false; // run resets must be added once
    if (registered) return;
    registered = true;
    host::TypeRegistry& t = host::types();
    t.record<Common>("Common");
    t.component<GameInit>("GameInit");
    t.component<AnalyticsInit>("AnalyticsInit");
    t.component<GameManager>("GameManager").method("LevelReset", &GameManager::LevelReset).method("StartGame", &GameManager::StartGame);
    t.component<UIHolder>("UIHolder");
    t.component<FloorCheck>("FloorCheck");
    t.component<EndCheck>("EndCheck");
    t.component<AnimationEvent>("AnimationEvent").method("StartThisShit", &AnimationEvent::StartThisShit);
    host::addRunReset([] {
        GameManager::Instance.reset();
        Saw::isCollided = false;
    });
}

} // namespace tossaro
