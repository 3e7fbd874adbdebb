/*
 * Adds the screen-fitting components to the host's type registry, each under its class name; they
 * hold no static state that changes, so no run reset is added here.
 */
#include "layout/register.hpp"

#include "host/content/type_registry.hpp"
#include "layout/adjust_position.hpp"
#include "layout/auto_mid.hpp"
#include "layout/background_scaler.hpp"
#include "layout/bg2_autp.hpp"
#include "layout/bg_auto.hpp"

namespace tossaro {

void registerLayoutTypes() {
    host::TypeRegistry& t = host::types();
    t.component<BackgroundScaler>("BackgroundScaler");
    t.component<BGAuto>("BGAuto");
    t.component<AutoMid>("AutoMid");
    t.component<BG2Autp>("BG2Autp");
    t.component<AdjustPosition>("AdjustPosition");
}

} // namespace tossaro
