// What the player sees and hears on the game's own content: the cue of a missed attempt, the
// restart button, the win card's stars, the progress bar after the last level, the finished
// mark of the level browser and the feedback of the camera button.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/miss_cue.hpp"
#include "game/ui_texts.hpp"
#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "host/store/settings_store.hpp"
#include "real_game.hpp"
#include "support/scene_list.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace real;
using tossaro::MissCue;
using tossaro::Puff;

class Feedback : public RealGame {
public:
    host::SpriteRenderer& platformSprite() {
        host::Component* p = engine().findFirstOfType("Platform");
        return *p->gameObject().getComponentInChildren<host::SpriteRenderer>();
    }
    std::vector<host::GameObject*> puffs() {
        std::vector<host::GameObject*> out;
        for (Puff* p : engine().findAll<Puff>())
            out.push_back(&p->gameObject());
        return out;
    }
    /// A short, shallow swipe up and to the right: the bottle lands on the floor.
    void carelessSwipe() {
        host::Vec3 p = gm().GOHolder.front()->position();
        session->swipe(session->frame(), {p.x, p.y}, {p.x + 0.18f, p.y + 0.08f}, 3);
    }
    /// Runs until the level controller's reset has happened (a new first throwable).
    void runUntilReset() {
        host::GameObject* thrown = gm().GOHolder.front().get();
        ASSERT_TRUE(session->runUntil(
            [&] { return !gm().GOHolder.empty() && gm().GOHolder.front().get() != thrown; },
            60 * 10));
    }
};

TEST_F(Feedback, AMissPuffsWhereTheThrowableWasFlashesThePlatformAndSounds) {
    open("level01");
    startAndWaitForPlay();
    const host::Color own = platformSprite().color;
    carelessSwipe();
    host::Ref<host::GameObject> thrown = gm().GOHolder.front();
    host::Vec3 last;
    ASSERT_TRUE(session->runUntil(
        [&] {
            if (gm().GOHolder.front() == thrown) last = thrown->position();
            return gm().GOHolder.front() != thrown;
        },
        600));
    ASSERT_LT(last.y, -5.0f) << "the bottle was on the floor";

    // The reset frame: one puff at the bottle's last position, the platform tinted, the sound.
    std::vector<host::GameObject*> now = puffs();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NEAR(now[0]->position().x, last.x, 0.2f);
    EXPECT_NEAR(now[0]->position().y, last.y, 0.2f);
    EXPECT_EQ(now[0]->getComponentInChildren<host::Rigidbody>(), nullptr);
    EXPECT_EQ(now[0]->getComponentInChildren<host::Collider>(), nullptr);
    EXPECT_NE(platformSprite().color, own);
    std::vector<json> sounds = lines("sound");
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back()["clip"], "miss");
    EXPECT_EQ(gm().missedAttempts, 1);

    // Both fade: the puff removes itself, the platform gets its own colour back.
    session->runFrames(60);
    EXPECT_TRUE(puffs().empty());
    EXPECT_EQ(platformSprite().color, own);
}

TEST_F(Feedback, WithTheSoundSwitchOffAMissIsSilentButStillSeen) {
    open("level01");
    gm().commonData->soundOn = false;
    startAndWaitForPlay();
    carelessSwipe();
    runUntilReset();
    EXPECT_EQ(count(clips(), "miss"), 0);
    EXPECT_EQ(puffs().size(), 1u);
}

TEST_F(Feedback, RestartReloadsTheLevelPastItsStartMenuAndCountsAsAMiss) {
    open("level10");
    startAndWaitForPlay();
    ASSERT_EQ(gm().missedAttempts, 0);
    click(*ui().Restart);
    session->runFrames(2); // the reload happens at the start of the next frame
    ASSERT_EQ(engine().activeSceneName(), "level10");
    EXPECT_FALSE(gm().DoOnce) << "started at once";
    EXPECT_TRUE(gm().IsStarted());
    EXPECT_FALSE(ui().StartButton->gameObject().activeSelf());
    EXPECT_EQ(gm().GOHolder.size(), 1u);
    EXPECT_EQ(gm().missedAttempts, 1);

    // Another level opened afterwards starts from its start menu with no misses.
    engine().loadScene(11);
    session->runFrames(2);
    EXPECT_TRUE(gm().DoOnce);
    EXPECT_EQ(gm().missedAttempts, 0);
}

struct StarCase {
    int missed;
    int stars;
    const char* english;
    const char* chinese;
};

TEST_F(Feedback, TheWinCardShowsStarsByMissedAttempts) {
    const StarCase cases[] = {
        {0, 3, "Perfect!", "完美！"},          {1, 2, "Well done!", "干得好！"},
        {2, 2, "Well done!", "干得好！"},      {3, 1, "Level complete!", "过关了！"},
        {9, 1, "Level complete!", "过关了！"},
    };
    for (const StarCase& c : cases)
        for (const char* language : {"en", "zh-CN"}) {
            SCOPED_TRACE(std::to_string(c.missed) + " missed, " + language);
            open("level01", language);
            startAndWaitForPlay();
            gm().missedAttempts = c.missed;
            gm().CountCheck() = gm().checkCount;
            session->runFrames(2);
            // Misses after the win do not change the card.
            gm().missedAttempts += 5;
            session->runFrames(2);
            ASSERT_EQ(ui().Stars.size(), 3u);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(ui().Stars[k]->getComponent<host::Image>()->color,
                          k < c.stars ? GameManager::kStarEarned : GameManager::kStarMissed)
                    << "star " << k;
            EXPECT_EQ(ui().WellDone->text, std::string(language) == "en" ? c.english : c.chinese);
        }
}

TEST_F(Feedback, TheProgressBarOfTheLastLevelPointsAtTheGoal) {
    struct Case {
        const char* level;
        const char* toLevel;
        bool goal;
    };
    // The last two levels of the scene list: the next-to-last points at the last by number.
    std::vector<std::string> levels;
    std::ifstream in(std::string(TOSSARO_CONTENT_DIR) + "/scenes.json");
    const nlohmann::json list = nlohmann::json::parse(in);
    for (const auto& path : list.at("scenes")) {
        std::string name = std::filesystem::path(path.get<std::string>()).stem().string();
        if (name.rfind("level", 0) == 0) levels.push_back(name);
    }
    ASSERT_GE(levels.size(), 2u);
    const std::string& last = levels.back();
    const std::string& before = levels[levels.size() - 2];
    // The number a level shows is its place in the run.
    const std::string lastNumber = std::to_string(levels.size());
    for (const Case& c : {Case{before.c_str(), lastNumber.c_str(), false},
                          Case{last.c_str(), "", true}}) {
        SCOPED_TRACE(c.level);
        open(c.level);
        tap();
        EXPECT_EQ(ui().toLevel->text, c.toLevel);
        EXPECT_EQ(ui().toLevelGoal->activeSelf(), c.goal);
    }
}

TEST_F(Feedback, TheLevelBrowserMarksFinishedLevels) {
    open(testing_support::shippedSceneAt(3)); // the third level of the run
    startAndWaitForPlay();
    gm().commonData->levels[0] = true;
    gm().commonData->levels[1] = true;
    host::GameObject& mark = *ui().levelFinishedMark;
    click(*ui().SettingButton);
    session->runFrames(20);
    EXPECT_FALSE(mark.activeSelf()) << "level 3 is not finished";
    click(*ui().LastLevel);
    EXPECT_TRUE(mark.activeSelf()) << "level 2 is";
    click(*ui().NextLevel);
    EXPECT_EQ(gm().levelNum, 3);
    EXPECT_FALSE(mark.activeSelf());
}

TEST_F(Feedback, TheCameraButtonFlashesAndSaysWhetherTheScreenshotWasSaved) {
    struct Case {
        bool writable;
        const char* language;
        tossaro::Bilingual message;
    };
    const Case cases[] = {
        {true, "en", tossaro::ui_text::kScreenshotSaved},
        {true, "zh-CN", tossaro::ui_text::kScreenshotSaved},
        {false, "en", tossaro::ui_text::kScreenshotFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.writable ? " saved" : " failed"));
        testing_support::TempDir pictures;
        // A file where the album folder should be makes the save fail.
        if (!c.writable) std::ofstream(pictures.path() / "GalleryTest") << "in the way";
        open("level10", c.language, "", pictures.str());
        startAndWaitForPlay();
        click(*ui().ScreenShot);
        ASSERT_EQ(lines("screenshot").size(), c.writable ? 1u : 0u);
        host::GameObject& message = ui().Message->gameObject();
        EXPECT_TRUE(message.activeSelf());
        EXPECT_EQ(ui().Message->text, c.message.in(std::string(c.language) != "en"));
        host::Image& flash = *ui().FlashWhite;
        EXPECT_EQ(flash.gameObject().activeSelf() && flash.color.a > 0.5f, c.writable);
        session->runFrames(30);
        if (c.writable) {
            EXPECT_LT(flash.color.a, 0.01f) << "the flash is short";
        }
        session->runFrames(90);
        EXPECT_FALSE(message.activeSelf()) << "the message goes away by itself";
    }
}

} // namespace
