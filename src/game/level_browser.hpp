#pragma once
// The level browser of the final scene: back and forward through the levels, the shown level's
// number, title and finished mark, and a button that plays it. Like the option menu, it goes at
// most one level past the finished ones; it opens on the last finished level.

#include <memory>

#include "game/common.hpp"
#include "game/level_names.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"
#include "host/ui/widgets.hpp"

namespace tossaro {

class LevelBrowser final : public host::Component {
public:
    std::shared_ptr<Common> data;
    std::shared_ptr<LevelNames> levelNames;
    host::Ref<host::Button> back;
    host::Ref<host::Button> forward;
    host::Ref<host::Button> play;
    host::Ref<host::Text> number;
    host::Ref<host::Text> title;
    host::Ref<host::GameObject> finishedMark;
    int32_t levelNum = 1; // the shown level (its build index)

    void visit(host::Fields& f) override;
    void onFirstFrame() override;

    void Back();
    void Forward();
    /// Loads the shown level.
    void Play();

private:
    bool finished(int32_t level) const;
    int32_t levelCount() const;
    void show();
};

} // namespace tossaro
