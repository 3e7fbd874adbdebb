#include "props/register.hpp"

#include "host/content/type_registry.hpp"
#include "props/arrow.hpp"
#include "props/arrowing.hpp"
#include "props/balloon.hpp"
#include "props/berg.hpp"
#include "props/fire_balloon.hpp"
#include "props/ice.hpp"
#include "props/ice_trigger.hpp"
#include "props/restore_pose.hpp"
#include "props/saw.hpp"
#include "props/stick.hpp"
#include "props/ventilator.hpp"
#include "props/woolen_ball.hpp"

namespace tossaro {

void registerPropTypes() {
    static bool registered = false; // run resets must be added once
    if (registered) return;
    registered = true;
    host::TypeRegistry& t = host::types();
    t.component<Arrow>("Arrow");
    t.component<Arrowing>("Arrowing");
    t.component<Balloon>("Balloon");
    t.component<Berg>("Berg");
    t.component<FireBalloon>("FireBalloon");
    t.component<Ice>("Ice");
    t.component<IceTrigger>("IceTrigger");
    t.component<RestorePose>("RestorePose");
    t.component<Saw>("Saw");
    t.component<Stick>("Stick");
    t.component<Ventilator>("Ventilator");
    t.component<WoolenBall>("WoolenBall");
    // The saws' flag belongs to the run: each run starts with saws that cut.
    host::addRunReset([] { Saw::isCollided = false; });
}

} // namespace tossaro
