#pragma once
// The built-in house-advert service: interstitial and rewarded-video adverts
// with the notifications the advert controllers use. Loads complete or fail
// after a configurable latency and fill rate; a shown advert is a full-screen
// overlay that takes the input until the player closes it (a rewarded video
// only after its countdown). Notifications run on the frame loop, through the
// registered host object, and never after that object is destroyed. A network
// SDK could replace this behind the same interface.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/handle.hpp"

namespace host {

class Engine;
class GameObject;
class AdService;

struct AdSettings {
    float fillRate = 1.0f;             // chance that a load succeeds, 0..1
    float loadLatency = 1.0f;          // seconds of game time until a load answers
    float rewardedCountdown = 5.0f;    // seconds before a rewarded video can be closed
    bool rewardValidates = true;       // whether the "server" validates rewards
    std::string interstitialPlacement; // set from content/ads.cfg or --ads
    std::string rewardedPlacement;

    /// "fill=0.5,latency=2,countdown=3,validate=0" (any subset); false with an error text.
    bool parse(const std::string& text, std::string& error);
};

/// One advert object of the service. Handlers are set by the controller; each runs on the
/// frame loop, only while the registered host object lives.
class Advert {
public:
    enum class Kind { Interstitial, Rewarded };

    Kind kind() const { return kind_; }
    const std::string& placement() const { return placement_; }

    std::function<void()> onLoaded;
    std::function<void(const std::string& error)> onFailedToLoad;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
    std::function<void()> onRewardValidated;    // rewarded only
    std::function<void()> onRewardNotValidated; // rewarded only
    std::function<void()> onClosed;
    std::function<void()> onActivityDestroyed;

    /// Notifications go through this object: none once it is destroyed.
    void setHost(GameObject* host);
    void load();
    /// Loaded, not shown yet, not disposed.
    bool isValid() const;
    /// Shows the overlay; false when the advert is not valid.
    bool show();
    /// Releases the advert; no notification follows. Safe to call twice.
    void dispose();
    bool disposed() const { return disposed_; }

private:
    friend class AdService;
    Advert(AdService& service, Kind kind, std::string placement);
    AdService* service_;
    Kind kind_;
    std::string placement_;
    Ref<GameObject> host_;
    bool hasHost_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    bool shown_ = false;
    bool disposed_ = false;
    double answerAt_ = 0.0;
};

class AdService {
public:
    explicit AdService(Engine& engine);
    ~AdService();

    void configure(const AdSettings& settings) { settings_ = settings; }
    const AdSettings& settings() const { return settings_; }

    bool isInitialized() const { return initialized_; }
    void initialize() { initialized_ = true; }

    std::shared_ptr<Advert> createInterstitial(const std::string& placement);
    std::shared_ptr<Advert> createRewarded(const std::string& placement);

    /// Called by the engine every frame (notification phase): answers loads, runs countdowns.
    void update(float dt);

    // The overlay of the advert being shown (drawn by the renderer; it takes the input).
    bool overlayShown() const { return static_cast<bool>(showing_); }
    const Advert* showingAdvert() const { return showing_.get(); }
    /// Seconds left before the close button works (0 for interstitials).
    float closeCountdown() const { return countdown_; }
    /// Pointer input while the overlay is shown (called by the UI dispatch, canvas layout of
    /// overlayLayout): a click on the close button closes, a click elsewhere counts as a click.
    void handleOverlayInput(const class Input& input, int screenWidth, int screenHeight);
    /// Where the overlay's parts sit, in canvas units, for the renderer and the input.
    struct OverlayLayout {
        float x, y, w, h;                     // the advert card
        float closeX, closeY, closeW, closeH; // its close button
    };
    static OverlayLayout overlayLayout(int screenWidth, int screenHeight);
    /// The words of the house advert, in the device language (Chinese or English).
    struct OverlayTexts {
        std::string header;  // the band with the service's name
        std::string title;   // the game's name
        std::string tagline; // one line under it
        std::string action;  // the button
    };
    static OverlayTexts overlayTexts(bool rewarded, bool chinese);
    /// The player pressed the close button (ignored during the countdown).
    void closeOverlay();
    /// The player pressed the advert itself.
    void clickOverlay();
    /// The display went away without a close (the app was killed or backgrounded for good).
    void destroyOverlayActivity();

    /// Adverts created and not yet let go by the service (for leak checks).
    size_t liveAdverts() const;

private:
    friend class Advert;
    void notify(const std::shared_ptr<Advert>& ad, std::function<void()> Advert::*handler);
    void notifyError(const std::shared_ptr<Advert>& ad, const std::string& error);
    void answerDueLoads(); // the loads whose answer time has come, in the order asked
    std::shared_ptr<Advert> make(Advert::Kind kind, const std::string& placement);

    Engine& engine_;
    AdSettings settings_;
    bool initialized_ = false;
    std::vector<std::shared_ptr<Advert>> pending_; // loads still to answer
    std::vector<std::weak_ptr<Advert>> all_;
    std::shared_ptr<Advert> showing_;
    float countdown_ = 0.0f;
};

} // namespace host
