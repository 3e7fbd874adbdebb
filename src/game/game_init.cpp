#include "game/game_init.hpp"

#include <algorithm>

#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/store/settings_store.hpp"

namespace tossaro {

void GameInit::visit(host::Fields& f) {
    f.field("common", common);
}

void GameInit::onFirstFrame() {
    if (!common) {
        host::log::error("GameInit has no Common record: nothing to boot");
        return;
    }
    host::SettingsStore& store = engine().settings();
    if (!store.has("Vibrate")) store.set("Vibrate", 1);
    vibrate = store.get("Vibrate");
    common->VibrateOn = vibrate == 1;

    if (!store.has("Sound")) store.set("Sound", 1);
    sound = store.get("Sound");
    common->soundOn = sound == 1;

    // Off until the player turns it on in the option menu: nothing is written for it here.
    common->assistOn = store.has("Assist") && store.get("Assist") == 1;

    if (store.has("LevelIndex")) levelIndex = store.get("LevelIndex");

    // A stored value past the end of the array marks the whole array and no further.
    int marked = std::min<int64_t>(levelIndex, static_cast<int64_t>(common->levels.size()));
    for (int k = 0; k < marked; ++k)
        common->levels[static_cast<size_t>(k)] = true;

    LoadLevel();
}

void GameInit::LoadLevel() {
    if (!common) return;
    for (size_t k = 0; k < common->levels.size(); ++k) {
        if (!common->levels[k]) {
            engine().loadScene(static_cast<int>(k) + 1);
            return;
        }
    }
    // Every level finished: the final scene that follows the last level, not an empty boot
    // scene.
    int finalScene = static_cast<int>(common->levels.size()) + 1;
    if (finalScene < engine().sceneCount()) {
        engine().loadScene(finalScene);
        return;
    }
    host::log::warning("Every level is finished and no scene follows the last level");
}

} // namespace tossaro
