/*
 * Two scene components, one for an interstitial and one for a rewarded video, each hold one advert
 * at a time and take it through load, show and release. Creation initializes the engine's ad
 * service if that is still to be done. A load call makes the advert, ties its events to the
 * controller and starts loading; the loaded event sets isLoaded, which the show call requires and
 * then clears. Closing the advert or destroying the controller releases it. The interstitial also
 * waits for an interval kept in AudioManager, while closing the rewarded video moves the game on
 * by one scene.
 */
#include "ads/advert_controllers.hpp"

#include <functional>

#include "audio/audio_manager.hpp"
#include "host/content/type_registry.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/services/ads.hpp"

namespace tossaro {

namespace {

// A handler that acts on the controller, not on the advert that sent it, and does nothing once
// the controller is gone. Capturing the advert instead would also keep it alive for ever.
template <class C, class... Args>
std::function<void(Args...)> onController(C* controller, void (C::*handler)(Args...)) {
    // Looked up again at each event: a raw pointer captured here would dangle once an advert
    // outlived its controller.
    host::Ref<C> self(controller);
    // Args follows the handler's signature, so handleFailedToLoad yields a function taking const
    // std::string& and the text passes through by reference; the other handlers yield one without
    // arguments.
    return [self, handler](Args... args) {
        if (C* c = self.get()) (c->*handler)(args...);
    };
}

// A failed load ends in a warning; the caller gets no result to act on.
void openByName(host::Engine& engine, const std::string& name) {
    if (!engine.loadScene(name))
        host::log::warning("No scene named \"" + name + "\" in the scene list");
}

} // namespace

// --- InterstitialAdScene ---

void InterstitialAdScene::onCreate() {
    host::AdService& ads = engine().ads();
    if (!ads.isInitialized()) ads.initialize();
}

void InterstitialAdScene::onDestroy() {
    // Covers an advert that was never closed; after handleClosed nothing is held and this does
    // nothing.
    releaseAdvert();
    host::log::info("InterstitialAdTest was destroyed!");
}

void InterstitialAdScene::LoadInterstitial() {
    host::AdService& ads = engine().ads();
    interstitialAd = ads.createInterstitial(ads.settings().interstitialPlacement);
    host::Advert& ad = *interstitialAd;
    ad.setHost(&gameObject());
    ad.onLoaded = onController(this, &InterstitialAdScene::handleLoaded);
    ad.onFailedToLoad = onController(this, &InterstitialAdScene::handleFailedToLoad);
    ad.onImpression = onController(this, &InterstitialAdScene::handleImpression);
    ad.onClicked = onController(this, &InterstitialAdScene::handleClicked);
    ad.onClosed = onController(this, &InterstitialAdScene::handleClosed);
    ad.onActivityDestroyed = onController(this, &InterstitialAdScene::handleActivityDestroyed);
    // Comes after the handlers are set, so that even an answer given during the call would find
    // them in place.
    ad.load();
}

// A refusal over the interval or a missing AudioManager returns before isLoaded is cleared, so the
// loaded advert stays available to a later call.
void InterstitialAdScene::ShowInterstitial() {
    if (!isLoaded) return;
    AudioManager* audio = AudioManager::Instance();
    // Exactly the interval is not enough.
    if (!audio || audio->AdInterval() <= kAdIntervalSeconds) return;
    // Validity is not asked: a late answer of a replaced advert may have set isLoaded.
    if (interstitialAd) interstitialAd->show();
    isLoaded = false;
    // Restarts the wait: from 0, the next show is refused until the counter has passed
    // kAdIntervalSeconds.
    audio->SetAdInterval(0.0f);
    host::log::info("Player adddddddddddddddd");
}

void InterstitialAdScene::NextScene() {
    openByName(engine(), "AdViewScene");
}

void InterstitialAdScene::handleLoaded() {
    host::log::info("Interstitial ad loaded.");
    isLoaded = true;
    // Cleared for each new advert, so that handleActivityDestroyed can tell an end without a close
    // from a normal one.
    didClose = false;
}

// Only logged: the advert stays held, isLoaded keeps its value and no new load is started.
void InterstitialAdScene::handleFailedToLoad(const std::string& error) {
    host::log::info("Interstitial ad failed to load with error: " + error);
}

void InterstitialAdScene::handleImpression() {
    host::log::info("Interstitial ad logged impression.");
}

void InterstitialAdScene::handleClicked() {
    host::log::info("Interstitial ad clicked.");
}

void InterstitialAdScene::handleClosed() {
    host::log::info("Interstitial ad did close.");
    didClose = true;
    // The advert held now, which is a newer one if a load was requested during the show.
    releaseAdvert();
}

void InterstitialAdScene::handleActivityDestroyed() {
    if (didClose) return;
    host::log::info("Interstitial activity destroyed without being closed first.");
    host::log::info("Game should resume.");
}

void InterstitialAdScene::releaseAdvert() {
    if (!interstitialAd) return;
    interstitialAd->dispose();
    // Emptying the pointer makes a repeated release return at the check above instead of disposing
    // twice.
    interstitialAd.reset();
}

// --- RewardedVideoAdScene ---

void RewardedVideoAdScene::onCreate() {
    host::AdService& ads = engine().ads();
    if (!ads.isInitialized()) ads.initialize();
}

void RewardedVideoAdScene::onFirstFrame() {
    // handleClosed counts from this stored value, not from the scene active at that time: with 4
    // stored here, it asks for scene 5.
    index = engine().activeSceneIndex();
}

void RewardedVideoAdScene::onDestroy() {
    releaseAdvert();
    host::log::info("RewardedVideoAdTest was destroyed!");
}

void RewardedVideoAdScene::LoadRewardedVideo() {
    host::AdService& ads = engine().ads();
    rewardedVideoAd = ads.createRewarded(ads.settings().rewardedPlacement);
    host::Advert& ad = *rewardedVideoAd;
    ad.setHost(&gameObject());
    ad.onLoaded = onController(this, &RewardedVideoAdScene::handleLoaded);
    ad.onFailedToLoad = onController(this, &RewardedVideoAdScene::handleFailedToLoad);
    ad.onImpression = onController(this, &RewardedVideoAdScene::handleImpression);
    ad.onClicked = onController(this, &RewardedVideoAdScene::handleClicked);
    ad.onRewardValidated = onController(this, &RewardedVideoAdScene::handleRewardValidated);
    ad.onRewardNotValidated = onController(this, &RewardedVideoAdScene::handleRewardNotValidated);
    ad.onClosed = onController(this, &RewardedVideoAdScene::handleClosed);
    ad.onActivityDestroyed = onController(this, &RewardedVideoAdScene::handleActivityDestroyed);
    ad.load();
}

void RewardedVideoAdScene::ShowRewardedVideo() {
    // Unlike the interstitial, this needs a valid advert and has no interval to wait for; a
    // refusal leaves isLoaded unchanged.
    if (!isLoaded || !rewardedVideoAd || !rewardedVideoAd->isValid()) return;
    rewardedVideoAd->show();
    isLoaded = false;
}

void RewardedVideoAdScene::NextScene() {
    openByName(engine(), "InterstitialAdScene");
}

void RewardedVideoAdScene::handleLoaded() {
    host::log::info("RewardedVideo ad loaded.");
    didClose = false;
    // The advert held now: a late answer of a replaced one leaves isLoaded as it is.
    if (rewardedVideoAd && rewardedVideoAd->isValid()) isLoaded = true;
}

void RewardedVideoAdScene::handleFailedToLoad(const std::string& error) {
    host::log::info("RewardedVideo ad failed to load with error: " + error);
}

void RewardedVideoAdScene::handleImpression() {
    host::log::info("RewardedVideo ad logged impression.");
}

void RewardedVideoAdScene::handleClicked() {
    host::log::info("RewardedVideo ad clicked.");
}

// Validation grants nothing here; the scene skip happens in handleClosed whichever of the two
// validation events came.
void RewardedVideoAdScene::handleRewardValidated() {
    host::log::info("Rewarded video ad validated by server");
}

void RewardedVideoAdScene::handleRewardNotValidated() {
    host::log::info("Rewarded video ad not validated, or no response from server");
}

void RewardedVideoAdScene::handleClosed() {
    // The skip takes effect on any close, watched to the end or not.
    engine().loadScene(index + 1);
    host::log::info("Rewarded video ad did close.");
    didClose = true;
    releaseAdvert();
}

void RewardedVideoAdScene::handleActivityDestroyed() {
    if (didClose) return;
    host::log::info("Rewarded video activity destroyed without being closed first.");
    host::log::info("Game should resume. User should not get a reward.");
}

void RewardedVideoAdScene::releaseAdvert() {
    if (!rewardedVideoAd) return;
    rewardedVideoAd->dispose();
    rewardedVideoAd.reset();
}

// Ties each type to the name it is looked up by. NextScene is the only method registered for
// either; the load and show calls are not.
void registerAdTypes() {
    host::types()
        .component<RewardedVideoAdScene>("RewardedVideoAdScene")
        .method("NextScene", &RewardedVideoAdScene::NextScene);
    host::types()
        .component<InterstitialAdScene>("InterstitialAdScene")
        .method("NextScene", &InterstitialAdScene::NextScene);
}

} // namespace tossaro
