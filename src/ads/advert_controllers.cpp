#include "ads/advert_controllers.hpp"

#include "host/content/type_registry.hpp"

namespace tossaro {

void registerAdTypes() {
    host::types().component<RewardedVideoAdScene>("RewardedVideoAdScene");
    host::types().component<InterstitialAdScene>("InterstitialAdScene");
}

} // namespace tossaro
