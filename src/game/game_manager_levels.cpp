// The level controller's ways out of a level: finishing, skipping, and
// browsing levels in the option menu.

#include <algorithm>
#include <string>

#include "audio/audio_manager.hpp"
#include "game/fb_events.hpp"
#include "game/game_manager.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/services/analytics.hpp"
#include "host/store/settings_store.hpp"

namespace tossaro {

void GameManager::NextLevel() {
    leaveLevel(false);
}

void GameManager::SkipLevel() {
    leaveLevel(true);
}

void GameManager::leaveLevel(bool skipped) {
    host::Engine& e = engine();
    int b = e.activeSceneIndex();
    if (b + 1 == e.sceneCount()) {
        // The last scene of the list goes back to the boot scene; nothing is stored or reported.
        e.loadScene(0);
    } else {
        host::SettingsStore& store = e.settings();
        // The larger of the two: leaving an earlier level again never loses later progress.
        store.set("LevelIndex", std::max(store.get("LevelIndex"), b));
        if (commonData && b >= 1 && static_cast<size_t>(b - 1) < commonData->levels.size())
            commonData->levels[static_cast<size_t>(b - 1)] = true;

        const std::string level = std::to_string(b);
        const std::string seconds = generalFloatText(timeRecord);
        const double duration = static_cast<double>(timeRecord);
        host::AnalyticsService& analytics = e.analytics();
        if (!skipped) {
            analytics.logEvent(kLevelAchievedEvent, b,
                               {{kLevelParameter, "Level Finished " + level}});
            analytics.logEvent(
                FBEventName::TimeDuration, duration,
                {{FBEventParameterName::Duration, "Level " + level + " last " + seconds}});
            if (InterstitialAdScene* ad = interstitial.get()) ad->ShowInterstitial();
            e.loadScene(b + 1);
        } else {
            analytics.logEvent(kLevelAchievedEvent, b,
                               {{kLevelParameter, " Skip Level Finished " + level}});
            analytics.logEvent(
                FBEventName::TimeDuration, duration,
                {{FBEventParameterName::Duration, "Skip Level " + level + " last " + seconds}});
            analytics.logEvent(FBEventName::SkipLevel, 1.0,
                               {{FBEventParameterName::Skip, "Skip Level " + level}});
            // The rewarded-video controller opens the next level when the video is closed.
            if (RewardedVideoAdScene* ad = rwdAd.get())
                ad->ShowRewardedVideo();
            else
                host::log::warning("No rewarded-video controller: the level stays open");
        }
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->StopMusic();
}

bool GameManager::levelFinished(int32_t levelNumber) const {
    if (!commonData || levelNumber < 1) return false;
    size_t entry = static_cast<size_t>(levelNumber - 1);
    return entry < commonData->levels.size() && commonData->levels[entry];
}

void GameManager::showForward(bool allowed) {
    UIHolder* ui = uiHolder.get();
    if (!ui || !ui->NextLevel) return;
    if (host::Image* image = ui->NextLevel->gameObject().getComponent<host::Image>())
        image->color = allowed ? kForwardAllowed : kForwardBlocked;
}

void GameManager::LastScene() {
    host::log::info("Level Number " + std::to_string(levelNum));
    levelNum = std::max(levelNum - 1, 1);
    showForward(levelFinished(levelNum));
    ShowDes(levelNum);
    if (UIHolder* ui = uiHolder.get(); ui && ui->levelNumber)
        ui->levelNumber->text = std::to_string(levelNum);
    showFinishedMark();
}

void GameManager::NextScene() {
    host::log::info("Level Number " + std::to_string(levelNum));
    if (!commonData) return;
    int32_t last = static_cast<int32_t>(commonData->levels.size());
    if (levelNum > last) levelNum = last;
    if (levelNum == last) return; // no level after the last entry
    // The colour tells about the level after the shown one, taken before the move.
    showForward(levelFinished(levelNum + 1));
    if (levelFinished(levelNum)) ++levelNum;
    ShowDes(levelNum);
    if (UIHolder* ui = uiHolder.get(); ui && ui->levelNumber)
        ui->levelNumber->text = std::to_string(levelNum);
    showFinishedMark();
}

} // namespace tossaro
