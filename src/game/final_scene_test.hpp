#pragma once
// The final scene after the last level: the congratulation texts in the
// device language, and a replay from the first level.

#include <memory>

#include "game/common.hpp"
#include "host/scene/component.hpp"
#include "host/ui/widgets.hpp"

namespace tossaro {

class FinalSceneTest final : public host::Component {
public:
    std::shared_ptr<Common> data;
    host::Ref<host::Text> GameOverText;
    host::Ref<host::Text> ToBeContinued;

    // The exclamation mark is the full-width one (U+FF01) in both languages.
    static constexpr const char* kGameOverChinese = "恭喜过关！";
    static constexpr const char* kGameOverEnglish = "Congradulation！";
    static constexpr const char* kToBeContinuedChinese = "未完待续...";
    static constexpr const char* kToBeContinuedEnglish = "To Be Continued...";

    void visit(host::Fields& f) override;
    void onFirstFrame() override;

    /// Clears the run's progress, stores "LevelIndex" = 1 and loads build index 1.
    void Replay();
};

} // namespace tossaro
