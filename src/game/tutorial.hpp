#pragma once
// Beside the first level's blackboard: writes the welcome text in the device language.

#include "host/scene/component.hpp"
#include "host/ui/widgets.hpp"

namespace tossaro {

class Tutorial final : public host::Component {
public:
    host::Ref<host::Text> blackBoardText;

    static constexpr const char* kChineseText = "欢迎来到投掷游戏\n"
                                                "我们只有一个规则\n"
                                                "那就是<Tossaro>\n"
                                                "快发挥你的想象力\n"
                                                "跟随指引开始投掷吧！";
    static constexpr const char* kEnglishText =
        "Welcome to <Tossaro> \nSwipe to Throw & Don't let it drop  \nGood luck, have fun! ";

    void visit(host::Fields& f) override;
    void onFirstFrame() override;
};

} // namespace tossaro
