#pragma once
// Boot: makes sure the two switches exist in the stored settings, copies them
// into Common, marks the levels that "LevelIndex" counts as finished and loads
// the first level that is not.

#include <memory>

#include "game/common.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class GameInit final : public host::Component {
public:
    std::shared_ptr<Common> common;
    int32_t levelIndex = 0;
    int32_t vibrate = 0;
    int32_t sound = 0;

    void visit(host::Fields& f) override;
    void onFirstFrame() override;
    void LoadLevel();
};

} // namespace tossaro
