#pragma once
// The level controller: one per level scene. Throwables, the launch platform,
// sensors and props talk to the level only through its flags and counters,
// reached through Instance. It spawns throwables above the platform, starts
// the level on the first release, shows the hint, keeps the adverts loaded,
// decides and presents the win, fills the progress bar and resets attempts.

#include <memory>
#include <string>
#include <vector>

#include "ads/advert_controllers.hpp"
#include "game/common.hpp"
#include "game/level_names.hpp"
#include "game/ui_holder.hpp"
#include "host/content/fields.hpp"
#include "host/loop/sequence.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

class GameManager final : public host::Component {
public:
    enum class CheckType : int32_t { Bottle = 0, Bacon = 1, KnifeNBacon = 2 };

    /// The controller of the loaded level scene (set on creation); empty between levels.
    static host::Ref<GameManager> Instance;

    // --- fields, in declaration order ---
    host::Ref<host::Component> platform; // the scene's Platform
    host::Prefab item;
    host::Prefab item2;
    host::Ref<host::GameObject> tutGO;
    host::Ref<host::GameObject> spawnPos;
    host::Ref<RewardedVideoAdScene> rwdAd;
    host::Ref<InterstitialAdScene> interstitial;
    bool isStatic = false;
    bool isEnter = false;
    bool isSpawned = false;
    bool canThrow = false;
    bool checkWin = false;
    bool showLine = false;
    bool isGrounded = false;
    bool floorCheckOnce = false;
    int32_t numberCheck = 1;
    int32_t countCheck = 0;
    int32_t checkCount = 0;
    host::Vec3 finalCameraPosition{0.0f, 1.24f, -10.0f};
    float finalCameraSize = 6.25f;
    std::shared_ptr<Common> commonData;
    std::shared_ptr<LevelNames> levelNames; // the title table
    host::Ref<UIHolder> uiHolder;
    std::vector<host::Ref<host::GameObject>> GOHolder;
    float resetTimeCoolDown = 0.0f;
    float timeRecord = 0.0f;
    CheckType checkType = CheckType::Bottle;
    bool canVibrate = true;
    bool isStarted = false;
    bool checkOnce = false;
    int sceneBuildIndex = -1; // the level scene itself (`scene`)
    std::string sceneName;
    int32_t levelNum = 0;
    bool doubleCheck = false;
    bool isTutShowed = false;
    float coolDown = 0.0f;
    float coolDown2 = 0.0f;
    std::vector<host::Vec3> mouseList;
    bool DoOnce = true;
    bool MusicOnce = true;
    bool OnceShot = false;
    float duration = 10.0f;
    float smoothness = 0.02f;

    // --- properties: plain access to the field of the same name ---
    bool& IsStatic() { return isStatic; }
    bool& IsEnter() { return isEnter; }
    int32_t& CountCheck() { return countCheck; }
    bool& CanThrow() { return canThrow; }
    bool& CheckWin() { return checkWin; }
    bool& IsStarted() { return isStarted; }
    bool& DoubleCheck() { return doubleCheck; }
    bool& ShowLine() { return showLine; }
    bool& IsGrounded() { return isGrounded; }
    bool& IsTutShowed() { return isTutShowed; }
    bool& FloorCheckOnce() { return floorCheckOnce; }

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onFirstFrame() override;
    void update() override;
    void onDestroy() override;

    void SpawnItem(const host::Prefab& _item);
    void StartGame();
    void LevelReset();
    host::Sequence SetState();
    host::Sequence ChangeState();

    // Leaving and browsing levels (button handlers).
    /// Stores the progress, reports the level, may show an interstitial, loads the next level.
    void NextLevel();
    /// Like NextLevel, but the rewarded video opens the next level when it is closed.
    void SkipLevel();
    /// Browse one level back in the option menu (not below 1).
    void LastScene();
    /// Browse one level forward in the option menu, at most one past the finished ones.
    void NextScene();

    // HUD operations.
    void UIBind();
    void ShowSubTitle();
    void ShowDes();
    /// The title of the scene at this build index; outside the scene list nothing changes.
    void ShowDes(int32_t buildIndex);
    void ShowOption();
    void HideOption();
    void VibrateToggle();
    void SoundToggle();
    void TakeScreenShot();
    void Toggle();
    host::Sequence FlashWhite();

    /// The option menu's forward button: white while going forward is allowed, grey otherwise.
    static constexpr host::Color kForwardAllowed{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr host::Color kForwardBlocked{118.0f / 255.0f, 118.0f / 255.0f, 118.0f / 255.0f,
                                                 1.0f};
    /// The option menu's anchored positions (canvas units) and its slide time (s).
    static constexpr host::Vec2 kOptionOpen{0.0f, 0.0f};
    static constexpr host::Vec2 kOptionClosed{0.0f, 2590.0f};
    static constexpr float kOptionSlideSeconds = 0.25f;
    /// Size of a screenshot, pixels.
    static constexpr int32_t kScreenshotWidth = 200;
    static constexpr int32_t kScreenshotHeight = 400;

    /// Where throwables appear, relative to the launch platform.
    static constexpr host::Vec3 kSpawnOffset{0.8f, 1.6f, 0.0f};
    /// Where the hint sits, relative to the launch platform.
    static constexpr host::Vec3 kHintOffset{2.5f, 0.5f, 0.0f};
    static constexpr float kHintIdleSeconds = 6.0f;

private:
    void presentWin();
    void leaveLevel(bool skipped);
    /// Entry levelNumber - 1 of commonData's levels; false outside the array.
    bool levelFinished(int32_t levelNumber) const;
    void showForward(bool allowed);
    void showTitle(const std::string& sceneName, const host::Ref<host::Text>& widget);
    void flipSwitch(const char* key, bool* shared);
    host::Vec3 platformPosition() const;
    bool platformWarned_ = false;
};

} // namespace tossaro
