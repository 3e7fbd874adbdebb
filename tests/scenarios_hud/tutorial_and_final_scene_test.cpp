// The blackboard welcome text and the final scene: texts by device language, and the replay
// button clearing the progress and opening the first level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace hud;

// The scenes are numbered boot 0, levels 1 to 4, blackboard 5 and final scene 6; the two indices
// below follow a change of this count.
constexpr int kLevels = 4;
constexpr int kBlackboard = kLevels + 1; // build index of the blackboard scene
constexpr int kFinal = kLevels + 2;      // the final scene follows every level

// Both texts start empty, so what the tests read has to come from FinalSceneTest, and the click
// reaches Replay through the scene's own onClick wiring.
const char* kFinalScene = R"({"objects": [
    {"name": "Final", "components": [{"type": "FinalSceneTest", "data": "Common",
        "GameOverText": "Canvas/GameOver", "ToBeContinued": "Canvas/ToBeContinued"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "GameOver", "components": [{"type": "Text"}]},
        {"name": "ToBeContinued", "components": [{"type": "Text"}]},
        {"name": "Replay", "components": [{"type": "Button",
            "onClick": [{"target": "Final", "method": "Replay"}]}]}]}]})";

// The text placed here differs from both expected ones, so the test passes only if it gets
// replaced.
const char* kBlackboardScene = R"({"objects": [
    {"name": "Board", "components": [{"type": "Tutorial", "blackBoardText": "Board/Text"}],
     "children": [{"name": "Text", "components": [{"type": "Text", "text": "from the level data"}]}]}]})";

GameOptions finalGame() {
    GameOptions o;
    o.levels = kLevels;
    // The blackboard has to come right after the numbered levels and before the final scene, or
    // kBlackboard and kFinal would open the wrong scenes.
    o.extraLevels = {{"blackboard", kBlackboardScene}};
    o.finalScene = kFinalScene;
    return o;
}

struct TextCase {
    const char* language;
    bool chinese;
};

class Texts : public HudTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(Texts, ShownInTheDeviceLanguage) {
    const TextCase& c = GetParam();
    makeGame(finalGame());
    open(kBlackboard, c.language);
    // The comparison is exact: the trailing spaces and the line breaks are part of the expected
    // text.
    EXPECT_EQ(
        text("Board/Text"),
        c.chinese
            ? "欢迎来到投掷游戏\n我们只有一个规则\n那就是<Tossaro>"
              "\n快发挥你的想象力\n跟随指引开始投掷吧\uFF01"
            : "Welcome to <Tossaro> \nSwipe to Throw & Don't let it drop  \nGood luck, have fun! ");
    open(kFinal, c.language);
    EXPECT_EQ(text("Canvas/GameOver"), c.chinese ? "恭喜过关\uFF01" : "Congradulation\uFF01");
    EXPECT_EQ(text("Canvas/ToBeContinued"), c.chinese ? "未完待续..." : "To Be Continued...");
}

// The three Chinese tags expect one and the same text; ja shows a language other than Chinese
// getting the English one.
INSTANTIATE_TEST_SUITE_P(Languages, Texts,
                         ::testing::Values(TextCase{"en", false}, TextCase{"zh-CN", true},
                                           TextCase{"zh-TW", true}, TextCase{"zh-Hant", true},
                                           TextCase{"ja", false}),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             std::string name = info.param.language;
                             // GoogleTest allows no dash in a test name, so zh-CN becomes zhCN.
                             std::erase(name, '-');
                             return name;
                         });

class Replay : public HudTest {};

TEST_F(Replay, ClearsTheRunStoresOneAndOpensTheFirstLevel) {
    makeGame(finalGame());
    testing_support::TempDir data;
    // After a full run: every level left, the last one stored.
    open(kFinal, "en", data.str());
    settings().set("LevelIndex", kBlackboard);
    auto common =
        std::dynamic_pointer_cast<Common>(session->engine().content().records().at("Common"));
    // Without this the check for cleared flags could pass on a record that the replay never
    // touched.
    common->levels.assign(common->levels.size(), true);

    object("Canvas/Replay")->getComponent<host::Button>()->click();
    EXPECT_EQ(common->levels, std::vector<bool>(common->levels.size(), false));
    EXPECT_EQ(settings().get("LevelIndex"), 1) << "the replay lowers the stored progress";
    // The record and the store change within the click; the new scene is looked for after one
    // frame.
    session->runFrames(1);
    EXPECT_EQ(session->engine().activeSceneIndex(), 1);

    // A restart before finishing level 1 counts it as finished.
    open(0, "en", data.str());
    // The same data directory brings back the stored 1, and the boot opens the level after it: 1 +
    // 1 = 2.
    session->runFrames(1);
    EXPECT_EQ(session->engine().activeSceneIndex(), 2);
}
} // namespace
