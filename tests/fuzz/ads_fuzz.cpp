// The advert settings (content/ads.cfg and --ads): the input is parsed as --ads text and as the
// content's ads.cfg. Settings that are accepted then drive the house-advert service: both
// kinds are loaded, the rewarded one is shown, drawn with its countdown, clicked and closed.

#include <cstdint>

#include "fuzz_support.hpp"
#include "host/scene/game_object.hpp"

namespace {

constexpr int kLoadFrames = 90;  // the load answers after the latency, or never within the run
constexpr int kShownFrames = 30; // part of the countdown

struct Notified {
    int loaded = 0, closed = 0;
};

void watch(host::Advert& ad, Notified& n) {
    ad.onLoaded = [&n] { ++n.loaded; };
    ad.onClosed = [&n] { ++n.closed; };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(fuzz::asText(data, size));
    host::AdSettings parsed;
    std::string error;
    if (!parsed.parse(text, error) && error.empty())
        fuzz::fail("a refused --ads text has no reason");

    fuzz::replace("ads.cfg", text);
    host::AdSettings settings;
    error.clear();
    if (!tossaro::loadAdSettings(fuzz::contentCopy(), settings, error)) {
        if (error.rfind("content/ads.cfg: ", 0) != 0)
            fuzz::fail("the error does not name ads.cfg: " + error);
        return 0;
    }
    if (!(settings.fillRate >= 0.0f && settings.fillRate <= 1.0f) ||
        !(settings.loadLatency >= 0.0f) || !(settings.rewardedCountdown >= 0.0f))
        fuzz::fail("ads.cfg gave settings outside their ranges");

    tossaro::SessionConfig config = fuzz::sessionConfig();
    config.width = 90; // the overlay is drawn in software: small keeps it quick
    config.height = 160;
    tossaro::Session session(config);
    host::Engine& engine = session.engine();
    host::AdService& ads = engine.ads();
    host::GameObject* owner = engine.createObject("AdHost");
    Notified rewardedSeen, interstitialSeen;
    auto rewarded = ads.createRewarded(ads.settings().rewardedPlacement);
    auto interstitial = ads.createInterstitial(ads.settings().interstitialPlacement);
    for (auto& [ad, seen] :
         {std::pair{rewarded, &rewardedSeen}, std::pair{interstitial, &interstitialSeen}}) {
        ad->setHost(owner);
        watch(*ad, *seen);
        ad->load();
    }
    session.runFrames(kLoadFrames);
    host::RgbImage pixels;
    if (rewarded->show()) {
        session.renderPixels(pixels);
        session.runFrames(kShownFrames);
        session.renderPixels(pixels);
        ads.clickOverlay();
        ads.closeOverlay();
        session.runFrames(2);
    }
    if (interstitial->show()) {
        session.renderPixels(pixels);
        ads.destroyOverlayActivity();
        session.runFrames(2);
    }
    rewarded->dispose();
    interstitial->dispose();
    return 0;
}
