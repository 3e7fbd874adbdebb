// The final scene of the game's own content: a boot with every level finished opens it, and
// its level browser goes back and forward through the levels and plays the one shown.

#include <gtest/gtest.h>

#include <string>

#include "game/common.hpp"
#include "game/level_browser.hpp"
#include "host/store/settings_store.hpp"
#include "real_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace real;
using tossaro::LevelBrowser;

// Drives the level browser of the scene "final" through its buttons and checks the number, title,
// finished mark and forward colour it shows, then the scene that play opens. The helpers look the
// browser up again at each call and dereference it unchecked, so a scene with a LevelBrowser must
// be active. The number shown is also a build index, which is why titleOf() can turn it into a
// scene name and why play is checked against activeSceneIndex().
class FinalBrowser : public RealGame {
public:
    LevelBrowser& browser() { return *engine().findFirst<LevelBrowser>(); }
    tossaro::Common& common() { return *browser().data; }
    int levels() { return static_cast<int>(common().levels.size()); }
    std::string shown() { return browser().number->text; }
    bool markShown() { return browser().finishedMark->activeSelf(); }
    std::string titleOf(int buildIndex, bool chinese) {
        const std::string& name = engine().content().scenes()[static_cast<size_t>(buildIndex)].name;
        return browser().levelNames->titleOf(name, chinese).value_or("no title");
    }
};

TEST_F(FinalBrowser, ABootWithEveryLevelFinishedOpensTheFinalScene) {
    testing_support::TempDir data;
    open("boot", "en", data.str());
    session->runFrames(2);
    // Read from the record while the first session is still alive; a plain number survives the
    // reset below.
    int count = static_cast<int>(
        std::dynamic_pointer_cast<tossaro::Common>(engine().content().records().at("Common"))
            ->levels.size());
    engine().settings().set("LevelIndex", count);
    // Ending this session before the next one opens leaves the data folder as the only way for the
    // stored LevelIndex to reach the second boot.
    session.reset();

    open("boot", "en", data.str());
    session->runFrames(2);
    EXPECT_EQ(engine().activeSceneName(), "final");
    EXPECT_EQ(shown(), std::to_string(count)) << "the browser opens on the last level";
    EXPECT_TRUE(markShown());
}

TEST_F(FinalBrowser, BrowsesFinishedLevelsAndPlaysTheOneShown) {
    open("final");
    for (int k = 0; k < levels(); ++k)
        common().levels[static_cast<size_t>(k)] = true;
    // The first opening ran with nothing finished, where the browser shows 1. Opening the scene
    // again in the same session keeps the flags just set and lets the browser choose its number
    // anew.
    session->openScene(static_cast<int>(engine().content().sceneIndex("final")));
    session->runFrames(2);
    const int last = levels();
    ASSERT_EQ(shown(), std::to_string(last));

    click(*browser().forward);
    EXPECT_EQ(shown(), std::to_string(last)) << "no level after the last";
    EXPECT_EQ(browser().forward->gameObject().getComponent<host::Image>()->color,
              GameManager::kForwardBlocked);
    click(*browser().back);
    click(*browser().back);
    // With 30 levels, the blocked forward press leaves 30 and the two back presses give 29 and 28,
    // so play must load build index 28.
    EXPECT_EQ(shown(), std::to_string(last - 2));
    EXPECT_EQ(browser().title->text, titleOf(last - 2, false));
    EXPECT_EQ(browser().forward->gameObject().getComponent<host::Image>()->color,
              GameManager::kForwardAllowed);
    click(*browser().play);
    session->runFrames(1);
    EXPECT_EQ(engine().activeSceneIndex(), last - 2);
}

TEST_F(FinalBrowser, WithNothingFinishedItStaysOnTheFirstLevel) {
    open("final", "zh-CN");
    EXPECT_EQ(shown(), "1");
    EXPECT_FALSE(markShown());
    click(*browser().forward);
    click(*browser().back);
    EXPECT_EQ(shown(), "1");
    EXPECT_EQ(browser().title->text, titleOf(1, true));
    click(*browser().play);
    session->runFrames(1);
    EXPECT_EQ(engine().activeSceneIndex(), 1);
}

} // namespace
