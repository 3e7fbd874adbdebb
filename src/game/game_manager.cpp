/*
 * Runs one level from its start menu to the win card. onFirstFrame() finds the platform, adverts
 * and cue; the first release calls StartGame(), which spawns a throwable, and update() compares
 * countCheck with checkCount to move the progress bar and present the win. A miss handled by
 * LevelReset() clears the spawned objects in GOHolder and begins a new attempt within the scene,
 * while Restart() reloads the scene and hands the miss count on through the static restartCarry_.
 * That count decides the stars at the end.
 */
#include "game/game_manager.hpp"

#include <algorithm>

#include "audio/audio_manager.hpp"
#include "game/quit_dialog.hpp"
#include "game/ui_texts.hpp"
#include "host/content/template_asset.hpp"
#include "host/draw/camera.hpp"
#include "host/hot.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/ui/tween.hpp"

namespace tossaro {

host::Ref<GameManager> GameManager::Instance;
GameManager::RestartCarry GameManager::restartCarry_;

void GameManager::visit(host::Fields& f) {
    f.field("item", item);
    f.field("item2", item2);
    f.field("tutGO", tutGO);
    f.field("spawnPos", spawnPos);
    f.field("numberCheck", numberCheck);
    f.field("checkCount", checkCount);
    // A count of 0 would win on the first frame and divide the progress bar by zero.
    f.require(checkCount >= 1, "checkCount", "must be 1 or more");
    f.field("finalCameraPosition", finalCameraPosition);
    f.field("finalCameraSize", finalCameraSize);
    // Becomes the camera's orthographic size on the win framing.
    f.require(finalCameraSize >= 1e-3f && finalCameraSize <= 1e4f, "finalCameraSize",
              "must lie between 0.001 and 10000");
    f.field("commonData", commonData);
    f.field("levelNames", levelNames);
    f.field("checkType", checkType,
            {{"Bottle", CheckType::Bottle},
             {"Bacon", CheckType::Bacon},
             {"KnifeNBacon", CheckType::KnifeNBacon}});
    f.require(checkType != CheckType::KnifeNBacon || item2 != nullptr, "item2",
              "a KnifeNBacon level needs its second throwable");
    f.require(item != nullptr, "item", "a level needs its first throwable");
    f.field("duration", duration);
    f.field("smoothness", smoothness);
    f.require(duration > 0.0f && smoothness > 0.0f, "smoothness",
              "the white flash needs a positive duration and smoothness");
}

void GameManager::onCreate() {
    engine().clock().setTargetFrameRate(60);
    Instance = host::Ref<GameManager>(this);
    countCheck = 0;
    uiHolder = host::Ref<UIHolder>(engine().findFirst<UIHolder>());
    GOHolder.clear();
}

void GameManager::onDestroy() {
    // Another manager may already have stored itself here, so a departing one clears the handle
    // just when it is its own.
    if (Instance.get() == this) Instance.reset();
}

host::Vec3 GameManager::platformPosition() const {
    if (host::Component* p = platform.get()) return p->gameObject().position();
    return {};
}

void GameManager::onFirstFrame() {
    platform = host::Ref<host::Component>(engine().findFirstOfType("Platform"));
    if (!platform)
        host::log::warning("The level has no launch platform: throwables spawn at the origin");
    rwdAd = host::Ref<RewardedVideoAdScene>(gameObject().getComponent<RewardedVideoAdScene>());
    interstitial = host::Ref<InterstitialAdScene>(gameObject().getComponent<InterstitialAdScene>());
    if (rwdAd) rwdAd->LoadRewardedVideo();
    if (interstitial) interstitial->LoadInterstitial();
    sceneBuildIndex = engine().activeSceneIndex();
    sceneName = engine().activeSceneName();
    if (host::GameObject* hint = tutGO.get()) hint->setPosition(platformPosition() + kHintOffset);
    UIBind();
    missCue_ = host::Ref<MissCue>(engine().findFirst<MissCue>());

    // A restart of this level: its missed attempts go on counting and the start menu is skipped.
    RestartCarry carry = restartCarry_;
    // Cleared before it is tested, so a carry meant for another level is dropped and cannot skip a
    // later start menu. StartGame() has to come after the platform lookup above, because it spawns
    // at the platform's position.
    restartCarry_ = {};
    if (carry.buildIndex == sceneBuildIndex) {
        missedAttempts = carry.missed;
        StartGame();
    }
}

HOST_HOT void GameManager::update() {
    float dt = engine().clock().deltaTime();
    host::Input& in = engine().input();
    host::GameObject* hint = tutGO.get();

    // 1.
    timeRecord += dt;

    // 2-4. Keep both adverts loaded; the skip button shows while a video is ready.
    if (rwdAd && interstitial) {
        coolDown += dt;
        // coolDown returns to 0 just on a request, so failed loads are retried about every 2
        // seconds, while a video used up after a longer time is requested again at once.
        if (coolDown > 2.0f && !rwdAd->IsLoaded()) {
            rwdAd->LoadRewardedVideo();
            coolDown = 0.0f;
        }
        // Not beside the win card: its one way on is the finish button.
        if (UIHolder* ui = uiHolder.get(); ui && ui->Skip)
            ui->Skip->gameObject().setActive(rwdAd->IsLoaded() && countCheck != checkCount);
        coolDown2 += dt;
        if (coolDown2 > 2.0f && !interstitial->IsLoaded()) {
            interstitial->LoadInterstitial();
            coolDown2 = 0.0f;
        }
    }

    // 5. The extra throwable, once the first check is counted.
    if (checkType == CheckType::KnifeNBacon && countCheck == 1 && !isSpawned) {
        // countCheck can stay at 1 for many frames; the flag limits this to one spawn per attempt,
        // and LevelReset() clears it.
        isSpawned = true;
        SpawnItem(item2);
    }
    if (checkType == CheckType::Bottle && countCheck == 1 && !isSpawned) {
        isSpawned = true;
        SpawnItem(item);
    }

    // 6. The first release anywhere starts the level, but not one made on a modal.
    if (in.pointerReleased() && DoOnce && !ModalOpen()) StartGame();

    // 7. Hide the hint once it has played and the player touches.
    if (isTutShowed && hint) {
        if (in.pointerHeld()) {
            mouseList.push_back(host::Vec3(in.pointerPosition()));
            mouseList.clear();
            hint->setActive(false);
            resetTimeCoolDown = 0.0f;
        }
        if (in.pointerReleased()) {
            hint->setActive(false);
            resetTimeCoolDown = 0.0f;
        }
    }

    // 8. Show the hint again after idle time (not on the first level).
    if (isStarted && canThrow && engine().activeSceneIndex() != 1 && hint) {
        resetTimeCoolDown += dt;
        if (resetTimeCoolDown >= kHintIdleSeconds) hint->setActive(true);
        if (in.pointerHeld()) {
            resetTimeCoolDown = 0.0f;
            hint->setActive(false);
        }
    }

    // 9. Equality, not "at least": a count that jumps past checkCount does not win.
    if (countCheck == checkCount) presentWin();

    // 10. Progress bar.
    if (UIHolder* ui = uiHolder.get(); ui && ui->progressValue) {
        host::Image& bar = *ui->progressValue;
        float f = bar.fillAmount;
        float r = static_cast<float>(countCheck) / static_cast<float>(checkCount);
        // Moves the bar by a share of the remaining distance. At 1/60 s the share is 1/6, so a bar
        // at 0 with 1 of 2 checks counted goes to about 0.083 on its way to 0.5. The cap at 1
        // keeps a frame longer than 0.1 s from overshooting.
        float t = std::min(dt * 10.0f, 1.0f);
        bar.setFillAmount(f + (r - f) * t);
    }

    // 11.
    Toggle();
}

// Called on each frame in which the count matches, so effects meant to happen once have their own
// flags: canVibrate for the vibration, starsShown_ for the stars and OnceShot for the sounds. With
// sound switched off OnceShot stays false, so switching it on while the card is up still plays
// them.
void GameManager::presentWin() {
    if (canVibrate && commonData && commonData->VibrateOn) {
        engine().device().vibrate();
        canVibrate = false;
    }
    UIHolder* ui = uiHolder.get();
    if (ui && ui->FinishMenu)
        engine().tweens().play(
            host::TweenSystem::moveTo(ui->FinishMenu.get(), {0.0f, 0.0f}, 0.15f));
    if (ui && ui->ProgressUI) ui->ProgressUI->setActive(false);
    if (ui && ui->SettingGO) ui->SettingGO->setActive(false);
    if (host::Camera* cam = engine().mainCamera()) {
        cam->gameObject().setPosition(finalCameraPosition);
        cam->orthographicSize = finalCameraSize;
    }
    if (ui && ui->FlashWhite) {
        ui->FlashWhite->gameObject().setActive(true);
        ui->FlashWhite->setEnabled(true);
        startSequence(FlashWhite());
    }
    if (!starsShown_) showStars();
    if (!OnceShot && commonData && commonData->soundOn) {
        if (AudioManager* audio = AudioManager::Instance()) {
            audio->PlaySFX(audio->SS);
            audio->WinSound();
        }
        OnceShot = true;
    }
}

// GOHolder grows in spawn order, so its last entry is the newest throwable, which
// PointerOnThrowable() relies on. A missing template still clears checkWin but adds nothing.
void GameManager::SpawnItem(const host::Prefab& _item) {
    checkWin = false;
    if (!_item) {
        host::log::error("SpawnItem was given no template");
        return;
    }
    host::GameObject* copy =
        engine().instantiate(_item, platformPosition() + kSpawnOffset, _item->rotation);
    if (copy) GOHolder.emplace_back(copy);
}

void GameManager::StartGame() {
    UIHolder* ui = uiHolder.get();
    if (ui && ui->StartButton) ui->StartButton->gameObject().setActive(false);
    std::vector<host::TweenStep> slide;
    if (ui && ui->BGImage)
        slide.push_back(host::TweenSystem::colorTo(ui->BGImage.get(), {0, 0, 0, 0}, 0.8f));
    float slideSeconds = 0.0f;
    for (const host::TweenStep& step : slide)
        slideSeconds += step.duration;
    if (ui && ui->InitMenu) {
        slide.push_back(host::TweenSystem::moveTo(ui->InitMenu.get(), {-1200.0f, 0.0f}, 0.55f));
        // The durations are added up to hide the menu once the slide is over: a 0.8 s fade and a
        // 0.55 s move give 1.35 s, or 0.55 s when there is no BGImage.
        slideSeconds += 0.55f;
        startSequence(hideStartMenuAfterSlide(slideSeconds));
    }
    engine().tweens().play(std::move(slide));
    SpawnItem(item);
    // Build index 1 gets its hint after a fixed delay from SetState(); elsewhere isStarted opens
    // the idle timer in update().
    if (engine().activeSceneIndex() == 1)
        startSequence(SetState());
    else
        isStarted = true;
    if (ui && ui->ProgressUI) ui->ProgressUI->setActive(true);
    if (ui && ui->SettingGO) ui->SettingGO->setActive(true);
    if (ui && ui->Skip) ui->Skip->gameObject().setActive(true);
    if (ui && ui->formLevel) ui->formLevel->text = std::to_string(levelNum);
    // After the last level the bar points at the goal, not at a level that does not exist.
    bool nextExists = IsLevel(levelNum + 1);
    if (ui && ui->toLevel) ui->toLevel->text = nextExists ? std::to_string(levelNum + 1) : "";
    if (ui && ui->toLevelGoal) ui->toLevelGoal->setActive(!nextExists);
    // Closes step 6 of update(), so later releases do not start the level again.
    DoOnce = false;
}

host::Sequence GameManager::SetState() {
    co_await host::waitSeconds(1.2f);
    if (host::GameObject* hint = tutGO.get()) hint->setActive(true);
}

host::Sequence GameManager::hideStartMenuAfterSlide(float seconds) {
    co_await host::waitSeconds(seconds);
    UIHolder* ui = uiHolder.get();
    if (ui && ui->InitMenu) ui->InitMenu->gameObject().setActive(false);
}

host::Sequence GameManager::ChangeState() {
    co_await host::waitSeconds(0.5f);
    isStarted = true;
}

// The order matters. The cue reads positions from GOHolder, so it comes before the objects are
// destroyed and the list is emptied; the new throwable is spawned after that, or it would be
// destroyed with the old ones. AttemptReset is raised last, when the count is 0 and the new
// attempt is set up.
void GameManager::LevelReset() {
    ++missedAttempts;
    playMissCue();
    for (host::Ref<host::GameObject>& spawned : GOHolder)
        if (host::GameObject* o = spawned.get()) engine().destroy(o);
    GOHolder.clear();
    isSpawned = false;
    SpawnItem(item);
    floorCheckOnce = false;
    countCheck = 0;
    AttemptReset.raise();
}

void GameManager::playMissCue() {
    MissCue* cue = missCue_.get();
    if (!cue) return;
    // Where each spawned object was last seen: its bodies' centre (the links of a bacon move,
    // its root does not).
    std::vector<host::Vec3> last;
    for (host::Ref<host::GameObject>& spawned : GOHolder) {
        host::GameObject* o = spawned.get();
        if (!o || o->destroyRequested()) continue;
        host::Vec3 sum;
        int bodies = 0;
        std::vector<host::GameObject*> open{o};
        // Walks the object and its descendants with an explicit stack, adding up the positions of
        // those with a Rigidbody. Two bodies at x = 1 and x = 3 give 2; with no body the root's
        // position is used.
        while (!open.empty()) {
            host::GameObject* g = open.back();
            open.pop_back();
            if (g->getComponent<host::Rigidbody>()) {
                sum = sum + g->position();
                ++bodies;
            }
            for (host::GameObject* c : g->children())
                open.push_back(c);
        }
        last.push_back(bodies ? sum * (1.0f / static_cast<float>(bodies)) : o->position());
    }
    cue->Play(last, commonData && commonData->soundOn);
}

HOST_HOT bool GameManager::ModalOpen() const {
    // A won level counts as modal, so releases on the win card do not reach StartGame().
    return optionMenuOpen || QuitDialog::IsOpen() || countCheck == checkCount;
}

bool GameManager::PointerOnThrowable(host::Vec2 world) const {
    if (GOHolder.empty()) return false;
    const host::GameObject* last = GOHolder.back().get();
    if (!last || last->destroyRequested()) return false;
    // Every body of it: a bacon's links spread out, its root stays where it was spawned.
    std::vector<const host::GameObject*> open{last};
    while (!open.empty()) {
        const host::GameObject* g = open.back();
        open.pop_back();
        if (g->getComponent<host::Rigidbody>() &&
            (g->position().xy() - world).length() <= kGrabRadius)
            return true;
        for (const host::GameObject* child : g->children())
            open.push_back(child);
    }
    return false;
}

bool GameManager::PressStartsThrow(host::Vec2 world) const {
    // Without a cutter a press anywhere starts a throw; with one it has to land on the throwable.
    return !cutterPresent || PointerOnThrowable(world);
}

bool GameManager::PressBelongsToThrow(host::Vec2 world) const {
    // With assistAiming on, a press anywhere counts, since the target is tapped away from the
    // throwable.
    return canThrow && (assistAiming || PointerOnThrowable(world));
}

int32_t GameManager::StarsFor(int32_t missed) {
    // No miss gives 3 stars, 1 or 2 misses give 2, and 3 or more give 1.
    if (missed <= 0) return 3;
    if (missed <= 2) return 2;
    return 1;
}

void GameManager::showStars() {
    // Set even when there is no UI, so presentWin() does not try again on the next frame.
    starsShown_ = true;
    UIHolder* ui = uiHolder.get();
    if (!ui) return;
    int32_t stars = StarsFor(missedAttempts);
    for (size_t k = 0; k < ui->Stars.size(); ++k)
        if (host::GameObject* star = ui->Stars[k].get())
            if (host::Image* image = star->getComponent<host::Image>())
                image->color = static_cast<int32_t>(k) < stars ? kStarEarned : kStarMissed;
    const Bilingual& line = stars == 3   ? ui_text::kWinThreeStars
                            : stars == 2 ? ui_text::kWinTwoStars
                                         : ui_text::kWinOneStar;
    if (ui->WellDone) ui->WellDone->text = line.in(engine().device().isChinese());
}

void GameManager::Restart() {
    // The attempt given up counts as a miss: after 1 miss the reloaded level starts with 2. The
    // carry is static so that the manager of the reloaded scene can read it.
    restartCarry_ = {sceneBuildIndex, missedAttempts + 1};
    engine().loadScene(sceneBuildIndex);
}

bool GameManager::IsLevel(int32_t buildIndex) const {
    host::Engine& e = engine();
    if (buildIndex < 1 || buildIndex >= e.sceneCount()) return false;
    // Entry k belongs to build index k + 1, so with 10 entries index 10 passes and 11 does not.
    // The range test above has to come first, because the index is used on the scene list below.
    if (commonData && static_cast<size_t>(buildIndex) > commonData->levels.size()) return false;
    const std::string& name = e.content().scenes()[static_cast<size_t>(buildIndex)].name;
    const std::vector<std::string>& levels = e.content().scenesContaining("GameManager");
    return std::find(levels.begin(), levels.end(), name) != levels.end();
}

} // namespace tossaro
