#pragma once
// The two advert controllers that every level carries on its level controller's
// object. Until the advertising service is wired in, no advert is ever ready.

#include "host/scene/component.hpp"

namespace tossaro {

class RewardedVideoAdScene final : public host::Component {
public:
    bool IsLoaded() const { return isLoaded_; }
    void LoadRewardedVideo() { ++loadRequests_; }
    int loadRequests() const { return loadRequests_; }

private:
    bool isLoaded_ = false;
    int loadRequests_ = 0;
};

class InterstitialAdScene final : public host::Component {
public:
    bool IsLoaded() const { return isLoaded_; }
    void LoadInterstitial() { ++loadRequests_; }
    int loadRequests() const { return loadRequests_; }

private:
    bool isLoaded_ = false;
    int loadRequests_ = 0;
};

void registerAdTypes();

} // namespace tossaro
