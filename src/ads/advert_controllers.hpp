#pragma once
// The two advert controllers that every level carries on its level controller's
// object. Each holds the advert object of its latest load request; the level
// controller asks for every load and reads IsLoaded. Notifications arrive on
// the frame loop through the controller's own object, never after it is gone.

#include <cstdint>
#include <memory>
#include <string>

#include "host/scene/component.hpp"

namespace host {
class Advert;
}

namespace tossaro {

/// Full-screen interstitial offered when a level is finished, at most once per pacing interval
/// of running time (AudioManager's AdInterval, which survives scene changes).
class InterstitialAdScene final : public host::Component {
public:
    /// Seconds of running time that must be exceeded before the next advert shows.
    static constexpr float kAdIntervalSeconds = 120.0f;

    /// An advert is loaded and may be shown.
    bool IsLoaded() const { return isLoaded; }
    void SetIsLoaded(bool loaded) { isLoaded = loaded; }
    /// The current advert has been closed by the player.
    bool DidClose() const { return didClose; }
    void SetDidClose(bool closed) { didClose = closed; }

    /// Starts loading a new advert; the answer comes through the notifications on a later frame.
    /// The object it replaces is dropped, not disposed: the service answers it and then frees it.
    void LoadInterstitial();
    /// Shows the loaded advert when AdInterval exceeds the pacing interval; otherwise nothing.
    void ShowInterstitial();
    /// Opens the scene named "AdViewScene".
    void NextScene();

    void onCreate() override;
    void onDestroy() override;

private:
    void handleLoaded();
    void handleFailedToLoad(const std::string& error);
    void handleImpression();
    void handleClicked();
    void handleClosed();
    void handleActivityDestroyed();
    void releaseAdvert();

    std::shared_ptr<host::Advert> interstitialAd; // shared with the service while it answers
    bool isLoaded = false;
    bool didClose = false;
};

/// Rewarded video that skips the level: closing it opens the scene after the one in which the
/// controller started, whether or not the reward was validated.
class RewardedVideoAdScene final : public host::Component {
public:
    /// A valid advert is loaded and may be shown.
    bool IsLoaded() const { return isLoaded; }
    void SetIsLoaded(bool loaded) { isLoaded = loaded; }
    /// The current advert has been closed by the player.
    bool DidClose() const { return didClose; }
    void SetDidClose(bool closed) { didClose = closed; }

    /// Starts loading a new video; the answer comes through the notifications on a later frame.
    /// The object it replaces is dropped, not disposed: the service answers it and then frees it.
    void LoadRewardedVideo();
    /// Shows the video when one is loaded and the held advert still reports valid.
    void ShowRewardedVideo();
    /// Opens the scene named "InterstitialAdScene".
    void NextScene();

    void onCreate() override;
    void onFirstFrame() override;
    void onDestroy() override;

private:
    void handleLoaded();
    void handleFailedToLoad(const std::string& error);
    void handleImpression();
    void handleClicked();
    void handleRewardValidated();
    void handleRewardNotValidated();
    void handleClosed();
    void handleActivityDestroyed();
    void releaseAdvert();

    std::shared_ptr<host::Advert> rewardedVideoAd; // shared with the service while it answers
    bool isLoaded = false;
    bool didClose = false;
    int32_t index = 0; // build index of the scene in which the controller started
};

void registerAdTypes();

} // namespace tossaro
