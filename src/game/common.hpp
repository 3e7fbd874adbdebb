#pragma once
// The shared settings record of the run (content/record/Common.json): one
// instance, referenced by every component that needs it. Header-only so that
// the audio manager can hold it without linking the game library.

#include <string>
#include <vector>

#include "host/content/content_library.hpp"
#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"

namespace tossaro {

class Common final : public host::Record {
public:
    /// Entry k true: the level with build index k + 1 is finished or skipped in this run.
    std::vector<bool> levels;
    bool soundOn = true;
    bool VibrateOn = true;
    /// Tap aiming: tap the throwable, tap where to throw, press the throw button.
    bool assistOn = false;

    void visit(host::Fields& f) override {
        f.field("levels", levels);
        // Levels index this array with their build index minus one.
        int levelScenes = 0;
        if (host::Engine* e = host::Engine::current())
            levelScenes = e->content().countScenesContaining("GameManager");
        std::string message = "has " + std::to_string(levels.size()) +
                              " entries but the scene list has " + std::to_string(levelScenes) +
                              " level scenes";
        f.require(static_cast<int>(levels.size()) >= levelScenes, "levels", message.c_str());
        f.field("soundOn", soundOn);
        f.field("VibrateOn", VibrateOn);
        f.field("assistOn", assistOn);
    }
};

} // namespace tossaro
