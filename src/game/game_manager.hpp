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
#include "game/miss_cue.hpp"
#include "game/ui_holder.hpp"
#include "host/content/fields.hpp"
#include "host/loop/sequence.hpp"
#include "host/scene/component.hpp"
#include "host/loop/event.hpp"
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

    // --- what the player sees of the flow (not level data) ---
    /// Attempts of this level that ended in a reset, a restart included; decides the stars.
    int32_t missedAttempts = 0;
    /// Between ShowOption and HideOption.
    bool optionMenuOpen = false;
    /// The switches as the last Toggle saw them: a press changes the settings at once and
    /// the pictures a frame later.
    bool shownVibrateOn = true, shownSoundOn = true, shownAssistOn = false, shownKnown = false;
    /// The switches' pictures, found at the first Toggle (looked up every frame otherwise).
    host::Ref<host::Image> vibrateImage, soundImage, assistImage;
    /// What the pictures show since the last Toggle that set them: an unchanged frame leaves
    /// them alone instead of comparing their names.
    bool drawnVibrateOn = false, drawnSoundOn = false, drawnAssistOn = false, drawnKnown = false;
    /// The level has a rope cutter (it says so on its first frame). A swipe then throws only
    /// when it begins on the waiting throwable; anywhere else it is the cutter's.
    bool cutterPresent = false;
    /// Raised at the end of every LevelReset, by whichever throwable or sensor asked for it:
    /// level ropes lay themselves again, so that a cut rope is whole for the next attempt.
    host::Event AttemptReset;
    /// Tap or keyboard aiming holds the waiting throwable (set by AssistAim): the aim line shows
    /// that aim, and presses aim with it instead of swiping or cutting.
    bool assistAiming = false;
    /// How close to the waiting throwable's bodies a press counts as on it (world units).
    static constexpr float kGrabRadius = 1.2f;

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
    /// The tap-aiming switch: stored as "Assist" (0 or 1) like the two others.
    void AssistToggle();
    /// Tap aiming is on: the pointer aims the throwable instead of swiping it.
    bool AssistMode() const { return commonData && commonData->assistOn; }
    void TakeScreenShot();
    void Toggle();
    host::Sequence FlashWhite();

    // Feedback and modal state.
    /// The option menu, the quit question or the win card covers the level: no swipe throws
    /// and the first release does not start the level.
    bool ModalOpen() const;
    /// A press at this world point is on the throwable spawned last (near one of its bodies).
    bool PointerOnThrowable(host::Vec2 world) const;
    /// A press at this world point begins a throw: anywhere, or with a rope cutter in the
    /// level only on the throwable.
    bool PressStartsThrow(host::Vec2 world) const;
    /// A press at this world point belongs to the throw, not to a rope cutter: it is on the
    /// waiting throwable, or tap aiming holds the throwable.
    bool PressBelongsToThrow(host::Vec2 world) const;
    /// Closes the option menu without going to a browsed level (the Escape key).
    void CancelOption();
    /// The restart button: reloads the level and starts it at once; counts as a missed attempt.
    void Restart();
    /// Stars of a win after this many missed attempts: 3 with none, 2 with one or two, else 1.
    static int32_t StarsFor(int32_t missed);
    /// Called by ScreenshotHandler once the capture is saved (or failed): flash and message.
    void ScreenshotTaken(bool saved);
    /// Shows a short message on the HUD for kMessageSeconds.
    void ShowMessage(const std::string& text);
    /// Whether this build index is a level of the run (a level scene with an entry in Common).
    bool IsLevel(int32_t buildIndex) const;

    static constexpr float kMessageSeconds = 1.6f;
    static constexpr float kCameraFlashSeconds = 0.35f;
    /// Tints of the win card's stars.
    static constexpr host::Color kStarEarned{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr host::Color kStarMissed{0.35f, 0.33f, 0.42f, 0.55f};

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
    /// A restart carries the missed attempts into the reloaded scene and skips its start menu.
    struct RestartCarry {
        int buildIndex = -1;
        int32_t missed = 0;
    };
    static RestartCarry restartCarry_;
    friend void registerGameTypes();

    void presentWin();
    void showStars();
    void showFinishedMark();
    void playMissCue();
    host::Sequence hideMessageLater(uint64_t token);
    host::Sequence cameraFlash();
    /// Switches the start menu off once it has slid away: the fixed slide leaves it partly on a
    /// canvas wider than the reference (a landscape window).
    host::Sequence hideStartMenuAfterSlide(float seconds);
    uint64_t messageToken_ = 0;
    bool starsShown_ = false;
    host::Ref<MissCue> missCue_;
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
